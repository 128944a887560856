/*
 * Tests primality by trial division by small primes, then Miller-Rabin with random bases. Trial
 * division reduces the number once per word-sized product of consecutive small primes, then tests
 * each prime against that one-word remainder. Miller-Rabin writes w - 1 as 2^a·m, raises each base
 * to m in constant time and squares in Montgomery form. The prime list and the groups are built
 * once, in function-local statics.
 */
#include "Prime.h"

#include "Montgomery.h"

#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"

#include <algorithm>

namespace cryvault::bignum {
namespace {

// Remainder of (hi·2^64 + lo) / d for hi < d.
inline Word remainderOfDouble(Word hi, Word lo, Word d) noexcept
{
#if defined(__x86_64__)
    // divq divides rdx:rax by d and faults if the quotient exceeds a word, which hi < d prevents;
    // e.g. hi=1, lo=0, d=3 gives 2^64 mod 3 = 1.
    Word quotient, remainder;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    (void)quotient;
    return remainder;
#else
    return static_cast<Word>(((DoubleWord(hi) << WordBits) | lo) % d);
#endif
}

// Products of consecutive small primes that fit in one word, so that one
// pass of word divisions serves several primes.
struct PrimeGroup {
    Word product;
    std::size_t first, count;
};

const std::vector<PrimeGroup>& primeGroups()
{
    static const std::vector<PrimeGroup> groups = [] {
        std::vector<PrimeGroup> out;
        const auto& primes = smallPrimes();
        for (std::size_t i = 0; i < primes.size();) {
            PrimeGroup g{1, i, 0};
            // Stops before product·p would overflow a word.
            while (i < primes.size() && g.product <= ~Word(0) / primes[i]) {
                g.product *= primes[i++];
                ++g.count;
            }
            out.push_back(g);
        }
        return out;
    }();
    return groups;
}

Word reduceByWord(const BigNum& x, Word d) noexcept
{
    Word r = 0;
    // Horner's rule from the top word; r stays below d, which meets remainderOfDouble's
    // precondition.
    for (std::size_t i = x.wordCount(); i-- > 0;)
        r = remainderOfDouble(r, x.word(i), d);
    return r;
}

// A base in [2, w - 2] from the generator.
BigNum randomBase(const BigNum& w)
{
    const std::size_t bits = w.bitLength();
    std::vector<std::uint8_t> bytes((bits + 7) / 8);
    for (;;) {
        if (RandomBytes(bytes.data(), bytes.size()) != 0)
            throw ECryptoPack(ErrorCode::RandomFailed);
        // Leaves a value below 2^(bits-1) <= w; e.g. 10 bits gives 2 bytes, extra 7 and a top byte
        // masked to at most 1. Draws outside [2, w-2] are redrawn.
        const std::size_t extra = bytes.size() * 8 - (bits - 1);
        bytes[0] &= static_cast<std::uint8_t>(0xFF >> extra); // below 2^(bits-1) < w
        BigNum b = BigNum::fromBytesBigEndian(bytes);
        if (BigNum(1) < b && b < w - BigNum(1))
            return b;
    }
}

} // namespace

const std::vector<std::uint32_t>& smallPrimes()
{
    static const std::vector<std::uint32_t> primes = [] {
        std::vector<bool> composite(SmallPrimeBound, false);
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 2; i < SmallPrimeBound; ++i) {
            if (composite[i])
                continue;
            if (i != 2)
                out.push_back(i);
            // i·i fits because i < 3000; 2 is sieved but not listed.
            for (std::uint32_t j = i * i; j < SmallPrimeBound; j += i)
                composite[j] = true;
        }
        return out;
    }();
    return primes;
}

bool hasSmallFactor(const BigNum& x)
{
    // For even x, only 2 escapes.
    if (!x.isOdd())
        return !(x == BigNum(2));
    const auto& primes = smallPrimes();
    const bool small = x.bitLength() <= 32;
    for (const PrimeGroup& g : primeGroups()) {
        const Word r = reduceByWord(x, g.product);
        for (std::size_t i = g.first; i < g.first + g.count; ++i)
            if (r % primes[i] == 0 && !(small && x.word(0) == primes[i]))
                return true;
    }
    return false;
}

bool passesMillerRabin(const BigNum& w, int rounds)
{
    if (w.bitLength() < 3 || !w.isOdd())
        return w == BigNum(2) || w == BigNum(3) || w == BigNum(5) || w == BigNum(7);
    const BigNum wMinus1 = w - BigNum(1);
    std::size_t a = 0;
    // Because w is odd, a >= 1 and m is odd; e.g. w = 13 gives a = 2, m = 3.
    while (!wMinus1.bit(a))
        ++a;
    const BigNum m = wMinus1.shiftedRight(a);
    const Montgomery mont(w);
    const std::size_t s = mont.words();
    const WordVector minusOne = mont.toMontgomery(wMinus1);
    const WordVector& one = mont.one();

    for (int round = 0; round < rounds; ++round) {
        if (w.bitLength() <= 4)
            break; // no base in [2, w-2] to draw; 5 and 7 are settled below by trial
        // Converted so it compares with the Montgomery forms of 1 and w - 1.
        WordVector z = mont.toMontgomery(mont.powerModConstantTime(randomBase(w), m, w.bitLength()));
        if (equalWordsMask(z.data(), one.data(), s) || equalWordsMask(z.data(), minusOne.data(), s))
            continue;
        bool witnessFound = true;
        // Reaching w - 1 clears this base; reaching 1 first, or never reaching w - 1, proves w
        // composite.
        for (std::size_t j = 1; j < a; ++j) {
            mont.multiply(z.data(), z.data(), z.data());
            if (equalWordsMask(z.data(), minusOne.data(), s)) {
                witnessFound = false;
                break;
            }
            if (equalWordsMask(z.data(), one.data(), s))
                return false;
        }
        if (witnessFound)
            return false;
    }
    return true;
}

bool isProbablePrime(const BigNum& w, int rounds)
{
    // Below the bound, lookup in the ascending list decides; 0 and 1 are not found.
    if (w.bitLength() <= 32 && w.word(0) < SmallPrimeBound) {
        const auto& primes = smallPrimes();
        const auto value = static_cast<std::uint32_t>(w.word(0));
        return value == 2 || std::binary_search(primes.begin(), primes.end(), value);
    }
    return !hasSmallFactor(w) && passesMillerRabin(w, rounds);
}

} // namespace cryvault::bignum
