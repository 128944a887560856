#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault {

// Fills n bytes from the operating system's cryptographically secure
// generator. Returns 0, or -12 when the generator fails. There is no
// generator, seed or cache of the library's own.
std::int32_t RandomBytes(std::uint8_t* buffer, std::size_t n) noexcept;

namespace testhooks {
// Makes every following RandomBytes call fail (true) or work again (false),
// so callers' handling of a failed generator can be tested.
void forceRandomFailure(bool fail) noexcept;
} // namespace testhooks

} // namespace cryvault
