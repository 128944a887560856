/*
 * Converts between a 64-bit number and its Base58 digits, most significant digit first, using the
 * alphabet below.
 */
#include "Base58.h"

#include "CryptoError.h"

#include <algorithm>

namespace cryvault::base58 {
namespace {

constexpr char Alphabet[] = "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::uint64_t Base = 58;

} // namespace

std::u16string encode(std::uint64_t value)
{
    std::u16string digits;
    do {
        // Digits come out least significant first and are reversed at the end: 58 pushes "1", then
        // "2", giving "21"; the do-while makes 0 give "1".
        digits.push_back(static_cast<char16_t>(Alphabet[value % Base]));
        value /= Base;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::uint64_t decode(std::u16string_view encoded)
{
    std::uint64_t value = 0;
    for (char16_t c : encoded) {
        // Characters of 0x80 and above are rejected before narrowing to char, and searching only
        // Base characters keeps the terminating zero from matching; an empty text decodes to 0.
        const char* pos = c < 0x80 ? std::char_traits<char>::find(Alphabet, Base, static_cast<char>(c)) : nullptr;
        if (pos == nullptr)
            throw ECryptoPack("the string is not a base58 string");
        value = value * Base + static_cast<std::uint64_t>(pos - Alphabet); // wraps modulo 2^64
    }
    return value;
}

} // namespace cryvault::base58
