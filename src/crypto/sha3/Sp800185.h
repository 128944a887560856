#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The functions derived from SHAKE in NIST SP 800-185. rateBytes selects the
// strength: 168 for the 128-bit functions, 136 for the 256-bit ones.
namespace cryvault::sp800185 {

using Bytes = std::vector<std::uint8_t>;

Bytes leftEncode(std::uint64_t value);
Bytes rightEncode(std::uint64_t value);
// left_encode of the bit length, then the bytes.
Bytes encodeString(std::span<const std::uint8_t> bytes);

// cSHAKE with function name N and customization S; with both empty it is SHAKE.
Bytes cshake(std::size_t rateBytes, std::span<const std::uint8_t> data, std::span<const std::uint8_t> functionName,
             std::span<const std::uint8_t> customization, std::size_t outputBytes);

Bytes kmac(std::size_t rateBytes, std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
           std::span<const std::uint8_t> customization, std::size_t outputBytes);

Bytes tupleHash(std::size_t rateBytes, const std::vector<Bytes>& tuple, std::span<const std::uint8_t> customization,
                std::size_t outputBytes);

} // namespace cryvault::sp800185
