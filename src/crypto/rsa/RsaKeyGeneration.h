#pragma once

#include "crypto/bignum/BigNum.h"

namespace cryvault::rsa {

// An RSA key pair with the CRT values.
struct RsaKeyPair {
    bignum::BigNum n, e, d, p, q, dp, dq, qInv;
};

// Miller-Rabin rounds for the primes of an nlen-bit key: 5 for 2048 bits,
// 4 for 3072 and 4096.
int millerRabinRounds(std::size_t nlen);

// A random odd prime e with 2^16 < e < 2^256: six random bit positions set at
// a time until e >= 2^16, bit 0 set, then the next probable prime upwards.
bignum::BigNum generatePublicExponent(int rounds);

// A probable prime of `bits` bits with its two top bits set and gcd(p-1, e)
// = 1, from up to 5·bits random candidates; ECryptoPack(ErrorCode::RsaPrimeGenerationFailed) when all fail.
bignum::BigNum generatePrime(std::size_t bits, const bignum::BigNum& e, int rounds);

// A key pair of nlen bits (FIPS 186-4, B.3.3 with a random prime e):
// |p - q| >= 2^(nlen/2 - 100), d = e^-1 mod (p-1)(q-1).
RsaKeyPair generateKeyPair(std::size_t nlen);

// e^-1 mod phi for a prime e that does not divide phi, computed through
// phi^-1 mod e so that the long, secret phi only meets a division by the
// public e.
bignum::BigNum privateExponent(const bignum::BigNum& e, const bignum::BigNum& phi);

} // namespace cryvault::rsa
