#pragma once

#include "BigNum.h"

namespace cryvault::bignum {

// Modular exponentiation on AVX-512 IFMA, whose instructions multiply 52-bit
// lane values and add the low or high 52 bits of the products: numbers are
// held in 52-bit limbs, eight to a vector, and multiplied with the
// almost-Montgomery method (results stay below 2n, carries ride in each
// lane's spare 12 bits), with one full reduction at the end. Same results
// and the same constant-time discipline as Montgomery's portable routines.
class Montgomery52 {
public:
    static constexpr std::size_t MaxBits = 4096;

    // Whether this processor and the CPU feature mask allow it now.
    static bool available();

    // n odd, above 1, at most MaxBits bits.
    explicit Montgomery52(const BigNum& n);

    BigNum powerModConstantTime(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const;
    // The same as exactly wordCount() words of n, never trimmed: trimming
    // would branch on the secret result's top words.
    WordVector powerConstantTimeWords(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const;
    BigNum powerModPublic(const BigNum& base, const BigNum& exponent) const;

    using Multiply = void (*)(Word* r, const Word* a, const Word* b, const Word* n, Word k0, std::size_t limbs);

private:
    WordVector toMontgomery(const BigNum& x) const;
    BigNum fromMontgomery(const Word* x) const;
    WordVector fromMontgomeryWords(const Word* x) const;
    void multiply(Word* r, const Word* a, const Word* b) const { m_multiply(r, a, b, m_n.data(), m_k0, m_limbs); }

    BigNum m_modulus;
    std::size_t m_limbs;  // L, with 52·L >= bits + 2 so that 4n < 2^(52·L)
    std::size_t m_padded; // limbs rounded up to whole vectors
    WordVector m_n;
    WordVector m_rr;  // R^2 mod n, R = 2^(52·L)
    WordVector m_one; // R mod n
    Word m_k0;        // -n^-1 mod 2^52
    Multiply m_multiply;
};

} // namespace cryvault::bignum
