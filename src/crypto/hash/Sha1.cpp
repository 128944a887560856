/*
 * Computes SHA-1 digests: input passes through the 64-byte block buffer, which calls compress for
 * each block it releases, and compress folds that block into the five-word chaining state. final
 * pads through the same buffer, writes the state out big-endian and then resets, so one object can
 * hash one message after another.
 */
#include "Sha1.h"

#include "crypto/SecureWipe.h"

#include <algorithm>
#include <bit>

namespace cryvault {
namespace {
std::uint32_t loadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
} // namespace

Sha1::~Sha1()
{
    secureWipe(m_state.data(), sizeof m_state);
}

void Sha1::reset()
{
    m_state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    m_blocks.clear();
}

void Sha1::compress(const std::uint8_t* block)
{
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = loadBigEndian32(block + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    // The round function and the constant change every 20 rounds; rounds 20–39 and 60–79 share the
    // parity function and differ only in k.
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    // Adding the working variables back onto the old state, modulo 2^32, chains this block onto
    // all earlier ones.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    // The schedule holds words taken from the message, so it is wiped before the frame is left.
    secureWipe(w, sizeof w);
}

void Sha1::update(std::span<const std::uint8_t> data)
{
    m_blocks.absorb(data, [this](const std::uint8_t* block) { compress(block); });
}

void Sha1::final(std::span<std::uint8_t> digest)
{
    m_blocks.pad([this](const std::uint8_t* block) { compress(block); });
    for (std::size_t i = 0; i < 5 && 4 * i < digest.size(); ++i)
        for (std::size_t j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(m_state[i] >> (24 - 8 * j));
    reset();
}

} // namespace cryvault
