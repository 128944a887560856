#pragma once

#include <cstddef>
#include <cstdint>

// Primitives on little-endian arrays of 64-bit words, the layer under BigNum
// and Montgomery. None of them branches on word values, so they serve secret
// operands as well as public ones.
namespace cryvault::bignum {

using Word = std::uint64_t;
// GCC and Clang extension; every 64-bit target of ours has it.
__extension__ typedef unsigned __int128 DoubleWord;
constexpr std::size_t WordBits = 64;

// r = a + b over n words; returns the carry out (0 or 1). r may alias a or b.
inline Word addWords(Word* r, const Word* a, const Word* b, std::size_t n) noexcept
{
    Word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const DoubleWord s = DoubleWord(a[i]) + b[i] + carry;
        r[i] = static_cast<Word>(s);
        carry = static_cast<Word>(s >> WordBits);
    }
    return carry;
}

// r = a - b over n words; returns the borrow out (0 or 1). r may alias a or b.
inline Word subWords(Word* r, const Word* a, const Word* b, std::size_t n) noexcept
{
    Word borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const DoubleWord d = DoubleWord(a[i]) - b[i] - borrow;
        r[i] = static_cast<Word>(d);
        borrow = static_cast<Word>(d >> WordBits) & 1;
    }
    return borrow;
}

// r[0..n) += a[0..n) * b; returns the word carried out.
inline Word mulAddWords(Word* r, const Word* a, std::size_t n, Word b) noexcept
{
    Word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const DoubleWord p = DoubleWord(a[i]) * b + r[i] + carry;
        r[i] = static_cast<Word>(p);
        carry = static_cast<Word>(p >> WordBits);
    }
    return carry;
}

// All ones when w is zero, else zero.
inline Word isZeroMask(Word w) noexcept
{
    return static_cast<Word>(0) - (((w | (static_cast<Word>(0) - w)) >> (WordBits - 1)) ^ 1);
}

// All ones when a == b, else zero.
inline Word equalMask(Word a, Word b) noexcept
{
    return isZeroMask(a ^ b);
}

// r = mask ? a : b, word by word; mask is all ones or zero.
inline void selectWords(Word* r, Word mask, const Word* a, const Word* b, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        r[i] = (a[i] & mask) | (b[i] & ~mask);
}

// All ones when a[0..n) == b[0..n), else zero; reads every word.
inline Word equalWordsMask(const Word* a, const Word* b, std::size_t n) noexcept
{
    Word diff = 0;
    for (std::size_t i = 0; i < n; ++i)
        diff |= a[i] ^ b[i];
    return isZeroMask(diff);
}

// r = a mod m for a value a = (top:a[0..n)) known to be below 2m: subtracts
// m when that does not borrow. Uses scratch of n words.
inline void reduceOnce(Word* r, const Word* a, Word top, const Word* m, Word* scratch, std::size_t n) noexcept
{
    const Word borrow = subWords(scratch, a, m, n);
    // Keep a when the subtraction borrowed beyond the top word.
    const Word keepA = static_cast<Word>(0) - (borrow & (top ^ 1));
    selectWords(r, keepA, a, scratch, n);
}

} // namespace cryvault::bignum
