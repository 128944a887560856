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

// One block: an initial key addition, rounds of table lookups, and a final
// round of S-box lookups. Shift1/Shift3 select ShiftRows or InvShiftRows.
template <const std::array<std::array<std::uint32_t, 256>, 4>& T, const std::array<std::uint8_t, 256>& S,
          int Shift1, int Shift3>
inline void crypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    std::uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
    std::uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
    auto column = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return T[0][a >> 24] ^ T[1][(b >> 16) & 0xFF] ^ T[2][(c >> 8) & 0xFF] ^ T[3][d & 0xFF] ^ k;
    };
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        std::uint32_t t0, t1, t2, t3;
        if constexpr (Shift1 == 1) {
            t0 = column(s0, s1, s2, s3, rk[0]);
            t1 = column(s1, s2, s3, s0, rk[1]);
            t2 = column(s2, s3, s0, s1, rk[2]);
            t3 = column(s3, s0, s1, s2, rk[3]);
        } else {
            t0 = column(s0, s3, s2, s1, rk[0]);
            t1 = column(s1, s0, s3, s2, rk[1]);
            t2 = column(s2, s1, s0, s3, rk[2]);
            t3 = column(s3, s2, s1, s0, rk[3]);
        }
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const std::uint32_t s[4] = {s0, s1, s2, s3};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t w = (std::uint32_t(S[byteOf(s[c], 0)]) << 24)
                              | (std::uint32_t(S[byteOf(s[(c + Shift1) % 4], 1)]) << 16)
                              | (std::uint32_t(S[byteOf(s[(c + 2) % 4], 2)]) << 8)
                              | std::uint32_t(S[byteOf(s[(c + Shift3) % 4], 3)]);
        store32(out + 4 * c, w ^ rk[c]);
    }
}

} // namespace

// ShiftRows takes row r from column c + r; InvShiftRows from column c - r.
void encryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
    crypt<Te, tables::Sbox, 1, 3>(ks.encWords, ks.rounds, in, out);
}

void decryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
    crypt<Td, tables::InverseSbox, 3, 1>(ks.decWords, ks.rounds, in, out);
}

} // namespace cryvault::aes::portable
