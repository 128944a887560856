#pragma once

#include "HashFunction.h"

#include <cstdint>
#include <functional>
#include <span>

namespace cryvault {

// PBKDF2 (RFC 8018, 5.2) with HMAC over `hash` as its pseudorandom function:
// fills `out` (any length) from the password, salt and iteration count
// (at least 1).
void pbkdf2(const HashFunction& hash, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
            std::uint32_t iterations, std::span<std::uint8_t> out);

// The same for callers whose user may stop a long derivation: `stopped` is
// asked every StopCheckInterval iterations. Returns false, with `out` wiped,
// when it answered true.
inline constexpr std::uint32_t StopCheckInterval = 4096;
bool pbkdf2(const HashFunction& hash, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
            std::uint32_t iterations, std::span<std::uint8_t> out, const std::function<bool()>& stopped);

} // namespace cryvault
