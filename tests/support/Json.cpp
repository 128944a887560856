/*
 * Parses JSON text into JsonValue trees for the tests, and reads fixture files from the
 * compile-time test data folder. parseJson builds a Parser over the caller's string; the parser
 * holds only a reference and a cursor position, so the text must outlive the parse. The parser
 * works by recursive descent: value dispatches on the next non-space character, calls stringBody
 * for strings and keys, and recurses for members and elements, with every helper advancing the
 * shared cursor. Malformed input ends in a std::runtime_error carrying the offset, and the
 * JsonValue accessors throw the same type on missing members, wrong kinds or odd-length hex.
 */
#include "Json.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef CRYVAULT_TEST_DATA_DIR
#error "CRYVAULT_TEST_DATA_DIR must name the tests' data folder"
#endif

namespace {

class Parser {
public:
    explicit Parser(const std::string& text)
        : m_text(text)
    {
    }

    // Parses exactly one value, after which only whitespace may remain, so "1 2" fails at offset
    // 2.
    JsonValue document()
    {
        JsonValue v = value();
        skipSpace();
        if (m_pos != m_text.size())
            fail("trailing characters");
        return v;
    }

private:
    // The offset is the cursor at the point of failure, which helps locate the bad bytes in a
    // fixture.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(m_pos));
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    // Skips whitespace first, so callers can test the next significant character without handling
    // spaces themselves; at end of text it throws rather than returning a sentinel.
    char peek()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail("unexpected end");
        return m_text[m_pos];
    }

    void expect(char c)
    {
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

    // Compares without skipping whitespace, relying on peek having already done so in value. On a
    // mismatch the cursor stays put, so the next alternative can be tried.
    bool consumeWord(const char* word)
    {
        const std::string w(word);
        if (m_text.compare(m_pos, w.size(), w) != 0)
            return false;
        m_pos += w.size();
        return true;
    }

    JsonValue value()
    {
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++m_pos;
            // An empty object or array is handled before the loop, because the loop always expects
            // a member first.
            if (peek() == '}') {
                ++m_pos;
                return v;
            }
            for (;;) {
                const std::string key = stringBody();
                expect(':');
                // The member's value is parsed completely before the separator check, so nested
                // containers are consumed whole.
                v.object.emplace(key, value());
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++m_pos;
            if (peek() == ']') {
                ++m_pos;
                return v;
            }
            for (;;) {
                v.array.push_back(value());
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.string = stringBody();
            return v;
        }
        if (consumeWord("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            return v;
        }
        if (consumeWord("false")) {
            v.kind = JsonValue::Kind::Bool;
            return v;
        }
        // A null keeps the kind that a default-constructed JsonValue has.
        if (consumeWord("null"))
            return v;
        // Anything else is tried as a number. strtod reports the first unconsumed character; if it
        // consumed nothing, the character cannot start any value.
        char* end = nullptr;
        v.number = std::strtod(m_text.c_str() + m_pos, &end);
        if (end == m_text.c_str() + m_pos)
            fail("unexpected character");
        v.kind = JsonValue::Kind::Number;
        m_pos = static_cast<std::size_t>(end - m_text.c_str());
        return v;
    }

    // Encodes a code point as UTF-8 in one to four bytes; for example 0xE9 is below 0x800, so it
    // becomes 0xC3 then 0xA9.
    void appendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    unsigned hex4()
    {
        if (m_pos + 4 > m_text.size())
            fail("short \\u escape");
        const unsigned v = static_cast<unsigned>(std::stoul(m_text.substr(m_pos, 4), nullptr, 16));
        m_pos += 4;
        return v;
    }

    std::string stringBody()
    {
        expect('"');
        std::string out;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            char c = m_text[m_pos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                fail("unfinished escape");
            c = m_text[m_pos++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0) {
                    m_pos += 2;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default: out += c; break;
            }
        }
        expect('"');
        return out;
    }

    // Refers to the caller's string rather than copying it.
    const std::string& m_text;
    std::size_t m_pos = 0;
};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    const auto it = object.find(key);
    if (it == object.end())
        throw std::runtime_error("JSON: no member \"" + key + "\"");
    return it->second;
}

const std::string& JsonValue::str() const
{
    if (kind != Kind::String)
        throw std::runtime_error("JSON: not a string");
    return string;
}

// Decodes pairs of hex digits into bytes, so "0aff" becomes {0x0a, 0xff} and an empty string
// becomes an empty vector.
std::vector<std::uint8_t> JsonValue::hex() const
{
    const std::string& s = str();
    if (s.size() % 2 != 0)
        throw std::runtime_error("JSON: odd number of hex digits");
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < s.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

JsonValue parseJson(const std::string& text)
{
    return Parser(text).document();
}

JsonValue readJsonFile(const std::string& pathUnderTestData)
{
    // The data folder is fixed at build time and joined with the relative path.
    const std::string path = std::string(CRYVAULT_TEST_DATA_DIR) + "/" + pathUnderTestData;
    // Binary mode keeps the file's bytes unchanged before parsing.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parseJson(buffer.str());
}
