#pragma once

#include "BigNum.h"

#include <cstdint>
#include <vector>

namespace cryvault::bignum {

// The odd primes below SmallPrimeBound, ascending.
constexpr std::uint32_t SmallPrimeBound = 3000;
const std::vector<std::uint32_t>& smallPrimes();

// Whether one of 2 and the small primes divides x while x is not that prime.
bool hasSmallFactor(const BigNum& x);

// Miller-Rabin (FIPS 186-4, C.3.1) with `rounds` random bases from the
// operating system's generator; false when w is composite. Runs the
// constant-time exponentiation, since candidates become secret primes.
// Throws ECryptoPack(ErrorCode::RandomFailed) when the generator fails.
bool passesMillerRabin(const BigNum& w, int rounds);

// Trial division by the small primes, then Miller-Rabin; a small prime itself
// counts as prime.
bool isProbablePrime(const BigNum& w, int rounds);

} // namespace cryvault::bignum
