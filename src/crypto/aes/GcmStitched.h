#pragma once

#include "AesKeySchedule.h"

#include <cstddef>
#include <cstdint>

// GCM's counter mode and GHASH in one loop on VAES and VPCLMULQDQ with
// 512-bit registers: while the AES rounds of one batch of 32 blocks run, the
// carry-less products of 32 cipher blocks with H^32..H^1 are summed, and the
// sum is reduced once per batch. The separate passes read every block twice
// and leave one unit idle while the other works.
namespace cryvault::aes::stitched {

constexpr std::size_t BatchBlocks = 32;

// Whether this processor, with the features left enabled, runs the loop.
bool available();

// Whole batches from the start of the text: returns the number of blocks
// done, a multiple of BatchBlocks, and advances the 32-bit counter and the
// hash state x by them. powers: reflected H^1..H^32, as Ghash keeps them.
// Input and output may be the same buffer.
std::size_t encrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks);
std::size_t decrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks);

} // namespace cryvault::aes::stitched
