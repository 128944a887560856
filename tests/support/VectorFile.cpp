/*
 * Reads the known-answer vector files under the tests' data folder into TestVector records and
 * decodes their fields. readVectorFile gathers Key = value lines into the current vector. A blank
 * line, a section header or the end of the file pushes that vector. Each record keeps the file,
 * the line of its first field and the section in force there. The accessors find a field by key
 * and turn it into UTF-16 text, bytes or an integer, throwing std::runtime_error with where() in
 * the message on any fault.
 */
#include "VectorFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef CRYVAULT_TEST_DATA_DIR
#error "CRYVAULT_TEST_DATA_DIR must name the tests' data folder"
#endif

namespace {

// A line of only spaces, tabs and carriage returns trims to empty, which the reader takes as the
// end of a vector.
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends one code point given as UTF-8 lead byte sequence from s at i.
void appendUtf8CodePoint(const std::string& s, std::size_t& i, std::u16string& out)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte sets how many continuation bytes follow and which of its own bits carry value.
    // For é, bytes C3 A9: C3 gives one extra byte and 0x03, then (0x03 << 6) | 0x29 = 0xE9. The
    // loop leaves i on the last byte it used, so the caller's ++i moves to the next character.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    for (int k = 0; k < extra && i + 1 < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
    // Code points above 16 bits become a surrogate pair. For U+1F600, less 0x10000 is 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

} // namespace

const std::string& TestVector::raw(const std::string& key) const
{
    const auto it = fields.find(key);
    if (it == fields.end())
        throw std::runtime_error(where() + ": missing field " + key);
    return it->second;
}

std::u16string TestVector::text(const std::string& key) const
{
    const std::string& s = raw(key);
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            appendUtf8CodePoint(s, i, out);
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case 'n': out.push_back(u'\n'); break;
        case 'r': out.push_back(u'\r'); break;
        case 't': out.push_back(u'\t'); break;
        case '\\': out.push_back(u'\\'); break;
        case 'u': {
            // i is on the 'u', so the four digits sit at i+1 to i+4, and i+4 must still lie inside
            // the field.
            if (i + 4 >= s.size())
                throw std::runtime_error(where() + ": short \\u escape");
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int d = hexDigit(s[++i]);
                if (d < 0)
                    throw std::runtime_error(where() + ": bad \\u escape");
                unit = static_cast<char16_t>(unit * 16 + d);
            }
            out.push_back(unit);
            break;
        }
        default: throw std::runtime_error(where() + ": unknown escape \\" + e);
        }
    }
    return out;
}

std::vector<std::uint8_t> TestVector::hex(const std::string& key) const
{
    const std::string& s = raw(key);
    // "0aFF" gives the bytes 0x0A and 0xFF.
    if (s.size() % 2 != 0)
        throw std::runtime_error(where() + ": odd hex length in " + key);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0)
            throw std::runtime_error(where() + ": bad hex digit in " + key);
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

long long TestVector::number(const std::string& key) const
{
    // std::stoll throws std::invalid_argument when no integer starts the field, and
    // std::out_of_range when the value does not fit.
    return std::stoll(raw(key));
}

std::string TestVector::where() const
{
    return file + ":" + std::to_string(line) + " [" + section + "]";
}

std::vector<TestVector> readVectorFile(const std::string& pathUnderTestData)
{
    const std::string path = std::string(CRYVAULT_TEST_DATA_DIR) + "/" + pathUnderTestData;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);

    std::vector<TestVector> vectors;
    TestVector current;
    current.file = pathUnderTestData;
    std::string section;
    // A vector is pushed only when it has fields, so runs of blank lines and back-to-back headers
    // add nothing. File, line and section are not cleared; they are set again at the next first
    // field.
    auto flush = [&] {
        if (!current.fields.empty())
            vectors.push_back(current);
        current.fields.clear();
    };

    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        if (t.empty()) {
            flush();
        } else if (t[0] == '#') {
            // A comment line does not end the vector, so fields on either side of it stay
            // together.
            continue;
        } else if (t.front() == '[' && t.back() == ']') {
            flush();
            section = t.substr(1, t.size() - 2);
        } else {
            const auto eq = t.find('=');
            if (eq == std::string::npos)
                throw std::runtime_error(path + ":" + std::to_string(number) + ": expected Key = value");
            if (current.fields.empty()) {
                current.line = number;
                current.section = section;
            }
            // The value runs from after "= " to the end of the line, spaces kept.
            std::string value = line.substr(line.find('=') + 1);
            // The value comes from the untrimmed line and loses only one space after '='. Further
            // leading spaces and any trailing spaces stay in it.
            if (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            while (!value.empty() && value.back() == '\r')
                value.pop_back();
            // A key repeated within one vector replaces its earlier value.
            current.fields[trim(t.substr(0, eq))] = value;
        }
    }
    // The last vector needs no blank line after it.
    flush();
    return vectors;
}
