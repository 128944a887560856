#pragma once

#include "HashFunction.h"

#include <span>

namespace cryvault {

// MGF1 of PKCS #1 (RFC 8017, B.2.1): XORs the mask of `seed` into `target`,
// so a masked block is made or unmasked in place.
void mgf1XorInto(const HashFunction& hash, std::span<const std::uint8_t> seed, std::span<std::uint8_t> target);

} // namespace cryvault
