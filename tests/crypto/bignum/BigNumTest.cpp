/*
 * Checks big-number arithmetic, Montgomery exponentiation and primality testing, mostly against
 * OpenSSL's BIGNUM when CRYVAULT_TEST_ORACLES is set, plus fixed known values that run in every
 * build. Values cross between the two libraries as big-endian byte strings through toOpenSSL and
 * fromOpenSSL. Numbers draws operands of a chosen bit length from a seeded generator, so a failing
 * case repeats on every run. The Montgomery test runs once with all processor features left on and
 * once with all of them masked by ScopedDisable, so both the fast routine and the portable one are
 * compared.
 */
#include "crypto/CpuFeatures.h"
#include "crypto/bignum/Montgomery.h"
#include "crypto/bignum/Prime.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/bn.h>
#endif

#include <memory>
#include <random>

using namespace cryvault::bignum;

namespace {

#if CRYVAULT_TEST_ORACLES
using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
#endif
using Bytes = std::vector<std::uint8_t>;

#if CRYVAULT_TEST_ORACLES
// Serialises to the minimal width, (bits + 7) / 8 bytes, so a 65-bit value takes 9 bytes and zero
// takes none. The returned pointer owns the BIGNUM and frees it with BN_free.
Bn toOpenSSL(const BigNum& x)
{
    const Bytes bytes = x.toBytesBigEndian((x.bitLength() + 7) / 8);
    return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), BN_free);
}
#endif

#if CRYVAULT_TEST_ORACLES
// BN_num_bytes gives the minimal length, so an OpenSSL zero arrives here as an empty byte string.
BigNum fromOpenSSL(const BIGNUM* x)
{
    Bytes bytes(static_cast<std::size_t>(BN_num_bytes(x)));
    BN_bn2bin(x, bytes.data());
    return BigNum::fromBytesBigEndian(bytes);
}
#endif

// Seeded, so each test draws the same operands every run.
class Numbers {
public:
    explicit Numbers(unsigned seed)
        : m_random(seed)
    {
    }
    // A number of exactly `bits` bits, or fewer when sparse words are drawn.
    BigNum of(std::size_t bits, bool odd = false)
    {
        // Rounds up to whole bytes; the spare high bits of the top byte are fixed below.
        Bytes bytes((bits + 7) / 8);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(m_random());
        // Only operands over 16 bytes get the run of 0xFF bytes, on about one draw in four. It
        // sits in bytes 8 to 15, below the top byte, so the top-bit fix that follows still
        // applies.
        if (m_random() % 4 == 0 && bytes.size() > 16)
            std::fill(bytes.begin() + 8, bytes.begin() + 16, 0xFF); // long carry chains
        // Clears the bits above `bits` and then sets the top one. For bits = 65 there are 9 bytes
        // and the shift is 7, so the mask is 0x01 and the set bit is 0x01, giving exactly 65 bits.
        // For a multiple of 8 the shift is 0, so the mask is 0xFF and the set bit is 0x80.
        bytes[0] &= static_cast<std::uint8_t>(0xFF >> (bytes.size() * 8 - bits));
        bytes[0] |= static_cast<std::uint8_t>(0x80 >> (bytes.size() * 8 - bits));
        // Moduli are drawn odd, because Montgomery rejects an even modulus (see EdgeValues).
        if (odd)
            bytes.back() |= 1;
        return BigNum::fromBytesBigEndian(bytes);
    }

private:
    // Each draw contributes only its low 8 bits to a byte.
    std::mt19937_64 m_random;
};

#if CRYVAULT_TEST_ORACLES
// Lets unique_ptr hold a BN_CTX and free it whenever the test leaves.
struct CtxDeleter {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
#endif

} // namespace

TEST(BigNum, BytesRoundTripAndBitQueries)
{
    // Bit 64 comes from the leading 0x01 and bit 7 from the trailing 0x80, so the length is 65
    // bits. A wider output pads with leading zeros, a narrower one than 9 bytes throws, and
    // all-zero input reads as zero.
    const Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    const BigNum x = BigNum::fromBytesBigEndian(bytes);
    EXPECT_EQ(x.bitLength(), 65u);
    EXPECT_TRUE(x.bit(64));
    EXPECT_TRUE(x.bit(7));
    EXPECT_FALSE(x.bit(0));
    EXPECT_EQ(x.toBytesBigEndian(9), bytes);
    EXPECT_EQ(x.toBytesBigEndian(12), (Bytes{0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_THROW(x.toBytesBigEndian(8), std::length_error);
    EXPECT_TRUE(BigNum::fromBytesBigEndian(Bytes{0, 0, 0}).isZero());
}

#if CRYVAULT_TEST_ORACLES
// The arithmetic agrees with OpenSSL's on random operands of many sizes.
TEST(BigNum, ArithmeticMatchesOpenSSL)
{
    Numbers numbers(1);
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    // Sizes straddle 64-bit word edges (63, 64, 65) and reach 4100 bits, so carries across many
    // words are exercised.
    for (std::size_t aBits : {1u, 63u, 64u, 65u, 127u, 500u, 1024u, 2048u, 4100u}) {
        for (std::size_t bBits : {1u, 64u, 65u, 129u, 512u, 1023u, 2048u}) {
            const BigNum a = numbers.of(aBits), b = numbers.of(bBits);
            const Bn oa = toOpenSSL(a), ob = toOpenSSL(b);
            // `expected` is reused as the output of each OpenSSL operation in turn; `remainder`
            // takes BN_div's second result.
            Bn expected(BN_new(), BN_free), remainder(BN_new(), BN_free);
            BN_add(expected.get(), oa.get(), ob.get());
            EXPECT_EQ(a + b, fromOpenSSL(expected.get()));
            BN_mul(expected.get(), oa.get(), ob.get(), ctx.get());
            EXPECT_EQ(a * b, fromOpenSSL(expected.get()));
            BN_div(expected.get(), remainder.get(), oa.get(), ob.get(), ctx.get());
            BigNum q, r;
            BigNum::divide(a, b, &q, &r);
            EXPECT_EQ(q, fromOpenSSL(expected.get())) << aBits << "/" << bBits;
            EXPECT_EQ(r, fromOpenSSL(remainder.get())) << aBits << "%" << bBits;
            // Subtraction is compared only where a >= b, so the difference is never negative.
            if (!(a < b)) {
                BN_sub(expected.get(), oa.get(), ob.get());
                EXPECT_EQ(a - b, fromOpenSSL(expected.get()));
            }
            // Shifting left loses no bits, so shifting back must restore a. The shift for 4100
            // bits is 4100 % 70 = 40, and for 1024 bits it is 44.
            EXPECT_EQ(a.shiftedLeft(aBits % 70).shiftedRight(aBits % 70), a);
        }
    }
}
#endif

#if CRYVAULT_TEST_ORACLES
TEST(BigNum, InverseAndGcd)
{
    Numbers numbers(2);
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    for (int i = 0; i < 20; ++i) {
        // Odd moduli from 256 bits up to 256 + 64 * 19 = 1472 bits.
        const BigNum m = numbers.of(256 + 64 * static_cast<std::size_t>(i), true);
        const BigNum a = numbers.of(200);
        // BN_mod_inverse returns null when a and m share a factor; in that case inverseMod must
        // give zero.
        const Bn expected(BN_mod_inverse(nullptr, toOpenSSL(a).get(), toOpenSSL(m).get(), ctx.get()), BN_free);
        const BigNum inverse = BigNum::inverseMod(a, m);
        if (expected)
            EXPECT_EQ(inverse, fromOpenSSL(expected.get()));
        else
            EXPECT_TRUE(inverse.isZero());
    }
    // 6 and 9 share the factor 3, so there is no inverse.
    EXPECT_TRUE(BigNum::inverseMod(BigNum(6), BigNum(9)).isZero());
    EXPECT_EQ(BigNum::gcd(BigNum(84), BigNum(36)), BigNum(12));
}
#endif

#if CRYVAULT_TEST_ORACLES
// Both exponentiations give OpenSSL's result, at RSA sizes and at odd sizes,
// for every multiplication routine this processor can run.
TEST(Montgomery, ExponentiationMatchesOpenSSL)
{
    Numbers numbers(3);
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    // Mask 0 leaves every detected feature in use, while ~0 disables them all and forces the
    // portable routine. SCOPED_TRACE names the routine in any failure.
    const std::uint32_t masks[] = {0u, ~0u};
    for (const std::uint32_t disabled : masks) {
        cryvault::cpu::ScopedDisable off(disabled);
        SCOPED_TRACE(Montgomery::provider());
        for (std::size_t bits : {65u, 130u, 1024u, 1500u, 2048u, 3072u, 4096u}) {
            const BigNum n = numbers.of(bits, true);
            // The exponent has bits - 1 bits; 65537 is checked as well, as a short public
            // exponent.
            const BigNum base = numbers.of(bits + 3); // above n: reduced first
            const BigNum exponent = numbers.of(bits - 1);
            const BigNum small(65537);
            const Montgomery mont(n);
            Bn expected(BN_new(), BN_free);
            BN_mod_exp(expected.get(), toOpenSSL(base).get(), toOpenSSL(exponent).get(), toOpenSSL(n).get(), ctx.get());
            EXPECT_EQ(mont.powerModConstantTime(base, exponent, bits), fromOpenSSL(expected.get())) << bits;
            EXPECT_EQ(mont.powerModPublic(base, exponent), fromOpenSSL(expected.get())) << bits;
            BN_mod_exp(expected.get(), toOpenSSL(base).get(), toOpenSSL(small).get(), toOpenSSL(n).get(), ctx.get());
            EXPECT_EQ(mont.powerModPublic(base, small), fromOpenSSL(expected.get())) << bits;
            EXPECT_EQ(mont.powerModConstantTime(base, small, bits), fromOpenSSL(expected.get())) << bits;
        }
    }
}
#endif

TEST(Montgomery, EdgeValues)
{
    // n - 1 is -1 mod n, so its square is 1 and its cube is n - 1.
    const BigNum n = BigNum::fromBytesBigEndian(Bytes(256, 0xFF)); // 2^2048 - 1, odd
    const Montgomery mont(n);
    const BigNum nMinus1 = n - BigNum(1);
    EXPECT_EQ(mont.powerModConstantTime(nMinus1, BigNum(2), 2048), BigNum(1));
    EXPECT_EQ(mont.powerModConstantTime(nMinus1, BigNum(3), 2048), nMinus1);
    EXPECT_EQ(mont.powerModPublic(nMinus1, BigNum(3)), nMinus1);
    // Zero to a positive power is zero, and any base to the zero power is one.
    EXPECT_EQ(mont.powerModConstantTime(BigNum(), BigNum(5), 2048), BigNum());
    EXPECT_EQ(mont.powerModConstantTime(BigNum(7), BigNum(), 2048), BigNum(1));
    EXPECT_EQ(mont.powerModPublic(BigNum(7), BigNum()), BigNum(1));
    // An even modulus throws.
    EXPECT_THROW(Montgomery(BigNum(10)), std::invalid_argument);
}

TEST(Prime, SmallPrimesAndKnownNumbers)
{
    const auto& primes = smallPrimes();
    ASSERT_FALSE(primes.empty());
    // The table starts at 3, yet 2 must still test prime.
    EXPECT_EQ(primes.front(), 3u);
    EXPECT_TRUE(isProbablePrime(BigNum(2), 5));
    EXPECT_TRUE(isProbablePrime(BigNum(2999), 5));
    EXPECT_FALSE(isProbablePrime(BigNum(1), 5));
    // 2997 = 3 * 999, caught by the table.
    EXPECT_FALSE(isProbablePrime(BigNum(2997), 5));
    EXPECT_TRUE(isProbablePrime(BigNum(65537), 5));
    EXPECT_TRUE(isProbablePrime(BigNum(3001), 5));            // just above the table
    // Both factors lie above 3000, so trial division alone cannot reject it.
    EXPECT_FALSE(isProbablePrime(BigNum(3001ull * 3011), 5)); // no small factor
    // Carmichael numbers and a strong pseudoprime to bases 2, 3, 5, 7, 11, 13, 17.
    EXPECT_FALSE(passesMillerRabin(BigNum(561), 10));
    EXPECT_FALSE(passesMillerRabin(BigNum(41041), 10));
    EXPECT_FALSE(passesMillerRabin(BigNum(341550071728321ull), 10));
    // 2^127 - 1 is prime; 2^128 + 1 is not.
    BigNum m127;
    // Setting bits 0 to 126 gives 2^127 - 1.
    for (int i = 0; i < 127; ++i)
        m127.setBit(static_cast<std::size_t>(i));
    EXPECT_TRUE(isProbablePrime(m127, 5));
    BigNum f7;
    f7.setBit(128);
    f7.setBit(0);
    EXPECT_FALSE(isProbablePrime(f7, 5));
}

#if CRYVAULT_TEST_ORACLES
// Agreement with OpenSSL's own test on its primes and on products of primes.
TEST(Prime, AgreesWithOpenSSL)
{
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    for (int bits : {256, 512, 1024}) {
        Bn p(BN_new(), BN_free), q(BN_new(), BN_free), pq(BN_new(), BN_free);
        // Random primes with safe = 0; their product must test composite.
        ASSERT_TRUE(BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr));
        ASSERT_TRUE(BN_generate_prime_ex(q.get(), bits, 0, nullptr, nullptr, nullptr));
        BN_mul(pq.get(), p.get(), q.get(), ctx.get());
        EXPECT_TRUE(isProbablePrime(fromOpenSSL(p.get()), 5)) << bits;
        EXPECT_FALSE(isProbablePrime(fromOpenSSL(pq.get()), 5)) << bits;
        // p + 2 may be prime or not, so the expectation follows BN_check_prime either way.
        BN_add_word(p.get(), 2);
        EXPECT_EQ(isProbablePrime(fromOpenSSL(p.get()), 5), BN_check_prime(p.get(), ctx.get(), nullptr) == 1);
    }
}
#endif
