#pragma once

#include "BigNum.h"
#include "Montgomery52.h"

#include <memory>

namespace cryvault::bignum {

// Arithmetic modulo an odd n in Montgomery form (x stands for x·R mod n,
// R = 2^(64·words)). Multiplication and the constant-time exponentiation run
// the same instructions and touch the same memory whatever the operands'
// values; the public exponentiation skips work on zero exponent digits.
class Montgomery {
public:
    static constexpr std::size_t MaxWords = 64; // 4096-bit moduli

    // n must be odd, above 1 and at most MaxWords words long.
    explicit Montgomery(const BigNum& n);

    std::size_t words() const noexcept { return m_words; }
    const BigNum& modulus() const noexcept { return m_modulus; }

    // r = a·b·R^-1 mod n for a, b < n; r may alias a or b.
    void multiply(Word* r, const Word* a, const Word* b) const noexcept;

    // x mod n in Montgomery form, words() words.
    WordVector toMontgomery(const BigNum& x) const;
    BigNum fromMontgomery(const Word* x) const;
    WordVector fromMontgomeryWords(const Word* x) const;
    // R mod n: 1 in Montgomery form.
    const WordVector& one() const noexcept { return m_one; }

    // base^exponent mod n in Montgomery form, in fixed windows over
    // exponentBits bits: the operations and memory touched depend only on
    // exponentBits, not on the base or exponent.
    WordVector powerConstantTime(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const;
    BigNum powerModConstantTime(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const;
    // The same as exactly words() words, never trimmed, for secret results:
    // a BigNum drops zero top words, which would branch on them.
    WordVector powerModConstantTimeWords(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const;
    // base^exponent mod n for public exponents (variable time).
    BigNum powerModPublic(const BigNum& base, const BigNum& exponent) const;

    // Which routine runs the exponentiations on this processor now, for
    // tests and benchmarks: "avx512ifma" or "portable".
    static const char* provider();

private:
    std::size_t m_words;
    BigNum m_modulus;
    WordVector m_n;
    WordVector m_rr; // R^2 mod n
    WordVector m_one;
    Word m_n0inv; // -n^-1 mod 2^64
    // The exponentiations on AVX-512 IFMA, where the processor has it.
    std::shared_ptr<const Montgomery52> m_fast;
    const Montgomery52* fast() const noexcept { return m_fast && Montgomery52::available() ? m_fast.get() : nullptr; }
};

namespace detail {
void montgomeryMultiplyPortable(Word* r, const Word* a, const Word* b, const Word* n, Word n0inv,
                                std::size_t words) noexcept;
} // namespace detail

} // namespace cryvault::bignum
