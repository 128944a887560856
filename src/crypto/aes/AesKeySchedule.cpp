#include "AesKeySchedule.h"

#include "AesTables.h"
#include "crypto/SecureWipe.h"

#include <cstring>

namespace cryvault::aes {
namespace {

// InvMixColumns of one 16-byte round key, for the equivalent inverse cipher.
void invMixColumns(std::uint8_t block[BlockSize])
{
    using tables::mul;
    for (int c = 0; c < 4; ++c) {
        std::uint8_t* col = block + 4 * c;
        const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = mul(a0, 14) ^ mul(a1, 11) ^ mul(a2, 13) ^ mul(a3, 9);
        col[1] = mul(a0, 9) ^ mul(a1, 14) ^ mul(a2, 11) ^ mul(a3, 13);
        col[2] = mul(a0, 13) ^ mul(a1, 9) ^ mul(a2, 14) ^ mul(a3, 11);
        col[3] = mul(a0, 11) ^ mul(a1, 13) ^ mul(a2, 9) ^ mul(a3, 14);
    }
}

} // namespace

KeySchedule::KeySchedule(const std::uint8_t* key, std::size_t keyBytes)
{
    const int nk = static_cast<int>(keyBytes / 4);
    rounds = nk + 6;
    const int totalWords = 4 * (rounds + 1);

    std::uint8_t* w = &enc[0][0]; // words of 4 bytes, consecutive
    std::memcpy(w, key, keyBytes);
    std::uint8_t rcon = 1;
    for (int i = nk; i < totalWords; ++i) {
        std::uint8_t t[4];
        std::memcpy(t, w + 4 * (i - 1), 4);
        if (i % nk == 0) {
            const std::uint8_t first = t[0];
            t[0] = static_cast<std::uint8_t>(tables::Sbox[t[1]] ^ rcon);
            t[1] = tables::Sbox[t[2]];
            t[2] = tables::Sbox[t[3]];
            t[3] = tables::Sbox[first];
            rcon = tables::xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            for (auto& b : t)
                b = tables::Sbox[b];
        }
        for (int k = 0; k < 4; ++k)
            w[4 * i + k] = static_cast<std::uint8_t>(w[4 * (i - nk) + k] ^ t[k]);
    }

    std::memcpy(dec[0], enc[rounds], BlockSize);
    std::memcpy(dec[rounds], enc[0], BlockSize);
    for (int r = 1; r < rounds; ++r) {
        std::memcpy(dec[r], enc[rounds - r], BlockSize);
        invMixColumns(dec[r]);
    }
    for (int i = 0; i < 4 * (rounds + 1); ++i) {
        const std::uint8_t* e = &enc[0][0] + 4 * i;
        const std::uint8_t* d = &dec[0][0] + 4 * i;
        encWords[i] = tables::word(e[0], e[1], e[2], e[3]);
        decWords[i] = tables::word(d[0], d[1], d[2], d[3]);
    }
}

KeySchedule::~KeySchedule()
{
    secureWipe(enc, sizeof enc);
    secureWipe(dec, sizeof dec);
    secureWipe(encWords, sizeof encWords);
    secureWipe(decWords, sizeof decWords);
}

} // namespace cryvault::aes
