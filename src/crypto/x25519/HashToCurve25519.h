#pragma once

#include "Elligator2.h"

#include <span>
#include <vector>

namespace cryvault::x25519 {

// RFC 9380's hash_to_field for Curve25519's field with expand_message_xmd
// and SHA-512 (L = 48 bytes per element): `count` field elements from a
// message and a domain separation tag.
std::vector<Fe> hashToField(std::span<const std::uint8_t> message, std::span<const std::uint8_t> tag,
                            std::size_t count);

// A 48-byte big-endian integer modulo p, as hash_to_field reduces it.
Fe feFromBigEndian48(const std::uint8_t bytes[48]);

} // namespace cryvault::x25519
