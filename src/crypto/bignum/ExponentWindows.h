#pragma once

#include "BigNum.h"
#include "WordOps.h"

#include <cstddef>

// How the exponentiations cut their exponents into windows, shared by the
// portable and the IFMA Montgomery code.
namespace cryvault::bignum {

// Sliding windows for public exponents: a short exponent such as 65537
// would not repay the table of odd powers.
inline std::size_t publicWindowBits(std::size_t exponentBits)
{
    if (exponentBits <= 24)
        return 1;
    if (exponentBits <= 128)
        return 3;
    return 4;
}

// Fixed windows of the constant-time exponentiation.
inline std::size_t windowBits(std::size_t exponentBits)
{
    if (exponentBits > 1536)
        return 6;
    if (exponentBits > 384)
        return 5;
    if (exponentBits > 96)
        return 4;
    return 3;
}

// Exponent bits [position, position + width) as a number.
inline Word exponentWindow(const WordVector& e, std::size_t position, std::size_t width)
{
    const std::size_t word = position / WordBits, shift = position % WordBits;
    Word value = e[word] >> shift;
    if (shift + width > WordBits && word + 1 < e.size())
        value |= e[word + 1] << (WordBits - shift);
    return value & ((Word(1) << width) - 1);
}

} // namespace cryvault::bignum
