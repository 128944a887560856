#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault::aes {

constexpr std::size_t BlockSize = 16;
constexpr int MaxRounds = 14;

// Round keys for both directions, as bytes in the order of the cipher state,
// which is what the portable code and the AES instructions both take. The
// decryption keys are those of the equivalent inverse cipher: in reverse
// order, with InvMixColumns applied to all but the first and last.
struct KeySchedule {
    int rounds = 0; // 10, 12 or 14
    alignas(64) std::uint8_t enc[MaxRounds + 1][BlockSize];
    alignas(64) std::uint8_t dec[MaxRounds + 1][BlockSize];
    // The encryption keys bitsliced for four blocks, for the portable code.
    std::uint64_t planes[MaxRounds + 1][8];
    // Round r's planes with its rows turned back by r mod 4 columns, for
    // the encryption that leaves out ShiftRows.
    std::uint64_t skewedPlanes[MaxRounds + 1][8];
    // The skewed keys again, in the one-block layout.
    std::uint64_t packed[MaxRounds + 1][2];

    // keyBytes is 16, 24 or 32.
    KeySchedule(const std::uint8_t* key, std::size_t keyBytes);
    ~KeySchedule();
    KeySchedule(const KeySchedule&) = delete;
    KeySchedule& operator=(const KeySchedule&) = delete;
};

} // namespace cryvault::aes
