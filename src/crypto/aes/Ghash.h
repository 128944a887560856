#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault::aes {

// GHASH of SP 800-38D: X := (X xor block) * H in GF(2^128), block by block.
// Runs on carry-less multiplication where the processor has it (sixteen
// blocks per reduction with VPCLMULQDQ, four with PCLMULQDQ, eight with
// ARMv8's PMULL); otherwise
// portably, with carry-less products built from integer multiplications, in
// time that does not depend on H or the data. All give the same result.
class Ghash {
public:
    // expectedBytes: how much will be hashed; every path now serves any length.
    Ghash(const std::uint8_t h[16], std::uint64_t expectedBytes);
    // With the powers of H that makePowers() made once for the key, which
    // must outlive this hash; null where it made none.
    Ghash(const std::uint8_t h[16], const std::uint8_t (*keyPowers)[16]);
    ~Ghash();
    Ghash(const Ghash&) = delete;
    Ghash& operator=(const Ghash&) = delete;

    // Absorbs bytes; a final partial block is completed with zero bytes, so
    // only the last piece of the AAD and of the text may be partial.
    void update(const std::uint8_t* data, std::size_t bytes);
    // Absorbs the length block (bit lengths, 64 bits each) and gives X.
    void finish(std::uint64_t aadBytes, std::uint64_t textBytes, std::uint8_t out[16]);

    const char* provider() const;

    // For the GCM loop that hashes as it enciphers: whether this hash runs on
    // carry-less multiplication (and so keeps the reflected powers
    // H^1..H^PowerCount), its running X and those powers.
    static constexpr int PowerCount = 32;
    bool keepsPowers() const { return m_path == Path::Wide || m_path == Path::Clmul; }
    std::uint8_t* state() { return m_x; }
    const std::uint8_t (*powers() const)[16] { return m_keyPowers; }

    // The powers of H that the path this processor runs now takes
    // (H^1..H^PowerCount, reflected; false where it takes none): the same
    // bytes on every path that takes them, so that they can be made once
    // per key.
    static bool makePowers(const std::uint8_t h[16], std::uint8_t (*powers)[16]);

private:
    enum class Path { Wide, Clmul, Pmull, Portable };
    struct U128 {
        std::uint64_t hi, lo;
    };

    static Path pathNow();
    void updateBlocks(const std::uint8_t* data, std::size_t blocks);
    void multiplyPortable();

    Path m_path;
    alignas(16) std::uint8_t m_x[16] = {};
    U128 m_h{};
    // Reflected H^1..H^PowerCount for the carry-less paths (PMULL uses the
    // first pmull::PowerCount): the key's, or m_ownPowers.
    const std::uint8_t (*m_keyPowers)[16] = nullptr;
    bool m_madePowers = false;
    alignas(64) std::uint8_t m_ownPowers[PowerCount][16];
};

namespace clmul {
void powers(const std::uint8_t h[16], std::uint8_t powers[][16], int count);
// The same with VPCLMULQDQ; count a multiple of 4, at most Ghash::PowerCount.
void powersWide(const std::uint8_t h[16], std::uint8_t powers[][16], int count);
void update(std::uint8_t x[16], const std::uint8_t powers[16][16], const std::uint8_t* data, std::size_t blocks);
void updateWide(std::uint8_t x[16], const std::uint8_t powers[16][16], const std::uint8_t* data, std::size_t blocks);
} // namespace clmul

namespace pmull {
constexpr int PowerCount = 8;
void powers(const std::uint8_t h[16], std::uint8_t powers[][16], int count);
// powers: H^1..H^PowerCount, as powers() leaves them.
void update(std::uint8_t x[16], const std::uint8_t (*powers)[16], const std::uint8_t* data, std::size_t blocks);
} // namespace pmull

} // namespace cryvault::aes
