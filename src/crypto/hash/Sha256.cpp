/*
 * Computes SHA-256, or SHA-224 when built with 224, through one code path. The two differ only in
 * the starting state loaded by reset and in how many bytes final writes. Input passes through the
 * 64-byte block buffer, which calls compress for each block it releases, and compress updates the
 * eight-word state. final pads, writes the digest big-endian and resets, so the object can be
 * reused for the next message.
 */
#include "Sha256.h"

#include "crypto/SecureWipe.h"

#include <algorithm>
#include <bit>

namespace cryvault {
namespace {

constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

std::uint32_t loadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

// Any value other than 224 selects SHA-256; Sha256(384), for example, still gives a 32-byte
// digest.
Sha256::Sha256(int bits)
    : m_bits(bits == 224 ? 224 : 256)
{
    reset();
}

Sha256::~Sha256()
{
    secureWipe(m_state.data(), sizeof m_state);
}

void Sha256::reset()
{
    if (m_bits == 224)
        m_state = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
    else
        m_state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    m_blocks.clear();
}

void Sha256::compress(const std::uint8_t* block)
{
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = loadBigEndian32(block + 4 * t);
    // Each new schedule word mixes four earlier ones through two rotate-and-shift functions, which
    // extends the 16 loaded words to 64.
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    std::uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    // Each round's t1 uses e, f, g, h, the round constant and the schedule word, while t2 uses a,
    // b, c. The eight variables then shift down by one place, with t1 also added into e.
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + K[t] + w[t];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The feed-forward adds this block's result onto the previous state, modulo 2^32.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
    // The schedule is derived from the message, so it is wiped before returning.
    secureWipe(w, sizeof w);
}

void Sha256::update(std::span<const std::uint8_t> data)
{
    m_blocks.absorb(data, [this](const std::uint8_t* block) { compress(block); });
}

void Sha256::final(std::span<std::uint8_t> digest)
{
    m_blocks.pad([this](const std::uint8_t* block) { compress(block); });
    // Byte i comes from word i/4, most significant byte first. For example, i = 5 reads word 1
    // shifted right by 16. For SHA-224 the loop stops after 28 bytes, so word 7 is never written.
    for (std::size_t i = 0; i < outputLength() && i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(m_state[i / 4] >> (24 - 8 * (i % 4)));
    reset();
}

} // namespace cryvault
