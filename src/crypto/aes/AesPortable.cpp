// The portable AES: 32-bit table lookups per column (FIPS 197's round
// structure folded into four tables of 1 KiB each).
#include "AesModes.h"
#include "AesTables.h"

namespace cryvault::aes::portable {
namespace {

using tables::Td;
using tables::Te;

inline std::uint32_t load32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline void store32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint8_t byteOf(std::uint32_t w, int n) { return static_cast<std::uint8_t>(w >> (24 - 8 * n)); }

template <const std::array<std::array<std::uint32_t, 256>, 4>& T, const std::array<std::uint8_t, 256>& S,
          int Shift1, int Shift3>
void crypt(const std::uint8_t (*rk)[BlockSize], int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    std::uint32_t s[4], t[4];
    for (int c = 0; c < 4; ++c)
        s[c] = load32(in + 4 * c) ^ load32(rk[0] + 4 * c);
    for (int r = 1; r < rounds; ++r) {
        for (int c = 0; c < 4; ++c)
            t[c] = T[0][byteOf(s[c], 0)] ^ T[1][byteOf(s[(c + Shift1) % 4], 1)]
                 ^ T[2][byteOf(s[(c + 2) % 4], 2)] ^ T[3][byteOf(s[(c + Shift3) % 4], 3)]
                 ^ load32(rk[r] + 4 * c);
        for (int c = 0; c < 4; ++c)
            s[c] = t[c];
    }
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t w = (std::uint32_t(S[byteOf(s[c], 0)]) << 24)
                              | (std::uint32_t(S[byteOf(s[(c + Shift1) % 4], 1)]) << 16)
                              | (std::uint32_t(S[byteOf(s[(c + 2) % 4], 2)]) << 8)
                              | std::uint32_t(S[byteOf(s[(c + Shift3) % 4], 3)]);
        store32(out + 4 * c, w ^ load32(rk[rounds] + 4 * c));
    }
}

} // namespace

// ShiftRows takes row r from column c + r; InvShiftRows from column c - r.
void encryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
    crypt<Te, tables::Sbox, 1, 3>(ks.enc, ks.rounds, in, out);
}

void decryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
    crypt<Td, tables::InverseSbox, 3, 1>(ks.dec, ks.rounds, in, out);
}

} // namespace cryvault::aes::portable
