#include "AesKeySchedule.h"

#include "AesTables.h"
#include "crypto/SecureWipe.h"

#include <cstring>

namespace cryvault::aes {
namespace {

// InvMixColumns of one 16-byte round key, for the equivalent inverse cipher:
// a multiplication of each column by 4x^2 + 5 followed by MixColumns.
void invMixColumns(std::uint8_t block[BlockSize])
{
    using tables::xtime;
    for (int c = 0; c < 4; ++c) {
        std::uint8_t* a = block + 4 * c;
        const std::uint8_t u = xtime(xtime(static_cast<std::uint8_t>(a[0] ^ a[2])));
        const std::uint8_t v = xtime(xtime(static_cast<std::uint8_t>(a[1] ^ a[3])));
        a[0] ^= u;
        a[1] ^= v;
        a[2] ^= u;
        a[3] ^= v;
        const std::uint8_t all = a[0] ^ a[1] ^ a[2] ^ a[3];
        const std::uint8_t first = a[0];
        a[0] ^= all ^ xtime(static_cast<std::uint8_t>(a[0] ^ a[1]));
        a[1] ^= all ^ xtime(static_cast<std::uint8_t>(a[1] ^ a[2]));
        a[2] ^= all ^ xtime(static_cast<std::uint8_t>(a[2] ^ a[3]));
        a[3] ^= all ^ xtime(static_cast<std::uint8_t>(a[3] ^ first));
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
