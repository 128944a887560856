#pragma once

#include "WordOps.h"

#include "crypto/SecureWipe.h"

#include <cstddef>
#include <span>
#include <vector>

namespace cryvault::bignum {

using WordVector = std::vector<Word, WipingAllocator<Word>>;

// A non-negative integer of any size. Its words are wiped when freed, since
// it holds primes and private exponents. The arithmetic here is variable-time
// (its running time follows the operands' lengths and values); secret
// exponentiation goes through Montgomery's constant-time routine instead.
class BigNum {
public:
    BigNum() = default;
    explicit BigNum(Word value);
    explicit BigNum(WordVector words);

    static BigNum fromBytesBigEndian(std::span<const std::uint8_t> bytes);
    // The value in exactly `length` bytes, most significant first; the value
    // must fit.
    std::vector<std::uint8_t> toBytesBigEndian(std::size_t length) const;
    void toBytesBigEndian(std::span<std::uint8_t> out) const;

    bool isZero() const noexcept { return m_words.empty(); }
    bool isOdd() const noexcept { return !m_words.empty() && (m_words[0] & 1); }
    std::size_t bitLength() const noexcept;
    bool bit(std::size_t i) const noexcept;
    void setBit(std::size_t i);
    std::size_t wordCount() const noexcept { return m_words.size(); }
    Word word(std::size_t i) const noexcept { return i < m_words.size() ? m_words[i] : 0; }
    const WordVector& words() const noexcept { return m_words; }
    // The value in exactly n words (zero-extended); the value must fit.
    WordVector wordsPadded(std::size_t n) const;

    friend int compare(const BigNum& a, const BigNum& b) noexcept;
    friend bool operator==(const BigNum& a, const BigNum& b) noexcept { return compare(a, b) == 0; }
    friend bool operator<(const BigNum& a, const BigNum& b) noexcept { return compare(a, b) < 0; }

    friend BigNum operator+(const BigNum& a, const BigNum& b);
    // a - b for a >= b.
    friend BigNum operator-(const BigNum& a, const BigNum& b);
    friend BigNum operator*(const BigNum& a, const BigNum& b);
    BigNum shiftedRight(std::size_t bits) const;
    BigNum shiftedLeft(std::size_t bits) const;

    // Quotient and remainder of a / b for b != 0.
    static void divide(const BigNum& a, const BigNum& b, BigNum* quotient, BigNum* remainder);
    friend BigNum operator%(const BigNum& a, const BigNum& b);
    friend BigNum operator/(const BigNum& a, const BigNum& b);
    // Remainder of division by a single nonzero word.
    Word modWord(Word m) const noexcept;

    static BigNum gcd(BigNum a, BigNum b);
    // a^-1 mod m, or zero when gcd(a, m) != 1. For public operands.
    static BigNum inverseMod(const BigNum& a, const BigNum& m);

private:
    void normalize() noexcept;

    WordVector m_words; // least significant first, no zero words at the top
};

} // namespace cryvault::bignum
