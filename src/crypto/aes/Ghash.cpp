#include "Ghash.h"

#include "crypto/CpuFeatures.h"
#include "crypto/SecureWipe.h"

#include <cstring>

namespace cryvault::aes {
namespace {

std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void store64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}

// Carry-less product of two 32-bit values with integer multiplications:
// each operand is cut into four sparse parts (every fourth bit), so that a
// column of any partial product sums at most eight ones and its carries
// stay in the three bits above it, which belong to other parts and are
// masked away. Integer multiplication takes the same time whatever its
// operands, unlike a table indexed by the running hash.
inline std::uint64_t clmul32(std::uint32_t x, std::uint32_t y)
{
    constexpr std::uint64_t m0 = 0x11111111, m1 = 0x22222222, m2 = 0x44444444, m3 = 0x88888888;
    const std::uint64_t x0 = x & m0, x1 = x & m1, x2 = x & m2, x3 = x & m3;
    const std::uint64_t y0 = y & m0, y1 = y & m1, y2 = y & m2, y3 = y & m3;
    const std::uint64_t z0 = (x0 * y0) ^ (x1 * y3) ^ (x2 * y2) ^ (x3 * y1);
    const std::uint64_t z1 = (x0 * y1) ^ (x1 * y0) ^ (x2 * y3) ^ (x3 * y2);
    const std::uint64_t z2 = (x0 * y2) ^ (x1 * y1) ^ (x2 * y0) ^ (x3 * y3);
    const std::uint64_t z3 = (x0 * y3) ^ (x1 * y2) ^ (x2 * y1) ^ (x3 * y0);
    return (z0 & 0x1111111111111111ULL) | (z1 & 0x2222222222222222ULL) | (z2 & 0x4444444444444444ULL)
        | (z3 & 0x8888888888888888ULL);
}

// 64 x 64 -> 128 bits, Karatsuba over 32-bit halves.
inline void clmul64(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo)
{
    const auto a0 = static_cast<std::uint32_t>(a), a1 = static_cast<std::uint32_t>(a >> 32);
    const auto b0 = static_cast<std::uint32_t>(b), b1 = static_cast<std::uint32_t>(b >> 32);
    const std::uint64_t l = clmul32(a0, b0), h = clmul32(a1, b1);
    const std::uint64_t m = clmul32(a0 ^ a1, b0 ^ b1) ^ l ^ h;
    hi = h ^ (m >> 32);
    lo = l ^ (m << 32);
}

} // namespace

Ghash::Path Ghash::pathNow()
{
#if defined(__x86_64__)
    if (cpu::has(cpu::PCLMUL | cpu::SSSE3 | cpu::SSE41))
        return cpu::has(cpu::VPCLMULQDQ | cpu::AVX512F | cpu::AVX512BW) ? Path::Wide : Path::Clmul;
#elif defined(__aarch64__)
    if (cpu::has(cpu::PMULL | cpu::NEON))
        return Path::Pmull;
#endif
    return Path::Portable;
}

bool Ghash::makePowers(const std::uint8_t h[16], std::uint8_t (*powers)[16])
{
    switch (pathNow()) {
#if defined(__x86_64__)
    case Path::Wide: clmul::powersWide(h, powers, PowerCount); return true;
    case Path::Clmul: clmul::powers(h, powers, PowerCount); return true;
#elif defined(__aarch64__)
    case Path::Pmull: pmull::powers(h, powers, pmull::PowerCount); return true;
#endif
    default: return false;
    }
}

Ghash::Ghash(const std::uint8_t h[16], std::uint64_t /*expectedBytes*/)
    : Ghash(h, nullptr)
{
}

Ghash::Ghash(const std::uint8_t h[16], const std::uint8_t (*keyPowers)[16])
    : m_path(pathNow()),
      m_h{load64(h), load64(h + 8)},
      m_keyPowers(keyPowers)
{
    // Features masked off after the key's powers were made, or none made.
    if (m_path != Path::Portable && !m_keyPowers) {
        m_madePowers = makePowers(h, m_ownPowers);
        if (m_madePowers)
            m_keyPowers = m_ownPowers;
        else
            m_path = Path::Portable;
    }
}

Ghash::~Ghash()
{
    secureWipe(m_x, sizeof m_x);
    secureWipe(&m_h, sizeof m_h);
    if (m_madePowers)
        secureWipe(m_ownPowers, sizeof m_ownPowers);
}

const char* Ghash::provider() const
{
    switch (m_path) {
    case Path::Wide: return "vpclmulqdq";
    case Path::Clmul: return "pclmulqdq";
    case Path::Pmull: return "pmull";
    default: return "ctmul";
    }
}

// X := X * H. Blocks hold the field's bits reflected (the first bit is the
// constant term), so the 255-bit integer product is shifted left by one and
// the upper 128 coefficients are folded back with x^128 = x^7 + x^2 + x + 1.
void Ghash::multiplyPortable()
{
    const std::uint64_t xh = load64(m_x), xl = load64(m_x + 8);
    std::uint64_t z3, z2, z1, z0, mh, ml;
    clmul64(xh, m_h.hi, z3, z2);
    clmul64(xl, m_h.lo, z1, z0);
    clmul64(xh ^ xl, m_h.hi ^ m_h.lo, mh, ml);
    mh ^= z3 ^ z1;
    ml ^= z2 ^ z0;
    z2 ^= mh;
    z1 ^= ml;

    z3 = (z3 << 1) | (z2 >> 63);
    z2 = (z2 << 1) | (z1 >> 63);
    z1 = (z1 << 1) | (z0 >> 63);
    z0 <<= 1;

    // The bits the shifts below push past the end stand for x^128..x^134
    // and go round once more.
    const std::uint64_t v1 = z1 ^ (z0 << 63) ^ (z0 << 62) ^ (z0 << 57), v0 = z0;
    z3 ^= v1 ^ (v1 >> 1) ^ (v1 >> 2) ^ (v1 >> 7);
    z2 ^= v0 ^ ((v0 >> 1) | (v1 << 63)) ^ ((v0 >> 2) | (v1 << 62)) ^ ((v0 >> 7) | (v1 << 57));
    store64(m_x, z3);
    store64(m_x + 8, z2);
}

void Ghash::updateBlocks(const std::uint8_t* data, std::size_t blocks)
{
    switch (m_path) {
#if defined(__x86_64__)
    case Path::Wide: return clmul::updateWide(m_x, m_keyPowers, data, blocks);
    case Path::Clmul: return clmul::update(m_x, m_keyPowers, data, blocks);
#elif defined(__aarch64__)
    case Path::Pmull: return pmull::update(m_x, m_keyPowers, data, blocks);
#endif
    default:
        for (std::size_t b = 0; b < blocks; ++b) {
            for (int i = 0; i < 16; ++i)
                m_x[i] ^= data[16 * b + static_cast<std::size_t>(i)];
            multiplyPortable();
        }
    }
}

void Ghash::update(const std::uint8_t* data, std::size_t bytes)
{
    updateBlocks(data, bytes / 16);
    if (const std::size_t tail = bytes % 16) {
        std::uint8_t last[16] = {};
        std::memcpy(last, data + bytes - tail, tail);
        updateBlocks(last, 1);
        secureWipe(last, sizeof last);
    }
}

void Ghash::finish(std::uint64_t aadBytes, std::uint64_t textBytes, std::uint8_t out[16])
{
    std::uint8_t lengths[16];
    store64(lengths, aadBytes * 8);
    store64(lengths + 8, textBytes * 8);
    updateBlocks(lengths, 1);
    std::memcpy(out, m_x, 16);
}

} // namespace cryvault::aes
