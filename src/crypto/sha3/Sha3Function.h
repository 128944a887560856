#pragma once

#include "Keccak.h"

#include "crypto/hash/HashFunction.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cryvault {

// SHA3-224/256/384/512 (suffix 0x06) and SHAKE128/256 with a fixed output
// length (suffix 0x1F) on the common hash interface.
class Sha3Function : public HashFunction {
public:
    // bits: 224, 256, 384 or 512.
    static std::unique_ptr<Sha3Function> sha3(int bits);
    // securityBits 128 or 256 (rate 168 or 136); outputBytes of output.
    static std::unique_ptr<Sha3Function> shake(int securityBits, std::size_t outputBytes);

    Sha3Function(std::string name, std::size_t rateBytes, std::uint8_t suffix, std::size_t outputBytes);

    std::string name() const override { return m_name; }
    std::size_t outputLength() const override { return m_outputBytes; }
    std::size_t blockSize() const override { return m_sponge.rate(); }

    void update(std::span<const std::uint8_t> data) override { m_sponge.absorb(data); }
    void final(std::span<std::uint8_t> digest) override;
    using HashFunction::final;
    void reset() override { m_sponge.reset(); }
    std::unique_ptr<HashFunction> clone() const override { return std::make_unique<Sha3Function>(*this); }

private:
    std::string m_name;
    keccak::Sponge m_sponge;
    std::uint8_t m_suffix;
    std::size_t m_outputBytes;
};

} // namespace cryvault
