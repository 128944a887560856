/*
 * Runs Montgomery arithmetic on AVX-512 IFMA, keeping numbers as 52-bit limbs, one per 64-bit
 * lane, padded to whole vectors of eight lanes. The constructor picks a multiply routine
 * specialised on the vector count and converts n, R mod n and R² mod n into limbs. Values inside
 * stay below 2n, and only fromMontgomeryWords brings them down to words below n. Both
 * exponentiations window their exponents as the portable code does, with a masked gather for
 * secret exponents. Without a fitting IFMA routine the constructor throws, so no object exists
 * where the IFMA path is not compiled.
 */
#include "Montgomery52.h"

#include "crypto/CpuFeatures.h"
#include "ExponentWindows.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CRYVAULT_HAS_IFMA_PATH 1
// GCC 12 warns about the deliberately undefined vectors inside its own
// intrinsic headers (GCC bug 105593).
#pragma GCC diagnostic push
#if !defined(__clang__) // a GCC-only warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace cryvault::bignum {
namespace {

// 52 bits is the operand width of the IFMA multiply-adds, which add the low or the high 52 bits of
// a 52×52-bit product into each 64-bit lane.
constexpr std::size_t LimbBits = 52;
constexpr Word LimbMask = (Word(1) << LimbBits) - 1;
constexpr std::size_t LanesPerVector = 8;

// x in `count` 52-bit limbs, least significant first.
WordVector toLimbs(const BigNum& x, std::size_t count)
{
    WordVector limbs(count, 0);
    for (std::size_t j = 0; j < count; ++j) {
        // Limb j starts at bit 52·j; limb 1 starts at bit 52 of word 0, so its low 12 bits come
        // from word 0 and its other 40 from word 1. Bits above 52·count are not taken.
        const std::size_t bit = j * LimbBits, word = bit / WordBits, shift = bit % WordBits;
        Word v = x.word(word) >> shift;
        if (shift + LimbBits > WordBits)
            v |= x.word(word + 1) << (WordBits - shift);
        limbs[j] = v & LimbMask;
    }
    return limbs;
}

// The value of `count` normalised limbs as words (words() of them).
WordVector limbsToWords(const Word* limbs, std::size_t count, std::size_t words)
{
    WordVector out(words, 0);
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t bit = j * LimbBits, word = bit / WordBits, shift = bit % WordBits;
        // Parts that would land at or above `words` words are dropped; fromMontgomeryWords asks
        // for one word more than n needs, so that the top of a value up to n survives.
        if (word < words)
            out[word] |= limbs[j] << shift;
        if (shift + LimbBits > WordBits && word + 1 < words)
            out[word + 1] |= limbs[j] >> (WordBits - shift);
    }
    return out;
}

Word negatedInverse52(Word n0)
{
    Word x = n0;
    for (int i = 0; i < 6; ++i)
        x *= 2 - n0 * x;
    // The iteration is the portable one and gives −n⁻¹ mod 2^64; its low 52 bits are −n⁻¹ mod
    // 2^52, since only n's low 52 bits count modulo 2^52.
    return (Word(0) - x) & LimbMask;
}

#if CRYVAULT_HAS_IFMA_PATH

// r = a·b·2^(-52·limbs) mod n, below 2n for a, b below 2n; limbs normalised
// to 52 bits. One pass per limb of b: add a·b[i] and m·n (low halves), drop
// the lowest limb (now zero) by shifting the accumulator one lane down, then
// add the high halves, which belong one limb up and so land in place.
template<int V>
__attribute__((target("avx512f,avx512ifma"))) void multiplyIfma(Word* r, const Word* a, const Word* b, const Word* n,
                                                                Word k0, std::size_t limbs)
{
    // acc has one vector more than the operands; acc[V] is never written, so it stays zero and
    // feeds zero lanes into the top at each one-lane shift.
    __m512i acc[V + 1], A[V], N[V];
    for (int k = 0; k < V; ++k) {
        acc[k] = _mm512_setzero_si512();
        A[k] = _mm512_loadu_si512(a + 8 * k);
        N[k] = _mm512_loadu_si512(n + 8 * k);
    }
    acc[V] = _mm512_setzero_si512();
    const Word n0 = n[0];
    for (std::size_t i = 0; i < limbs; ++i) {
        const __m512i bi = _mm512_set1_epi64(static_cast<long long>(b[i]));
        for (int k = 0; k < V; ++k)
            acc[k] = _mm512_madd52lo_epu64(acc[k], A[k], bi);
        const Word low = static_cast<Word>(_mm_cvtsi128_si64(_mm512_castsi512_si128(acc[0])));
        // m makes lane 0 plus the low 52 bits of m·n0 a multiple of 2^52; lane 0 may already
        // exceed 52 bits, and carry keeps what lies above them before the lane is dropped.
        const Word m = (low * k0) & LimbMask;
        const Word carry = (low + ((n0 * m) & LimbMask)) >> LimbBits;
        const __m512i mv = _mm512_set1_epi64(static_cast<long long>(m));
        for (int k = 0; k < V; ++k)
            acc[k] = _mm512_madd52lo_epu64(acc[k], N[k], mv);
        for (int k = 0; k < V; ++k)
            acc[k] = _mm512_alignr_epi64(acc[k + 1], acc[k], 1);
        // The dropped lane's carry goes into the new lane 0.
        acc[0] = _mm512_add_epi64(acc[0], _mm512_zextsi128_si512(_mm_cvtsi64_si128(static_cast<long long>(carry))));
        // The high halves of a·b[i] and m·n belong one limb above their low halves, so after the
        // shift they land in place.
        for (int k = 0; k < V; ++k) {
            acc[k] = _mm512_madd52hi_epu64(acc[k], A[k], bi);
            acc[k] = _mm512_madd52hi_epu64(acc[k], N[k], mv);
        }
    }
    alignas(64) Word t[8 * V];
    for (int k = 0; k < V; ++k)
        _mm512_store_si512(reinterpret_cast<__m512i*>(t + 8 * k), acc[k]);
    // Carries from each lane into the next; a fixed pass, no value-dependent branch.
    Word carry = 0;
    // Lanes may exceed 52 bits after the loop; this pass moves each lane's excess into the next,
    // leaving limbs of 52 bits in r.
    for (std::size_t j = 0; j < 8 * V; ++j) {
        const Word v = t[j] + carry;
        r[j] = v & LimbMask;
        carry = v >> LimbBits;
    }
    secureWipe(t, sizeof t);
}

template<int... Vs>
Montgomery52::Multiply multiplyFor(std::size_t vectors, std::integer_sequence<int, Vs...>)
{
    Montgomery52::Multiply chosen = nullptr;
    ((chosen = (vectors == static_cast<std::size_t>(Vs + 1) ? &multiplyIfma<Vs + 1> : chosen)), ...);
    return chosen;
}

// picked = table[digit] for entries of `padded` limbs, reading every entry.
__attribute__((target("avx512f"))) void gatherIfma(Word* picked, const Word* table, std::size_t entries,
                                                   std::size_t padded, Word digit)
{
    const std::size_t vectors = padded / LanesPerVector;
    for (std::size_t k = 0; k < vectors; ++k)
        _mm512_storeu_si512(picked + 8 * k, _mm512_setzero_si512());
    for (std::size_t i = 0; i < entries; ++i) {
        // Every entry is read in full, ANDed with a mask that equalMask sets only for entry digit,
        // and ORed in.
        const __m512i mask = _mm512_set1_epi64(static_cast<long long>(equalMask(i, digit)));
        const Word* entry = table + i * padded;
        for (std::size_t k = 0; k < vectors; ++k) {
            const __m512i cur = _mm512_loadu_si512(picked + 8 * k);
            _mm512_storeu_si512(picked + 8 * k,
                                _mm512_or_si512(cur, _mm512_and_si512(_mm512_loadu_si512(entry + 8 * k), mask)));
        }
    }
}

#pragma GCC diagnostic pop
#endif

} // namespace

bool Montgomery52::available()
{
#if CRYVAULT_HAS_IFMA_PATH
    // Compiled in only for x86-64 with GCC or Clang, then checked against the running processor.
    return cpu::has(cpu::AVX512F | cpu::AVX512IFMA);
#else
    return false;
#endif
}

// m_limbs gives n two bits of headroom, keeping R = 2^(52·m_limbs) at least 4n, which keeps
// products of values below 2n below 2n. A 2048-bit n takes (2048 + 2 + 51) / 52 = 40 limbs, five
// vectors; a 4096-bit n takes 79 limbs, padded to 80, ten vectors.
Montgomery52::Montgomery52(const BigNum& n)
    : m_modulus(n),
      m_limbs((n.bitLength() + 2 + LimbBits - 1) / LimbBits),
      m_padded((m_limbs + LanesPerVector - 1) / LanesPerVector * LanesPerVector),
      m_k0(0),
      m_multiply(nullptr)
{
    if (!n.isOdd() || n.bitLength() < 2 || n.bitLength() > MaxBits)
        throw std::invalid_argument("Montgomery52 needs an odd modulus above 1 of at most 4096 bits");
#if CRYVAULT_HAS_IFMA_PATH
    // A vector count outside 1 to 10 leaves m_multiply null, and the constructor throws below.
    m_multiply = multiplyFor(m_padded / LanesPerVector, std::make_integer_sequence<int, 10>{});
#endif
    if (!m_multiply)
        throw std::logic_error("Montgomery52 is not available here");
    m_n = toLimbs(n, m_padded);
    // Only the low 52 bits of n's first word matter to m_k0.
    m_k0 = negatedInverse52(n.word(0));
    BigNum r;
    // R = 2^(52·m_limbs); R mod n is 1 in Montgomery form, and R² mod n is the factor toMontgomery
    // multiplies by.
    r.setBit(LimbBits * m_limbs);
    m_one = toLimbs(r % n, m_padded);
    m_rr = toLimbs((r * r) % n, m_padded);
}

WordVector Montgomery52::toMontgomery(const BigNum& x) const
{
    // x is reduced below n first, then multiplied by R² to give x·R mod n, below 2n.
    WordVector out = toLimbs(x % m_modulus, m_padded);
    multiply(out.data(), out.data(), m_rr.data());
    return out;
}

// Out of Montgomery form: the almost-Montgomery product with 1 is at most n,
// and equals n only for 0, which one constant-time subtraction settles.
BigNum Montgomery52::fromMontgomery(const Word* x) const
{
    return BigNum(fromMontgomeryWords(x));
}

WordVector Montgomery52::fromMontgomeryWords(const Word* x) const
{
    const WordVector unit = toLimbs(BigNum(1), m_padded);
    WordVector limbs(m_padded, 0);
    multiply(limbs.data(), x, unit.data());
    const std::size_t words = m_modulus.wordCount();
    // One word beyond n's length keeps any bit of the product above n's words; reduceOnce gets
    // that word separately and writes exactly n's word count.
    WordVector value = limbsToWords(limbs.data(), m_padded, words + 1);
    const WordVector n = m_modulus.wordsPadded(words);
    WordVector result(words, 0), scratch(words, 0);
    reduceOnce(result.data(), value.data(), value[words], n.data(), scratch.data(), words);
    secureWipe(value.data(), value.size() * sizeof(Word));
    // Exactly n's word count, untrimmed, so no branch depends on zero top words.
    return result;
}

BigNum Montgomery52::powerModConstantTime(const BigNum& base, const BigNum& exponent, std::size_t exponentBits) const
{
    return BigNum(powerConstantTimeWords(base, exponent, exponentBits));
}

WordVector Montgomery52::powerConstantTimeWords(const BigNum& base, const BigNum& exponent,
                                                std::size_t exponentBits) const
{
#if CRYVAULT_HAS_IFMA_PATH
    const std::size_t p = m_padded;
    const std::size_t w = windowBits(exponentBits);
    const std::size_t entries = std::size_t(1) << w;
    const std::size_t windows = (exponentBits + w - 1) / w;
    // At least the words the windows read, and never fewer than the exponent's own, so a longer
    // exponent does not throw; bits above windows·w are never read.
    const WordVector e =
        exponent.wordsPadded(std::max(exponent.wordCount(), (windows * w + WordBits - 1) / WordBits + 1));

    // table[i] = base^i in Montgomery form, p limbs per entry.
    WordVector table(entries * p);
    std::copy(m_one.begin(), m_one.end(), table.begin());
    const WordVector b = toMontgomery(base);
    std::copy(b.begin(), b.end(), table.begin() + static_cast<std::ptrdiff_t>(p));
    for (std::size_t i = 2; i < entries; ++i)
        multiply(&table[i * p], &table[(i - 1) * p], b.data());

    WordVector acc(p, 0), picked(p, 0);
    // The top window's entry goes straight into acc, saving w squarings of 1.
    gatherIfma(acc.data(), table.data(), entries, p, exponentWindow(e, (windows - 1) * w, w));
    for (std::size_t k = windows - 1; k-- > 0;) {
        for (std::size_t i = 0; i < w; ++i)
            multiply(acc.data(), acc.data(), acc.data());
        gatherIfma(picked.data(), table.data(), entries, p, exponentWindow(e, k * w, w));
        // A zero digit still multiplies by table[0], which is 1 in Montgomery form, so every
        // window costs the same.
        multiply(acc.data(), acc.data(), picked.data());
    }
    // Converted before the wipes, so only the reduced result leaves.
    WordVector result = fromMontgomeryWords(acc.data());
    secureWipe(acc.data(), acc.size() * sizeof(Word));
    secureWipe(picked.data(), picked.size() * sizeof(Word));
    secureWipe(table.data(), table.size() * sizeof(Word));
    return result;
#else
    (void)base, (void)exponent, (void)exponentBits;
    // No object reaches this, since the constructor throws without an IFMA routine.
    return {};
#endif
}

BigNum Montgomery52::powerModPublic(const BigNum& base, const BigNum& exponent) const
{
    if (exponent.isZero())
        return BigNum(1) % m_modulus;
    const std::size_t p = m_padded;
    const std::size_t W = publicWindowBits(exponent.bitLength());
    const WordVector b = toMontgomery(base);
    // odd[k] holds b^(2k+1), built by repeated multiplication with b².
    std::vector<WordVector> odd(std::size_t(1) << (W - 1), WordVector(p));
    odd[0] = b;
    if (odd.size() > 1) {
        WordVector b2(p);
        multiply(b2.data(), b.data(), b.data());
        for (std::size_t i = 1; i < odd.size(); ++i)
            multiply(odd[i].data(), odd[i - 1].data(), b2.data());
    }

    WordVector acc = m_one;
    bool started = false;
    std::size_t i = exponent.bitLength();
    while (i > 0) {
        if (!exponent.bit(i - 1)) {
            // The exponent's top bit is one, so this squaring runs only after the first window has
            // been taken.
            multiply(acc.data(), acc.data(), acc.data());
            --i;
            continue;
        }
        std::size_t low = i >= W ? i - W : 0;
        while (!exponent.bit(low))
            ++low;
        Word digit = 0;
        for (std::size_t j = i; j-- > low;)
            digit = (digit << 1) | Word(exponent.bit(j));
        if (started) {
            for (std::size_t j = low; j < i; ++j)
                multiply(acc.data(), acc.data(), acc.data());
            // digit ends in a one, so odd[digit >> 1] is b^digit.
            multiply(acc.data(), acc.data(), odd[digit >> 1].data());
        } else {
            acc = odd[digit >> 1];
            started = true;
        }
        i = low;
    }
    // fromMontgomery brings the value, below 2n here, to its residue below n.
    return fromMontgomery(acc.data());
}

} // namespace cryvault::bignum
