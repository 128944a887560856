#pragma once

#include "AesKeySchedule.h"
#include "Ghash.h"

#include <cstddef>
#include <cstdint>

namespace cryvault::aes {

// One GCM encryption or decryption (SP 800-38D): the AAD first, then the
// text in pieces, then the tag. Every piece but the last of the AAD and of
// the text is a whole number of blocks.
class GcmCore {
public:
    // The most text one IV may cover: the 32-bit block counter must not wrap.
    static constexpr std::uint64_t MaxTextBytes = (std::uint64_t(1) << 36) - 32;

    // A 12-byte IV is the counter's prefix; any other length is hashed into
    // the first counter block, as the standard prescribes.
    GcmCore(const KeySchedule& ks, const std::uint8_t* iv, std::size_t ivBytes, std::uint64_t expectedTextBytes);
    ~GcmCore();
    GcmCore(const GcmCore&) = delete;
    GcmCore& operator=(const GcmCore&) = delete;

    void aad(const std::uint8_t* data, std::size_t bytes);
    void encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
    void decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
    // The full 16-byte tag; callers keep as many leading bytes as they use.
    void tag(std::uint8_t out[BlockSize]);

    // The GHASH path, and whether counter mode and GHASH run in one loop.
    const char* provider() const;

private:
    void countText(std::size_t bytes);

    const KeySchedule& m_ks;
    alignas(16) std::uint8_t m_j0[BlockSize];
    alignas(16) std::uint8_t m_counter[BlockSize];
    Ghash m_ghash;
    std::uint64_t m_aadBytes = 0;
    std::uint64_t m_textBytes = 0;
    bool m_stitched = false;
};

} // namespace cryvault::aes
