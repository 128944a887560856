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

constexpr std::uint64_t R = 0xE100000000000000ULL;

} // namespace

Ghash::Ghash(const std::uint8_t h[16], std::uint64_t expectedBytes)
{
    m_h = {load64(h), load64(h + 8)};
#if defined(__x86_64__)
    if (cpu::has(cpu::PCLMUL | cpu::SSSE3 | cpu::SSE41)) {
        m_path = cpu::has(cpu::VPCLMULQDQ | cpu::AVX512F | cpu::AVX512BW) ? Path::Wide : Path::Clmul;
        clmul::powers(h, m_powers);
        return;
    }
#endif
    if (expectedBytes < TableThreshold) {
        m_path = Path::Bitwise;
        return;
    }
    // basis[j] = x^j * H, where x^j is the block with only bit j set (bit 0
    // being the most significant bit of the first byte).
    m_path = Path::Table;
    U128 basis[128];
    U128 v = m_h;
    for (int j = 0; j < 128; ++j) {
        basis[j] = v;
        const std::uint64_t lsb = v.lo & 1;
        v.lo = (v.lo >> 1) | (v.hi << 63);
        v.hi = (v.hi >> 1) ^ (R & (0 - lsb));
    }
    m_table = std::make_unique<std::array<std::array<U128, 256>, 16>>();
    for (int pos = 0; pos < 16; ++pos) {
        for (int b = 0; b < 256; ++b) {
            U128 sum{0, 0};
            for (int k = 0; k < 8; ++k) {
                if (b & (1 << k)) {
                    const U128& e = basis[8 * pos + 7 - k];
                    sum.hi ^= e.hi;
                    sum.lo ^= e.lo;
                }
            }
            (*m_table)[static_cast<std::size_t>(pos)][static_cast<std::size_t>(b)] = sum;
        }
    }
    secureWipe(basis, sizeof basis);
}

Ghash::~Ghash()
{
    secureWipe(m_x, sizeof m_x);
    secureWipe(&m_h, sizeof m_h);
    secureWipe(m_powers, sizeof m_powers);
    if (m_table)
        secureWipe(m_table->data(), sizeof(*m_table));
}

const char* Ghash::provider() const
{
    switch (m_path) {
    case Path::Wide: return "vpclmulqdq";
    case Path::Clmul: return "pclmulqdq";
    case Path::Table: return "table";
    default: return "bitwise";
    }
}

void Ghash::multiplyPortable()
{
    const U128 x{load64(m_x), load64(m_x + 8)};
    U128 z{0, 0};
    if (m_path == Path::Table) {
        for (int pos = 0; pos < 16; ++pos) {
            const U128& e = (*m_table)[static_cast<std::size_t>(pos)][m_x[pos]];
            z.hi ^= e.hi;
            z.lo ^= e.lo;
        }
    } else {
        U128 v = m_h;
        for (int i = 0; i < 128; ++i) {
            const std::uint64_t bit = i < 64 ? (x.hi >> (63 - i)) & 1 : (x.lo >> (127 - i)) & 1;
            z.hi ^= v.hi & (0 - bit);
            z.lo ^= v.lo & (0 - bit);
            const std::uint64_t lsb = v.lo & 1;
            v.lo = (v.lo >> 1) | (v.hi << 63);
            v.hi = (v.hi >> 1) ^ (R & (0 - lsb));
        }
    }
    store64(m_x, z.hi);
    store64(m_x + 8, z.lo);
}

void Ghash::updateBlocks(const std::uint8_t* data, std::size_t blocks)
{
    switch (m_path) {
#if defined(__x86_64__)
    case Path::Wide: return clmul::updateWide(m_x, m_powers, data, blocks);
    case Path::Clmul: return clmul::update(m_x, m_powers, data, blocks);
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
