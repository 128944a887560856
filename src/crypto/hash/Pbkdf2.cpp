#include "Pbkdf2.h"

#include "Sha256.h"

#include "crypto/SecureWipe.h"

#include <array>
#include <stdexcept>

namespace cryvault {
namespace {

constexpr std::size_t BlockBytes = 64;
constexpr std::size_t DigestBytes = 32;

// The inner and outer hashes with the padded key absorbed once, so each
// iteration costs two compressions of its own and not four.
class HmacSha256 {
public:
    explicit HmacSha256(std::span<const std::uint8_t> key)
    {
        std::array<std::uint8_t, BlockBytes> block{};
        if (key.size() > BlockBytes) {
            Sha256 shortened;
            shortened.update(key);
            shortened.final(std::span<std::uint8_t>(block.data(), DigestBytes));
        } else {
            std::copy(key.begin(), key.end(), block.begin());
        }
        std::array<std::uint8_t, BlockBytes> pad{};
        for (std::size_t i = 0; i < BlockBytes; ++i)
            pad[i] = block[i] ^ 0x36;
        m_inner.update(pad);
        for (std::size_t i = 0; i < BlockBytes; ++i)
            pad[i] = block[i] ^ 0x5C;
        m_outer.update(pad);
        secureWipe(block.data(), block.size());
        secureWipe(pad.data(), pad.size());
    }

    void mac(std::span<const std::uint8_t> message, std::span<std::uint8_t, DigestBytes> out) const
    {
        Sha256 inner = m_inner;
        inner.update(message);
        std::array<std::uint8_t, DigestBytes> innerDigest{};
        inner.final(innerDigest);
        Sha256 outer = m_outer;
        outer.update(innerDigest);
        outer.final(out);
        secureWipe(innerDigest.data(), innerDigest.size());
    }

private:
    Sha256 m_inner;
    Sha256 m_outer;
};

} // namespace

std::vector<std::uint8_t> hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message)
{
    std::vector<std::uint8_t> out(DigestBytes);
    HmacSha256(key).mac(message, std::span<std::uint8_t, DigestBytes>(out.data(), DigestBytes));
    return out;
}

std::vector<std::uint8_t> pbkdf2HmacSha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t outputBytes)
{
    if (iterations == 0)
        throw std::invalid_argument("PBKDF2 needs at least one iteration");
    const HmacSha256 prf(password);
    std::vector<std::uint8_t> out;
    out.reserve(outputBytes);
    std::vector<std::uint8_t> first(salt.begin(), salt.end());
    first.resize(salt.size() + 4);
    std::array<std::uint8_t, DigestBytes> u{};
    std::array<std::uint8_t, DigestBytes> t{};
    for (std::uint32_t blockIndex = 1; out.size() < outputBytes; ++blockIndex) {
        first[salt.size()] = static_cast<std::uint8_t>(blockIndex >> 24);
        first[salt.size() + 1] = static_cast<std::uint8_t>(blockIndex >> 16);
        first[salt.size() + 2] = static_cast<std::uint8_t>(blockIndex >> 8);
        first[salt.size() + 3] = static_cast<std::uint8_t>(blockIndex);
        prf.mac(first, u);
        t = u;
        for (std::uint32_t i = 1; i < iterations; ++i) {
            prf.mac(u, u);
            for (std::size_t j = 0; j < DigestBytes; ++j)
                t[j] ^= u[j];
        }
        const std::size_t take = std::min(DigestBytes, outputBytes - out.size());
        out.insert(out.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    secureWipe(u.data(), u.size());
    secureWipe(t.data(), t.size());
    return out;
}

} // namespace cryvault
