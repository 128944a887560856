#pragma once

#include <array>
#include <cstdint>

namespace cryvault::x25519 {

// An element of the field of p = 2^255 - 19 as sixteen signed 16-bit limbs
// held in 64-bit words, so that sums and differences need no carry until the
// next product. Every operation runs the same instructions on the same
// addresses whatever the values: no branch and no table index depends on
// an element, which is what the constant-time check verifies.
struct Fe {
    std::array<std::int64_t, 16> limb{};
};

constexpr std::size_t FieldBytes = 32;

Fe feZero();
Fe feOne();
Fe feFromSmall(std::uint32_t value);
// 32 bytes little endian; bit 255 is ignored (RFC 7748's decoding). Values
// from p to 2^255 - 1 are accepted as they are: arithmetic reduces them.
Fe feFromBytes(const std::uint8_t bytes[FieldBytes]);
// 32 bytes little endian, all 256 bits read: the value taken modulo p.
Fe feFromBytesWide(const std::uint8_t bytes[FieldBytes]);
// The canonical encoding (fully reduced below p).
void feToBytes(std::uint8_t bytes[FieldBytes], const Fe& a);

Fe feAdd(const Fe& a, const Fe& b);
Fe feSub(const Fe& a, const Fe& b);
Fe feNeg(const Fe& a);
Fe feMul(const Fe& a, const Fe& b);
Fe feSquare(const Fe& a);
// a^(p-2): the inverse, and 0 for 0.
Fe feInvert(const Fe& a);
// a^((p-5)/8), the exponent of the square-root candidates.
Fe fePow2523(const Fe& a);
// a^e for a public exponent given as 32 bytes little endian.
Fe fePowPublic(const Fe& a, const std::uint8_t exponent[FieldBytes]);

// All ones when a == b (as field elements), zero otherwise.
std::uint64_t feEqualMask(const Fe& a, const Fe& b);
// The low bit of the canonical value (RFC 9380's sgn0 for this field).
std::uint64_t feSign(const Fe& a);
// a = b where mask is all ones; a unchanged where it is zero.
void feMove(Fe& a, const Fe& b, std::uint64_t mask);
// Exchanges a and b where mask is all ones.
void feSwap(Fe& a, Fe& b, std::uint64_t mask);
// Overwrites an element that held a secret.
void feWipe(Fe& a);

} // namespace cryvault::x25519
