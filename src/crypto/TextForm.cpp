/*
 * Converts between byte strings and UTF-16 text in hexadecimal, raw, base64, base64url and base32
 * forms. Digit values come from branch-free range arithmetic, which static_asserts check against
 * the alphabets for all 256 byte values at compile time. The three radix forms share one Radix
 * description, so one bit-buffer encoder and one decoder serve them all. Decoding first normalises
 * the text with prepareRadixText, sizes the output with radixDecodedLength, then unpacks the
 * digits. The public encode, encodedLength, decodedLength and decode dispatch on TConvertType and
 * throw through badType for any other value.
 */
#include "TextForm.h"

#include "ConstantTime.h"
#include "CryptoError.h"

#include <array>

namespace cryvault::textform {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char Base64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char Base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr std::uint8_t Pad = '=';
constexpr int NotADigit = -1;

[[noreturn]] void badType(TConvertType type)
{
    throw ECryptoPack("Bad Type (" + std::to_string(static_cast<int>(type)) + ")");
}

// Digit values are computed without a table or a branch on the character:
// these texts hold keys, and a table indexed by a key's characters would
// show them through the cache. Each term is c - lo + bias inside its range
// and masked to zero outside; the sum less one is the value, or NotADigit.
constexpr int inRange(int c, int lo, int hi) // -1 when lo <= c <= hi, else 0
{
    // Worked for 'B' (66) in 'A'..'Z': 64 - 66 = -2 and 66 - 91 = -25 are both negative, so their
    // AND is negative and the shift gives -1. For '@' (64) the first term is 0, the AND is 0, and
    // the result is 0.
    return ((lo - 1 - c) & (c - hi - 1)) >> 8;
}

constexpr int base64Value(std::uint8_t byte, int c62, int c63)
{
    const int c = byte;
    // The ranges do not overlap, so at most one term is nonzero and the OR acts as a sum. 'a'
    // gives 27 - 1 = 26 and c62 gives 63 - 1 = 62, while a character in no range gives 0 - 1 =
    // NotADigit.
    return ((inRange(c, 'A', 'Z') & (c - 'A' + 1)) | (inRange(c, 'a', 'z') & (c - 'a' + 27))
            | (inRange(c, '0', '9') & (c - '0' + 53)) | (inRange(c, c62, c62) & 63) | (inRange(c, c63, c63) & 64))
        - 1;
}

constexpr int base64Digit(std::uint8_t c)
{
    return base64Value(c, '+', '/');
}
constexpr int base64UrlDigit(std::uint8_t c)
{
    return base64Value(c, '-', '_');
}

constexpr int base32Digit(std::uint8_t byte)
{
    const int c = byte;
    // '2' gives 27 - 1 = 26, and lower case letters fall in no range and give NotADigit.
    return ((inRange(c, 'A', 'Z') & (c - 'A' + 1)) | (inRange(c, '2', '7') & (c - '2' + 27))) - 1;
}

constexpr int hexValue(std::uint8_t byte)
{
    const int c = byte;
    // Both cases of A to F map to 10..15, so 'a' and 'A' each give 11 - 1 = 10.
    return ((inRange(c, '0', '9') & (c - '0' + 1)) | (inRange(c, 'A', 'F') & (c - 'A' + 11))
            | (inRange(c, 'a', 'f') & (c - 'a' + 11)))
        - 1;
}

// Each computed digit agrees with its alphabet for every byte value.
constexpr bool agreesWithAlphabet(int (*digit)(std::uint8_t), const char* alphabet, const char* other = "")
{
    for (int c = 0; c < 256; ++c) {
        int expected = NotADigit;
        for (int i = 0; alphabet[i]; ++i)
            if (static_cast<std::uint8_t>(alphabet[i]) == c)
                expected = i;
        // Entries of other override those of alphabet, which lets hexValue be checked against both
        // cases of digit.
        for (int i = 0; other[i]; ++i)
            if (static_cast<std::uint8_t>(other[i]) == c)
                expected = i;
        if (digit(static_cast<std::uint8_t>(c)) != expected)
            return false;
    }
    return true;
}
static_assert(agreesWithAlphabet(base64Digit, Base64Alphabet));
static_assert(agreesWithAlphabet(base64UrlDigit, Base64UrlAlphabet));
static_assert(agreesWithAlphabet(base32Digit, Base32Alphabet));
static_assert(agreesWithAlphabet(hexValue, "0123456789ABCDEF", "0123456789abcdef"));

// Radix alphabets: base64 and base64url (6 bits a digit, groups of 4) and
// base32 (5 bits a digit, groups of 8).
struct Radix {
    const char* alphabet;
    int (*digit)(std::uint8_t);
    unsigned bitsPerDigit;
    std::size_t groupChars;
    std::uint8_t highestAccepted; // characters above it belong to no form of this radix
    std::int32_t errorCode;
};

constexpr Radix Base64Radix{Base64Alphabet, base64Digit, 6, 4, '{', ErrorCode::NotBase64};
constexpr Radix Base64UrlRadix{Base64UrlAlphabet, base64UrlDigit, 6, 4, '{', ErrorCode::NotBase64};
constexpr Radix Base32Radix{Base32Alphabet, base32Digit, 5, 8, '[', ErrorCode::NotBase32};

const Radix& radixOf(TConvertType type)
{
    switch (type) {
    case TConvertType::base64: return Base64Radix;
    case TConvertType::base64url: return Base64UrlRadix;
    case TConvertType::base32: return Base32Radix;
    default: badType(type);
    }
}

bool isRadixType(TConvertType type)
{
    return type == TConvertType::base64 || type == TConvertType::base64url || type == TConvertType::base32;
}

std::u16string encodeRadix(const Radix& radix, std::span<const std::uint8_t> bytes)
{
    std::u16string out;
    out.reserve(bytes.size() * 8 / radix.bitsPerDigit + radix.groupChars);
    const unsigned mask = (1u << radix.bitsPerDigit) - 1;
    std::uint32_t buffer = 0;
    unsigned bits = 0;
    for (std::uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= radix.bitsPerDigit) {
            bits -= radix.bitsPerDigit;
            out.push_back(static_cast<char16_t>(radix.alphabet[(buffer >> bits) & mask]));
        }
    }
    // Worked for the single byte 0xFF in base64: the loop emits digit 63 ('/') and leaves 2 bits.
    // This step then emits (0xFF << 4) & 63 = 48 ('w'), and padding makes "/w==".
    if (bits > 0)
        out.push_back(static_cast<char16_t>(radix.alphabet[(buffer << (radix.bitsPerDigit - bits)) & mask]));
    while (out.size() % radix.groupChars != 0)
        out.push_back(Pad);
    return out;
}

// The text a radix decoder works on: low bytes, strays dropped, padding completed.
std::basic_string<std::uint8_t> prepareRadixText(const Radix& radix, std::u16string_view text)
{
    std::basic_string<std::uint8_t> prepared;
    prepared.reserve(text.size() + radix.groupChars);
    for (char16_t unit : text) {
        // Each code unit is cut to its low byte, so U+0141 is taken as 'A'. Only codes 0x22 to
        // 0x7F are kept.
        const auto c = static_cast<std::uint8_t>(unit & 0xFF);
        // Which characters are skipped is the text's layout, public; the
        // digits' values are not looked at here.
        if (declassify(c > 0x21 && c < 0x80))
            prepared.push_back(c);
    }
    // Completing the group lets an unpadded "QQ" decode as "QQ==".
    while (prepared.size() % radix.groupChars != 0)
        prepared.push_back(Pad);
    return prepared;
}

std::size_t radixDecodedLength(const Radix& radix, const std::basic_string<std::uint8_t>& text)
{
    const std::size_t length = text.size();
    if (length == 0)
        return 0;
    auto padAt = [&](std::size_t fromEnd) { return declassify(text[length - fromEnd] == Pad); };
    if (radix.bitsPerDigit == 6) {
        // Each group of 4 characters holds 3 bytes, less one for each trailing pad: "QUJDRA=="
        // gives 3 * 8 / 4 - 2 = 4.
        std::size_t bytes = 3 * length / 4;
        if (padAt(1))
            --bytes;
        if (padAt(1) && padAt(2))
            --bytes;
        return bytes;
    }
    // base32: a final group carries 1, 3, 4 or 6 pad characters.
    std::size_t less = 0;
    // Pad counts of 1, 3, 4 and 6 are told apart by testing positions 1, 2, 4 and 5 from the end.
    // "ME======" gives 5 * 8 / 8 - 4 = 1 byte.
    if (padAt(1)) {
        less = 1;
        if (padAt(2)) {
            less = 2;
            if (padAt(4)) {
                less = 3;
                if (padAt(5))
                    less = 4;
            }
        }
    }
    return 5 * length / 8 - less;
}

ByteBuffer decodeRadix(const Radix& radix, std::u16string_view text)
{
    const auto prepared = prepareRadixText(radix, text);
    const std::size_t count = radixDecodedLength(radix, prepared);

    // Only the trailing run of "=" is padding; one elsewhere is a stray.
    std::size_t dataEnd = prepared.size();
    // Any '=' before the trailing run is decoded as a digit, and below, its NotADigit value
    // becomes 0.
    while (dataEnd > 0 && declassify(prepared[dataEnd - 1] == Pad))
        --dataEnd;

    ByteBuffer out(count);
    std::size_t written = 0;
    std::uint32_t buffer = 0;
    unsigned bits = 0;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const std::uint8_t c = prepared[i];
        // Checked for every character, pads included, before any digit is looked at.
        if (declassify(c > radix.highestAccepted))
            throw ECryptoPack(radix.errorCode);
        int digit = 0;
        if (i < dataEnd) {
            digit = radix.digit(c);
            // Digits 0..63 shift to 0 and keep all their bits, while -1 shifts to -1 and is
            // cleared.
            digit &= ~(digit >> 8); // NotADigit (-1) counts as 0
        }
        buffer = (buffer << radix.bitsPerDigit) | static_cast<std::uint32_t>(digit);
        bits += radix.bitsPerDigit;
        if (bits >= 8) {
            bits -= 8;
            // The pad digits still push bits, and this guard drops the extra bytes. "QQ=="
            // produces 65 ('A') from its first two digits, and count = 1 stops the rest.
            if (written < count)
                out[written++] = static_cast<std::uint8_t>(buffer >> bits);
        }
    }
    return out;
}

std::u16string encodeHexa(std::span<const std::uint8_t> bytes)
{
    std::u16string out(2 * bytes.size(), u'0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = static_cast<char16_t>(HexDigits[bytes[i] >> 4]);
        out[2 * i + 1] = static_cast<char16_t>(HexDigits[bytes[i] & 0x0F]);
    }
    return out;
}

ByteBuffer decodeHexa(std::u16string_view text)
{
    // Sized from the text's length, as decodedLength reports, not from the digits actually found.
    ByteBuffer out((text.size() + 1) / 2);
    std::size_t nibble = 0; // every digit found fits: nibbles <= length
    for (char16_t unit : text) {
        const int value = hexValue(static_cast<std::uint8_t>(unit & 0xFF));
        if (declassify(value == NotADigit))
            continue;
        // An odd number of digits leaves the last byte with a zero low nibble: "ABC" gives 0xAB,
        // 0xC0.
        if (nibble % 2 == 0)
            out[nibble / 2] = static_cast<std::uint8_t>(value << 4);
        else
            out[nibble / 2] |= static_cast<std::uint8_t>(value);
        ++nibble;
    }
    return out;
}

} // namespace

std::u16string encode(TConvertType type, std::span<const std::uint8_t> bytes)
{
    switch (type) {
    case TConvertType::hexa: return encodeHexa(bytes);
    // Each byte becomes one code unit of the same value, and decode's raw case takes the low byte
    // back.
    case TConvertType::raw: return std::u16string(bytes.begin(), bytes.end());
    case TConvertType::base64:
    case TConvertType::base64url:
    case TConvertType::base32: return encodeRadix(radixOf(type), bytes);
    }
    badType(type);
}

std::size_t encodedLength(TConvertType type, std::size_t n)
{
    switch (type) {
    case TConvertType::hexa: return 2 * n;
    case TConvertType::raw: return n;
    case TConvertType::base64:
    // Whole padded groups: 4 bytes give 4 * 2 = 8 characters in base64, and 6 bytes give 8 * 2 =
    // 16 in base32.
    case TConvertType::base64url: return 4 * ((n + 2) / 3);
    case TConvertType::base32: return 8 * ((n + 4) / 5);
    }
    badType(type);
}

std::size_t decodedLength(TConvertType type, std::u16string_view text)
{
    switch (type) {
    case TConvertType::hexa: return (text.size() + 1) / 2;
    case TConvertType::raw: return text.size();
    case TConvertType::base64:
    case TConvertType::base64url:
    case TConvertType::base32: {
        const Radix& radix = radixOf(type);
        // Runs the same preparation that decode uses, so the count matches the size of what decode
        // returns.
        return radixDecodedLength(radix, prepareRadixText(radix, text));
    }
    }
    badType(type);
}

ByteBuffer decode(TConvertType type, std::u16string_view text)
{
    if (type == TConvertType::hexa)
        return decodeHexa(text);
    if (type == TConvertType::raw) {
        ByteBuffer out(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            out[i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        return out;
    }
    if (isRadixType(type))
        return decodeRadix(radixOf(type), text);
    badType(type);
}

} // namespace cryvault::textform
