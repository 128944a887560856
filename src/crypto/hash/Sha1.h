#pragma once

#include "HashFunction.h"
#include "MessageBlocks.h"

#include <array>

namespace cryvault {

// SHA-1 (FIPS 180-4). Kept for RSA decryption and signature verification of
// data made elsewhere; not for new encryptions or PSS signatures.
class Sha1 final : public HashFunction {
public:
    Sha1() { reset(); }
    ~Sha1() override;

    std::string name() const override { return "SHA-1"; }
    std::size_t outputLength() const override { return 20; }
    std::size_t blockSize() const override { return 64; }
    void update(std::span<const std::uint8_t> data) override;
    void final(std::span<std::uint8_t> digest) override;
    using HashFunction::final;
    void reset() override;
    std::unique_ptr<HashFunction> clone() const override { return std::make_unique<Sha1>(*this); }

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 5> m_state{};
    MessageBlocks<64> m_blocks;
};

} // namespace cryvault
