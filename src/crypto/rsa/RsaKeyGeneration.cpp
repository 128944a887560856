/*
 * Generates RSA key pairs. generateKeyPair first draws a random prime public exponent with
 * generatePublicExponent. It then calls generatePrime for p, and again for q until |p - q| is
 * large enough, each prime having p-1 coprime to e. Finally it derives n, d through
 * privateExponent, and the CRT values. Random bytes come from RandomBytes, and a failure there
 * throws RandomFailed.
 */
#include "RsaKeyGeneration.h"

#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"
#include "crypto/bignum/Prime.h"

#include <vector>

namespace cryvault::rsa {

using bignum::BigNum;

namespace {

void fillRandom(std::uint8_t* data, std::size_t n)
{
    if (RandomBytes(data, n) != 0)
        throw ECryptoPack(ErrorCode::RandomFailed);
}

BigNum randomCandidate(std::size_t bits)
{
    std::vector<std::uint8_t> bytes(bits / 8);
    fillRandom(bytes.data(), bytes.size());
    // Setting the top two bits makes each b-bit prime at least 3·2^(b-2). Two such primes multiply
    // to at least 2.25·2^(2b-2), which is more than 2^(2b-1), so n has exactly 2b bits. Setting
    // the low bit makes the candidate odd.
    bytes[0] |= 0xC0;
    bytes.back() |= 0x01;
    BigNum candidate = BigNum::fromBytesBigEndian(bytes);
    secureWipe(bytes.data(), bytes.size());
    return candidate;
}

} // namespace

int millerRabinRounds(std::size_t nlen)
{
    return nlen <= 2048 ? 5 : 4;
}

BigNum generatePublicExponent(int rounds)
{
    BigNum e;
    const BigNum lowest(bignum::Word(1) << 16);
    // Bits accumulate across rounds until e reaches 2^16. Each byte sets a position from 0 to 255.
    while (e < lowest) {
        std::uint8_t positions[6];
        fillRandom(positions, sizeof positions);
        for (std::uint8_t position : positions)
            e.setBit(position);
    }
    if (!e.isOdd())
        e.setBit(0);
    while (!bignum::isProbablePrime(e, rounds))
        e = e + BigNum(2);
    return e;
}

BigNum generatePrime(std::size_t bits, const BigNum& e, int rounds)
{
    const BigNum one(1);
    for (std::size_t attempt = 0; attempt < 5 * bits; ++attempt) {
        BigNum candidate = randomCandidate(bits);
        if (bignum::hasSmallFactor(candidate) || !bignum::passesMillerRabin(candidate, rounds))
            continue;
        if (BigNum::gcd(e, candidate - one) == one)
            return candidate;
    }
    throw ECryptoPack(ErrorCode::RsaPrimeGenerationFailed);
}

BigNum privateExponent(const BigNum& e, const BigNum& phi)
{
    // With u = phi^-1 mod e, phi·(e - u) + 1 is a multiple of e, and its
    // quotient d satisfies e·d = 1 + phi·(e - u), so d = e^-1 mod phi.
    const BigNum u = BigNum::inverseMod(phi % e, e);
    // For example, e = 3 and phi = 20 give u = 2, since 20 ≡ 2 and 2·2 ≡ 1 mod 3. Then d = (20·1 +
    // 1)/3 = 7, and 3·7 = 21 ≡ 1 mod 20.
    return (phi * (e - u) + BigNum(1)) / e;
}

RsaKeyPair generateKeyPair(std::size_t nlen)
{
    const int rounds = millerRabinRounds(nlen);
    const std::size_t half = nlen / 2;
    RsaKeyPair key;
    key.e = generatePublicExponent(rounds);
    key.p = generatePrime(half, key.e, rounds);
    BigNum minimumDistance;
    // For a 2048-bit key, half = 1024, so q is redrawn until |p - q| ≥ 2^924.
    minimumDistance.setBit(half - 100);
    for (;;) {
        key.q = generatePrime(half, key.e, rounds);
        const BigNum distance = key.p < key.q ? key.q - key.p : key.p - key.q;
        if (!(distance < minimumDistance))
            break;
    }
    const BigNum one(1);
    const BigNum pMinus1 = key.p - one, qMinus1 = key.q - one;
    key.n = key.p * key.q;
    key.d = privateExponent(key.e, pMinus1 * qMinus1);
    key.dp = key.d % pMinus1;
    key.dq = key.d % qMinus1;
    key.qInv = BigNum::inverseMod(key.q, key.p);
    return key;
}

} // namespace cryvault::rsa
