#pragma once

#include "crypto/bignum/BigNum.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cryvault::rsa {

// x^d mod n with the private exponent d, as k big-endian bytes (RSADP and
// RSASP1 of RFC 8017). The exponentiation runs in fixed windows over 8·k
// exponent bits with every table entry read, and the result is never
// trimmed or compared, so neither d nor the result steers a branch or an
// address. When the public exponent e is known (above 1), the input is
// blinded first: x·r^e for a fresh random r, the result multiplied by r^-1,
// so that the exponentiation never sees a value an attacker chose.
std::vector<std::uint8_t> privateOperation(const bignum::BigNum& n, const bignum::BigNum& e, const bignum::BigNum& d,
                                           const bignum::BigNum& x, std::size_t k);

} // namespace cryvault::rsa
