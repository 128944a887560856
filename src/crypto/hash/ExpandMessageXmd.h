#pragma once

#include "HashFunction.h"

#include <span>
#include <vector>

namespace cryvault {

// expand_message_xmd of RFC 9380 (section 5.3.1): `length` uniform bytes from
// a message and a domain separation tag with a Merkle-Damgard hash. Throws
// std::invalid_argument for a tag over 255 bytes or a length the RFC rules
// out (over 255 hash outputs or 65535 bytes).
std::vector<std::uint8_t> expandMessageXmd(const HashFunction& hash, std::span<const std::uint8_t> message,
                                           std::span<const std::uint8_t> tag, std::size_t length);

} // namespace cryvault
