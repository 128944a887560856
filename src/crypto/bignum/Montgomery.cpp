/*
 * Carries out arithmetic modulo an odd n in Montgomery form on word arrays of exactly words()
 * words. The constructor derives −n⁻¹ mod 2^64, R mod n and R² mod n once, and toMontgomery and
 * fromMontgomeryWords convert by multiplying with R² and with plain 1. Both exponentiations build
 * on the portable multiply. Where AVX-512 IFMA is present, the constructor also builds a
 * Montgomery52, and the exponentiations hand over to it, checking its availability again on each
 * call.
 */
#include "Montgomery.h"

#include "ExponentWindows.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <stdexcept>

namespace cryvault::bignum {
namespace detail {

// Montgomery multiplication, finely integrated operand scanning: one pass per
// word of b adds a·b[i] and m·n together and shifts by one word.
void montgomeryMultiplyPortable(Word* r, const Word* a, const Word* b, const Word* n, Word n0inv,
                                std::size_t s) noexcept
{
    // t is the running sum, s words plus carry words; after each pass it equals (t + a·b[i] + m·n)
    // / 2^64.
    Word t[Montgomery::MaxWords + 2] = {};
    for (std::size_t i = 0; i < s; ++i) {
        const Word bi = b[i];
        DoubleWord p = DoubleWord(a[0]) * bi + t[0];
        // m makes the low word of p + m·n zero, since n0inv is −n⁻¹ mod 2^64; that zero word is
        // the one dropped by storing each q one word down, in t[j-1].
        const Word m = static_cast<Word>(p) * n0inv;
        DoubleWord q = DoubleWord(m) * n[0] + static_cast<Word>(p);
        // c1 carries the a·b[i] chain and c2 the m·n chain; a word product plus two words is at
        // most 2^128 − 1, so keeping them apart keeps each sum within a DoubleWord.
        Word c1 = static_cast<Word>(p >> WordBits), c2 = static_cast<Word>(q >> WordBits);
        for (std::size_t j = 1; j < s; ++j) {
            p = DoubleWord(a[j]) * bi + t[j] + c1;
            c1 = static_cast<Word>(p >> WordBits);
            q = DoubleWord(m) * n[j] + static_cast<Word>(p) + c2;
            c2 = static_cast<Word>(q >> WordBits);
            t[j - 1] = static_cast<Word>(q);
        }
        // Both carries join the top word, and whatever exceeds a word moves into t[s].
        const DoubleWord top = DoubleWord(t[s]) + c1 + c2;
        t[s - 1] = static_cast<Word>(top);
        t[s] = static_cast<Word>(top >> WordBits);
    }
    Word scratch[Montgomery::MaxWords];
    // reduceOnce takes the sum with its top word t[s] and writes s words to r; t is wiped
    // afterwards, as it held products of the operands.
    reduceOnce(r, t, t[s], n, scratch, s);
    secureWipe(t, sizeof t);
}

} // namespace detail

namespace {

// Radix-2^64 products; the AVX-512 IFMA routines take over whole
// exponentiations (Montgomery52) rather than single products, since they
// keep numbers in another radix.
constexpr auto mul = detail::montgomeryMultiplyPortable;

// -n^-1 mod 2^64 by Newton iteration (each step doubles the correct bits).
Word negatedInverse(Word n0)
{
    // An odd n0 satisfies n0·n0 ≡ 1 mod 8, and each step doubles the correct bits: 3, 6, 12, 24,
    // 48, 96, which covers all 64.
    Word x = n0; // correct to 3 bits for odd n0
    for (int i = 0; i < 6; ++i)
        x *= 2 - n0 * x;
    return static_cast<Word>(0) - x;
}

} // namespace

Montgomery::Montgomery(const BigNum& n)
    : m_words(n.wordCount()),
      m_modulus(n)
{
    // A modulus above MaxWords words is refused here, since the multiply's t has room for only
    // MaxWords + 2 words.
    if (!n.isOdd() || n.bitLength() < 2 || m_words > MaxWords)
        throw std::invalid_argument("Montgomery needs an odd modulus above 1 of at most 4096 bits");
    m_n = n.wordsPadded(m_words);
    m_n0inv = negatedInverse(m_n[0]);
    BigNum r;
    // r = R = 2^(64·words); R mod n is 1 in Montgomery form, and R² mod n lets toMontgomery turn x
    // into x·R with a single multiply.
    r.setBit(m_words * WordBits);
    m_one = (r % n).wordsPadded(m_words);
    m_rr = ((r * r) % n).wordsPadded(m_words);
    if (Montgomery52::available())
        m_fast = std::make_shared<const Montgomery52>(n);
}

const char* Montgomery::provider()
{
    return Montgomery52::available() ? "avx512ifma" : "portable";
}

void Montgomery::multiply(Word* r, const Word* a, const Word* b) const noexcept
{
    mul(r, a, b, m_n.data(), m_n0inv, m_words);
}

WordVector Montgomery::toMontgomery(const BigNum& x) const
{
    // x·R²·R⁻¹ = x·R mod n; x is reduced first because multiply needs operands below n.
    WordVector out = (x % m_modulus).wordsPadded(m_words);
    multiply(out.data(), out.data(), m_rr.data());
    return out;
}

BigNum Montgomery::fromMontgomery(const Word* x) const
{
    return BigNum(fromMontgomeryWords(x));
}

WordVector Montgomery::fromMontgomeryWords(const Word* x) const
{
    // Multiplying by plain 1 gives x·R·R⁻¹ = x, the value out of Montgomery form.
    const WordVector unit = BigNum(1).wordsPadded(m_words);
    WordVector out(m_words, 0);
    multiply(out.data(), x, unit.data());
    return out;
}

WordVector Montgomery::powerConstantTime(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const
{
    const std::size_t s = m_words;
    const std::size_t w = windowBits(exponentBits);
    // A 1024-bit exponent gives w = 5, 32 table entries and (1024 + 4) / 5 = 205 windows, covering
    // 1025 bits.
    const std::size_t entries = std::size_t(1) << w;
    const std::size_t windows = (exponentBits + w - 1) / w;
    // Zero-extended so that window bits above exponentBits read as zero; an exponent with more
    // words than this makes wordsPadded throw length_error.
    const WordVector e = exponent.wordsPadded((windows * w + WordBits - 1) / WordBits + 1);

    // table[i] = base^i in Montgomery form.
    WordVector table(entries * s);
    std::copy(m_one.begin(), m_one.end(), table.begin());
    const WordVector b = toMontgomery(base);
    std::copy(b.begin(), b.end(), table.begin() + static_cast<std::ptrdiff_t>(s));
    // Each entry is the previous one times b, one multiply per entry whatever the base.
    for (std::size_t i = 2; i < entries; ++i)
        mul(&table[i * s], &table[(i - 1) * s], b.data(), m_n.data(), m_n0inv, s);

    WordVector acc(s, 0), picked(s, 0);
    // Reads every entry and keeps the wanted one by mask, so the memory
    // touched does not follow the exponent.
    auto gather = [&](Word digit) {
        std::fill(picked.begin(), picked.end(), 0);
        for (std::size_t i = 0; i < entries; ++i) {
            const Word mask = equalMask(i, digit);
            const Word* entry = &table[i * s];
            for (std::size_t j = 0; j < s; ++j)
                picked[j] |= entry[j] & mask;
        }
    };
    // The top window starts acc directly, saving w squarings of 1.
    gather(exponentWindow(e, (windows - 1) * w, w));
    acc = picked;
    for (std::size_t k = windows - 1; k-- > 0;) {
        // w squarings move acc up one window; the gathered entry is multiplied in even for a zero
        // digit, where table[0] is 1, so every window costs the same.
        for (std::size_t i = 0; i < w; ++i)
            mul(acc.data(), acc.data(), acc.data(), m_n.data(), m_n0inv, s);
        gather(exponentWindow(e, k * w, w));
        mul(acc.data(), acc.data(), picked.data(), m_n.data(), m_n0inv, s);
    }
    // acc is returned still in Montgomery form; the table and the picked copy are wiped, since
    // they hold powers of the base.
    secureWipe(picked.data(), picked.size() * sizeof(Word));
    secureWipe(table.data(), table.size() * sizeof(Word));
    return acc;
}

BigNum Montgomery::powerModConstantTime(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const
{
    return BigNum(powerModConstantTimeWords(base, exponent, exponentBits));
}

WordVector Montgomery::powerModConstantTimeWords(const BigNum& base, const BigNum& exponent,
                                                 std::size_t exponentBits) const
{
    // The IFMA path returns words already out of Montgomery form, as the portable branch below
    // does.
    if (const Montgomery52* f = fast())
        return f->powerConstantTimeWords(base, exponent, exponentBits);
    WordVector result = powerConstantTime(base, exponent, exponentBits);
    WordVector out = fromMontgomeryWords(result.data());
    secureWipe(result.data(), result.size() * sizeof(Word));
    return out;
}

BigNum Montgomery::powerModPublic(const BigNum& base, const BigNum& exponent) const
{
    if (const Montgomery52* f = fast())
        return f->powerModPublic(base, exponent);
    const std::size_t s = m_words;
    if (exponent.isZero())
        return BigNum(1) % m_modulus;
    // Left to right in sliding windows of up to 4 bits over odd powers.
    const std::size_t W = publicWindowBits(exponent.bitLength());
    const WordVector b = toMontgomery(base);
    // odd[k] holds b^(2k+1), and b² steps from one odd power to the next; with W = 1, as for
    // 65537, only b itself is kept.
    std::vector<WordVector> odd(std::size_t(1) << (W - 1), WordVector(s));
    odd[0] = b;
    if (odd.size() > 1) {
        WordVector b2(s);
        mul(b2.data(), b.data(), b.data(), m_n.data(), m_n0inv, s);
        for (std::size_t i = 1; i < odd.size(); ++i)
            mul(odd[i].data(), odd[i - 1].data(), b2.data(), m_n.data(), m_n0inv, s);
    }

    WordVector acc = m_one;
    bool started = false;
    std::size_t i = exponent.bitLength();
    while (i > 0) {
        if (!exponent.bit(i - 1)) {
            if (started)
                mul(acc.data(), acc.data(), acc.data(), m_n.data(), m_n0inv, s);
            --i;
            continue;
        }
        // The longest window of at most W bits from bit i-1 down that ends in a one.
        std::size_t low = i >= W ? i - W : 0;
        // Stops at the latest at i−1, whose bit is one.
        while (!exponent.bit(low))
            ++low;
        Word digit = 0;
        for (std::size_t j = i; j-- > low;)
            digit = (digit << 1) | Word(exponent.bit(j));
        if (started) {
            for (std::size_t j = low; j < i; ++j)
                mul(acc.data(), acc.data(), acc.data(), m_n.data(), m_n0inv, s);
            mul(acc.data(), acc.data(), odd[digit >> 1].data(), m_n.data(), m_n0inv, s);
        } else {
            // The first window needs no squarings of 1, so acc takes the odd power directly.
            acc = odd[digit >> 1];
            started = true;
        }
        i = low;
    }
    return fromMontgomery(acc.data());
}

} // namespace cryvault::bignum
