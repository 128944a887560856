/*
 * Builds SHA-3 and SHAKE hash objects on one Keccak sponge; they differ only in rate, domain
 * suffix and output length. final pads with the suffix, squeezes the output and resets, so the
 * object can hash again.
 */
#include "Sha3Function.h"

#include <stdexcept>

namespace cryvault {

std::unique_ptr<Sha3Function> Sha3Function::sha3(int bits)
{
    if (bits != 224 && bits != 256 && bits != 384 && bits != 512)
        throw std::invalid_argument("SHA-3 digest sizes are 224, 256, 384 and 512 bits");
    // The rate is 200 bytes minus twice the digest size: 256 bits gives 200 - 64 = 136 bytes, and
    // 512 bits gives 72.
    const auto rate = static_cast<std::size_t>(200 - bits / 4);
    return std::make_unique<Sha3Function>("SHA3-" + std::to_string(bits), rate, 0x06,
                                          static_cast<std::size_t>(bits / 8));
}

std::unique_ptr<Sha3Function> Sha3Function::shake(int securityBits, std::size_t outputBytes)
{
    if (securityBits != 128 && securityBits != 256)
        throw std::invalid_argument("SHAKE comes in 128 and 256 bits of security");
    const auto rate = static_cast<std::size_t>(200 - securityBits / 4);
    return std::make_unique<Sha3Function>("SHAKE" + std::to_string(securityBits), rate, 0x1F, outputBytes);
}

Sha3Function::Sha3Function(std::string name, std::size_t rateBytes, std::uint8_t suffix, std::size_t outputBytes)
    : m_name(std::move(name)),
      m_sponge(rateBytes),
      m_suffix(suffix),
      m_outputBytes(outputBytes)
{
}

void Sha3Function::final(std::span<std::uint8_t> digest)
{
    m_sponge.finish(m_suffix);
    // A digest span longer than the output length gets only outputLength bytes; the rest of the
    // span is left untouched.
    m_sponge.squeeze(digest.first(std::min(digest.size(), m_outputBytes)));
    m_sponge.reset();
}

} // namespace cryvault
