#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault::x25519 {

constexpr std::size_t ScalarBytes = 32;
constexpr std::size_t PointBytes = 32;

// RFC 7748's X25519: the scalar is clamped, bit 255 of the u-coordinate is
// ignored and non-canonical values (p to 2^255 - 1) are taken modulo p, as
// the RFC says. The Montgomery ladder swaps with masks, so its time and
// addresses do not depend on the scalar or the point.
//
// A point of small order on the curve or its twist gives an all-zero result:
// the function then returns false (out holds the zeros), and the caller must
// not use it as a shared secret.
bool scalarMult(std::uint8_t out[PointBytes], const std::uint8_t scalar[ScalarBytes],
                const std::uint8_t point[PointBytes]);
// The scalar times the base point u = 9.
void scalarMultBase(std::uint8_t out[PointBytes], const std::uint8_t scalar[ScalarBytes]);

} // namespace cryvault::x25519
