/*
 * Converts between UTF-16 text, UTF-8 bytes and the Windows-1252 code page. forEachCodePoint walks
 * UTF-16 one code point at a time, and both utf8Length and toUtf8 use it, so they agree on how
 * many bytes a text takes. fromUtf8 goes the other way with its own validating decoder. The two
 * Windows-1252 functions share the HighControls table for bytes 0x80 to 0x9F, the only range where
 * the code page departs from the first 256 code points. No state is kept between calls.
 */
#include "Charset.h"

#include <array>

namespace cryvault::charset {
namespace {

// Written wherever a code unit or byte sequence has no valid reading, so every output stays
// well-formed.
constexpr char32_t Replacement = 0xFFFD;

bool isHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Calls emit(codePoint) for each code point of the text.
template<typename Emit>
void forEachCodePoint(std::u16string_view text, Emit emit)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A high surrogate followed by a low one combines into a supplementary code point: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i + 1 test keeps a high
        // surrogate at the very end from reading past the text.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            emit(0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // A lone surrogate, whether high without a partner or low without a preceding high,
            // yields U+FFFD, so utf8Width and the encoders never see surrogate values.
            emit(Replacement);
        } else {
            emit(unit);
        }
    }
}

std::size_t utf8Width(char32_t cp)
{
    // Only values up to 0x10FFFF arrive here, so 4 is the largest width; for example 0x1F600 takes
    // 4 bytes.
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    // Reverses the pairing in forEachCodePoint: 0x1F600 - 0x10000 = 0xF600 splits into 0xD800 +
    // 0x3D and 0xDC00 + 0x200.
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Windows-1252 places of 0x80..0x9F; 0 marks the five undefined bytes, which
// map to the C1 control of the same value.
constexpr std::array<char16_t, 32> HighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

std::size_t utf8Length(std::u16string_view text)
{
    std::size_t n = 0;
    forEachCodePoint(text, [&](char32_t cp) { n += utf8Width(cp); });
    return n;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    // Reserving the exact length means the appends below never reallocate the buffer.
    out.reserve(utf8Length(text));
    forEachCodePoint(text, [&](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // For example U+00E9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    });
    return out;
}

std::u16string fromUtf8(std::span<const std::uint8_t> bytes)
{
    std::u16string out;
    // UTF-8 never needs more code units than bytes: one byte gives one unit, and four bytes give
    // two.
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t width = 0;
        char32_t cp = 0;
        // Bounds on the second byte rule out overlong forms, surrogates and
        // values beyond U+10FFFF (the Unicode well-formedness table).
        std::uint8_t lo = 0x80, hi = 0xBF;
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF match no width and fall to the else branch, where
        // each gives one U+FFFD for one byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            width = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            width = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                lo = 0xA0;
            if (lead == 0xED)
                hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            width = 4;
            cp = lead & 0x07;
            if (lead == 0xF0)
                lo = 0x90;
            if (lead == 0xF4)
                hi = 0x8F;
        } else {
            out.push_back(static_cast<char16_t>(Replacement));
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool complete = true;
        for (; taken < width; ++taken) {
            // Input that ends inside a sequence leaves complete false, with taken counting the
            // bytes present.
            if (i + taken >= n) {
                complete = false;
                break;
            }
            const std::uint8_t b = bytes[i + taken];
            const std::uint8_t min = taken == 1 ? lo : 0x80;
            const std::uint8_t max = taken == 1 ? hi : 0xBF;
            // Only the first continuation byte uses the narrowed lo..hi range. E0 80 fails here at
            // taken = 1 and gives one U+FFFD, and the 0x80 is then read as a stray lead and gives
            // a second.
            if (b < min || b > max) {
                complete = false;
                break;
            }
            // Each continuation adds six bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // A malformed sequence is replaced as a whole up to the byte that broke it.
        appendUtf16(out, complete ? cp : Replacement);
        // The byte that broke a sequence is not counted in taken, so it starts the next round.
        i += taken;
    }
    return out;
}

std::u16string fromUtf8(std::string_view bytes)
{
    // Reads the chars as unsigned bytes so the lead comparisons work for values of 0x80 and above.
    return fromUtf8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::uint8_t toWindows1252(char16_t unit) noexcept
{
    // In these ranges the code page matches the code unit, so the unit's value is its byte.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<std::uint8_t>(unit);
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        // A zero entry at index i stands for the C1 control 0x80 + i itself. Any other unit equal
        // to entry i gives byte 0x80 + i.
        const char16_t mapped = HighControls[i] ? HighControls[i] : char16_t(0x80 + i);
        if (mapped == unit)
            return static_cast<std::uint8_t>(0x80 + i);
    }
    // Reached for units above 0xFF that the table lacks, and for units 0x80 to 0x9F whose slot
    // holds another character.
    return '?';
}

char16_t fromWindows1252(std::uint8_t byte) noexcept
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t mapped = HighControls[byte - 0x80];
    // Uses the same zero-entry rule as toWindows1252.
    return mapped ? mapped : char16_t(byte);
}

std::vector<std::uint8_t> toNoUni(std::u16string_view text)
{
    // Converts one byte per code unit, not per code point, so a surrogate pair gives two bytes,
    // each converted on its own.
    std::vector<std::uint8_t> out(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = text[i] < 0x100 ? static_cast<std::uint8_t>(text[i]) : toWindows1252(text[i]);
    return out;
}

std::u16string bytesToUnits(std::span<const std::uint8_t> bytes)
{
    // The inverse of toNoUni for units below 256.
    return std::u16string(bytes.begin(), bytes.end());
}

} // namespace cryvault::charset
