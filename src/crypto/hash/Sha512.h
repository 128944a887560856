#pragma once

#include "HashFunction.h"
#include "MessageBlocks.h"

#include <array>

namespace cryvault {

// SHA-512 and its truncated form SHA-384 (FIPS 180-4).
class Sha512 final : public HashFunction {
public:
    // bits: 384 or 512.
    explicit Sha512(int bits = 512);
    ~Sha512() override;

    std::string name() const override { return m_bits == 384 ? "SHA-384" : "SHA-512"; }
    std::size_t outputLength() const override { return static_cast<std::size_t>(m_bits) / 8; }
    std::size_t blockSize() const override { return 128; }
    void update(std::span<const std::uint8_t> data) override;
    void final(std::span<std::uint8_t> digest) override;
    using HashFunction::final;
    void reset() override;
    std::unique_ptr<HashFunction> clone() const override { return std::make_unique<Sha512>(*this); }

private:
    void compress(const std::uint8_t* block);

    int m_bits;
    std::array<std::uint64_t, 8> m_state{};
    MessageBlocks<128> m_blocks; // messages beyond 2^61 bytes are out of reach here
};

} // namespace cryvault
