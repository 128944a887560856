#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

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
    // Filled by ensurePlanes() on that code's first use: the paths with AES
    // instructions never read them, and building them costs more than
    // enciphering a few kilobytes there.
    mutable std::uint64_t planes[MaxRounds + 1][8];
    // Round r's planes with its rows turned back by r mod 4 columns, for
    // the encryption that leaves out ShiftRows.
    mutable std::uint64_t skewedPlanes[MaxRounds + 1][8];
    // The skewed keys again, in the one-block layout.
    mutable std::uint64_t packed[MaxRounds + 1][2];

    // keyBytes is 16, 24 or 32.
    KeySchedule(const std::uint8_t* key, std::size_t keyBytes);
    ~KeySchedule();
    KeySchedule(const KeySchedule&) = delete;
    KeySchedule& operator=(const KeySchedule&) = delete;

    // Safe to call from several threads at once.
    void ensurePlanes() const;

    // GCM's hash key under this cipher key, H = E(0), and its powers as the
    // carry-less GHASH paths take them (Ghash::makePowers). Made on GCM's
    // first use of the key, not per message, and wiped with the schedule;
    // hashPowers() is null while the path that runs takes none. Safe to call
    // from several threads at once.
    static constexpr int HashPowerCount = 32;
    const std::uint8_t* hashSubkey() const;
    const std::uint8_t (*hashPowers() const)[BlockSize];

private:
    // Idle, Making, Ready: the first caller makes, the others wait for it.
    mutable std::atomic<std::uint8_t> m_hashSubkeyState{0};
    mutable std::atomic<std::uint8_t> m_hashPowersState{0};
    mutable std::uint8_t m_hashSubkey[BlockSize];
    alignas(64) mutable std::uint8_t m_hashPowers[HashPowerCount][BlockSize];
    mutable std::once_flag m_planesOnce;
    // Only planes that were built hold key material to wipe: the paths with
    // AES instructions never build them, and wiping their 2 KiB cost those
    // paths a tenth of a 16 KiB GCM call.
    mutable bool m_planesBuilt = false;
};

} // namespace cryvault::aes
