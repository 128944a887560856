#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cryvault {

// HMAC-SHA-256 (RFC 2104) of one message.
std::vector<std::uint8_t> hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// PBKDF2 with HMAC-SHA-256 (RFC 8018): outputBytes of key from a password
// and a salt. The caller wipes the result when done with it.
std::vector<std::uint8_t> pbkdf2HmacSha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t outputBytes);

} // namespace cryvault
