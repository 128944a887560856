/*
 * Declares the SHA-256/SHA-224 hash object; one width fixed at construction selects the name, the
 * digest length and, in the source file, the starting state.
 */
#pragma once

#include "HashFunction.h"
#include "MessageBlocks.h"

#include <array>

namespace cryvault {

// SHA-256 and its truncated form SHA-224 (FIPS 180-4).
class Sha256 final : public HashFunction {
public:
    // bits: 224 or 256.
    explicit Sha256(int bits = 256);
    ~Sha256() override;

    std::string name() const override { return m_bits == 224 ? "SHA-224" : "SHA-256"; }
    // 28 for SHA-224 and 32 otherwise; final writes at most this many bytes.
    std::size_t outputLength() const override { return static_cast<std::size_t>(m_bits) / 8; }
    std::size_t blockSize() const override { return 64; }
    void update(std::span<const std::uint8_t> data) override;
    void final(std::span<std::uint8_t> digest) override;
    using HashFunction::final;
    void reset() override;
    std::unique_ptr<HashFunction> clone() const override { return std::make_unique<Sha256>(*this); }

private:
    void compress(const std::uint8_t* block);

    // Always 224 or 256, because the constructor maps every other value to 256.
    int m_bits;
    std::array<std::uint32_t, 8> m_state{};
    MessageBlocks<64> m_blocks;
};

} // namespace cryvault
