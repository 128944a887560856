#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault {

// Compares n bytes in time that depends only on n, so that a tag or MAC
// check tells nothing about where a forgery first differs.
inline bool constantTimeEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) noexcept
{
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < n; ++i)
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

} // namespace cryvault
