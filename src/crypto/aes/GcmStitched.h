#pragma once

#include "AesKeySchedule.h"

#include <cstddef>
#include <cstdint>

// GCM's counter mode and GHASH in one loop on VAES and VPCLMULQDQ: while the
// AES rounds of one batch run, the carry-less products of the previous (or,
// decrypting, the same) batch of cipher blocks with the matching powers of H
// are summed, and the sum is reduced once per batch. The separate passes read
// every block twice and leave one unit idle while the other works. With
// AVX-512 a batch is 32 blocks in 512-bit registers; with AVX2 alone, 16 in
// 256-bit ones.
namespace cryvault::aes::stitched {

// The largest batch, in blocks.
constexpr std::size_t BatchBlocks = 32;

// The loop this processor runs with the features left enabled, or null.
const char* provider();

// Whole batches from the start of the text: returns the number of blocks
// done, a multiple of the batch, and advances the 32-bit counter and the
// hash state x by them. powers: reflected H^1..H^32, as Ghash keeps them.
// Input and output may be the same buffer.
std::size_t encrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks);
std::size_t decrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks);

} // namespace cryvault::aes::stitched
