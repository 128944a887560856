#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cryvault::base58 {

// Base58 of a 64-bit number (not of a byte string), with the digits
// "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ": lower case
// before upper case. 0 is "1", 57 is "Z", 58 is "21".
std::u16string encode(std::uint64_t value);

// The number of a Base58 text, modulo 2^64. Throws ECryptoPack for a
// character outside the alphabet.
std::uint64_t decode(std::u16string_view encoded);

} // namespace cryvault::base58
