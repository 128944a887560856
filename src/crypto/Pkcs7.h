#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault::pkcs7 {

// The number of padding bytes (1 to bs) at the end of the last decrypted
// block, or 0 when they are not a correct PKCS#7 padding: the last byte p must
// be between 1 and bs and the p bytes it covers must all hold p. Every byte
// of the block is examined whatever p is, with masks instead of branches, so
// the time taken tells nothing about which check failed. bs is at most 255.
inline std::size_t padLength(const std::uint8_t* block, std::size_t bs) noexcept
{
    const auto size = static_cast<std::uint32_t>(bs);
    const std::uint32_t p = block[bs - 1];
    // (x - 1) >> 31 is 1 exactly when x is 0, for x below 2^31.
    std::uint32_t bad = (p - 1) >> 31; // p == 0
    bad |= (size - p) >> 31;           // p > bs
    for (std::uint32_t i = 0; i < size; ++i) {
        const std::uint32_t fromEnd = size - i;                      // 1 for the last byte
        const std::uint32_t covered = ((p - fromEnd) >> 31) ^ 1u;    // fromEnd <= p
        const std::uint32_t differs = ((block[i] ^ p) + 0xFFu) >> 8; // 1 when block[i] != p
        bad |= covered & differs;
    }
    const std::uint32_t keep = bad - 1; // all ones when the padding is good
    return static_cast<std::size_t>(p & keep);
}

} // namespace cryvault::pkcs7
