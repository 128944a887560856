// AES with the ARMv8 Cryptography Extension, 128 bits at a time. AESE is
// AddRoundKey, ShiftRows and SubBytes, AESMC MixColumns; the pair fuses on
// most cores. The parallel modes keep eight blocks in flight to cover the
// instructions' latency; eight blocks and fifteen round keys fit in the 32
// vector registers.
// Laid out by hand: each unroll pragma stands on a line of its own above
// its loop, which the formatter would run into one line with it.
// clang-format off
#if defined(__aarch64__)

#include "AesModes.h"

#include <arm_neon.h>

#define CRYVAULT_ARMV8_AES __attribute__((target("+crypto")))

namespace cryvault::aes::armv8 {
namespace {

constexpr std::size_t Lanes = 8;

struct RoundKeys {
    uint8x16_t k[MaxRounds + 1];
    int rounds;
};

CRYVAULT_ARMV8_AES inline RoundKeys load(const std::uint8_t (*keys)[BlockSize], int rounds)
{
    RoundKeys rk;
    rk.rounds = rounds;
    for (int r = 0; r <= rounds; ++r)
        rk.k[r] = vld1q_u8(keys[r]);
    return rk;
}

CRYVAULT_ARMV8_AES inline uint8x16_t encrypt1(const RoundKeys& rk, uint8x16_t b)
{
    _Pragma("GCC unroll 14")
    for (int r = 0; r < rk.rounds - 1; ++r)
        b = vaesmcq_u8(vaeseq_u8(b, rk.k[r]));
    return veorq_u8(vaeseq_u8(b, rk.k[rk.rounds - 1]), rk.k[rk.rounds]);
}

// With the keys of the equivalent inverse cipher, as AES-NI takes them:
// AESD is AddRoundKey, InvShiftRows and InvSubBytes, AESIMC InvMixColumns.
CRYVAULT_ARMV8_AES inline uint8x16_t decrypt1(const RoundKeys& rk, uint8x16_t b)
{
    _Pragma("GCC unroll 14")
    for (int r = 0; r < rk.rounds - 1; ++r)
        b = vaesimcq_u8(vaesdq_u8(b, rk.k[r]));
    return veorq_u8(vaesdq_u8(b, rk.k[rk.rounds - 1]), rk.k[rk.rounds]);
}

// Eight blocks through all rounds, round by round, in either direction.
template <bool Encrypt>
CRYVAULT_ARMV8_AES inline void crypt8(const RoundKeys& rk, uint8x16_t b[Lanes])
{
    _Pragma("GCC unroll 14")
    for (int r = 0; r < rk.rounds - 1; ++r)
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Lanes; ++i)
            b[i] = Encrypt ? vaesmcq_u8(vaeseq_u8(b[i], rk.k[r])) : vaesimcq_u8(vaesdq_u8(b[i], rk.k[r]));
    _Pragma("GCC unroll 8")
    for (std::size_t i = 0; i < Lanes; ++i)
        b[i] = veorq_u8(Encrypt ? vaeseq_u8(b[i], rk.k[rk.rounds - 1]) : vaesdq_u8(b[i], rk.k[rk.rounds - 1]),
                        rk.k[rk.rounds]);
}

inline std::uint64_t load64be(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline void store64be(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}

// The counter block of two big-endian halves.
CRYVAULT_ARMV8_AES inline uint8x16_t counterBlock(std::uint64_t hi, std::uint64_t lo)
{
    return vrev64q_u8(vreinterpretq_u8_u64(vcombine_u64(vcreate_u64(hi), vcreate_u64(lo))));
}

} // namespace

// AESE with a zero key is ShiftRows then SubBytes; with the word in every
// column ShiftRows moves nothing. Constant time, like the instruction.
CRYVAULT_ARMV8_AES std::uint32_t subWord(std::uint32_t word)
{
    const uint8x16_t state = vreinterpretq_u8_u32(vdupq_n_u32(word));
    return vgetq_lane_u32(vreinterpretq_u32_u8(vaeseq_u8(state, vdupq_n_u8(0))), 0);
}

CRYVAULT_ARMV8_AES void inverseKeys(KeySchedule& ks)
{
    vst1q_u8(ks.dec[0], vld1q_u8(ks.enc[ks.rounds]));
    vst1q_u8(ks.dec[ks.rounds], vld1q_u8(ks.enc[0]));
    for (int r = 1; r < ks.rounds; ++r)
        vst1q_u8(ks.dec[r], vaesimcq_u8(vld1q_u8(ks.enc[ks.rounds - r])));
}

template <bool Encrypt>
CRYVAULT_ARMV8_AES void ecb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    const RoundKeys rk = load(Encrypt ? ks.enc : ks.dec, ks.rounds);
    for (; blocks >= Lanes; blocks -= Lanes, in += Lanes * BlockSize, out += Lanes * BlockSize) {
        uint8x16_t b[Lanes];
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Lanes; ++i)
            b[i] = vld1q_u8(in + i * BlockSize);
        crypt8<Encrypt>(rk, b);
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Lanes; ++i)
            vst1q_u8(out + i * BlockSize, b[i]);
    }
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize)
        vst1q_u8(out, Encrypt ? encrypt1(rk, vld1q_u8(in)) : decrypt1(rk, vld1q_u8(in)));
}

void ecbEncrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    ecb<true>(ks, in, out, blocks);
}

void ecbDecrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    ecb<false>(ks, in, out, blocks);
}

// The serial modes: each block needs the one before, so one at a time, the
// round keys held in registers across the whole run.
CRYVAULT_ARMV8_AES void cbcEncrypt(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in,
                                   std::uint8_t* out, std::size_t blocks)
{
    const RoundKeys rk = load(ks.enc, ks.rounds);
    uint8x16_t c = vld1q_u8(chain);
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize) {
        c = encrypt1(rk, veorq_u8(c, vld1q_u8(in)));
        vst1q_u8(out, c);
    }
    vst1q_u8(chain, c);
}

CRYVAULT_ARMV8_AES void ofbBlocks(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in,
                                  std::uint8_t* out, std::size_t blocks)
{
    const RoundKeys rk = load(ks.enc, ks.rounds);
    uint8x16_t keystream = vld1q_u8(chain);
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize) {
        keystream = encrypt1(rk, keystream);
        vst1q_u8(out, veorq_u8(keystream, vld1q_u8(in)));
    }
    vst1q_u8(chain, keystream);
}

CRYVAULT_ARMV8_AES void cbcDecrypt(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in,
                                   std::uint8_t* out, std::size_t blocks)
{
    const RoundKeys rk = load(ks.dec, ks.rounds);
    uint8x16_t previous = vld1q_u8(chain);
    for (; blocks >= Lanes; blocks -= Lanes, in += Lanes * BlockSize, out += Lanes * BlockSize) {
        uint8x16_t c[Lanes], b[Lanes];
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Lanes; ++i)
            b[i] = c[i] = vld1q_u8(in + i * BlockSize);
        crypt8<false>(rk, b);
        vst1q_u8(out, veorq_u8(b[0], previous));
        _Pragma("GCC unroll 8")
        for (std::size_t i = 1; i < Lanes; ++i)
            vst1q_u8(out + i * BlockSize, veorq_u8(b[i], c[i - 1]));
        previous = c[Lanes - 1];
    }
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize) {
        const uint8x16_t c = vld1q_u8(in);
        vst1q_u8(out, veorq_u8(decrypt1(rk, c), previous));
        previous = c;
    }
    vst1q_u8(chain, previous);
}

// The counter (public) is stepped in two 64-bit halves: all 128 bits carry,
// or (GCM) the last 32 wrap on their own.
CRYVAULT_ARMV8_AES void ctrBlocks(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in,
                                  std::uint8_t* out, std::size_t blocks, bool wide)
{
    const RoundKeys rk = load(ks.enc, ks.rounds);
    std::uint64_t hi = load64be(counter), lo = load64be(counter + 8);
    auto step = [&](std::uint64_t by, std::uint64_t& h, std::uint64_t& l) {
        if (wide) {
            l = lo + by;
            h = hi + (l < lo ? 1 : 0);
        } else {
            h = hi;
            l = (lo & 0xFFFFFFFF00000000ULL) | static_cast<std::uint32_t>(lo + by);
        }
    };
    while (blocks > 0) {
        const std::size_t n = blocks < Lanes ? blocks : Lanes;
        uint8x16_t b[Lanes];
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t h = 0, l = 0;
            step(i, h, l);
            b[i] = counterBlock(h, l);
        }
        std::uint64_t nextHi = 0, nextLo = 0;
        step(n, nextHi, nextLo);
        hi = nextHi, lo = nextLo;
        if (n == Lanes) {
            crypt8<true>(rk, b);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                b[i] = encrypt1(rk, b[i]);
        }
        for (std::size_t i = 0; i < n; ++i)
            vst1q_u8(out + i * BlockSize, veorq_u8(b[i], vld1q_u8(in + i * BlockSize)));
        in += n * BlockSize;
        out += n * BlockSize;
        blocks -= n;
    }
    store64be(counter, hi);
    store64be(counter + 8, lo);
}

} // namespace cryvault::aes::armv8

#endif
