// AES with the AES-NI instructions, 128 bits at a time. The parallel modes
// keep eight blocks in flight to cover the latency of the round instruction.
// Laid out by hand: each unroll pragma stands on a line of its own above
// its loop, which the formatter would run into one line with it.
// clang-format off
#if defined(__x86_64__)

#include "AesModes.h"

#include <immintrin.h>

#define CRYVAULT_AESNI __attribute__((target("aes,sse4.1,ssse3")))

namespace cryvault::aes::aesni {
namespace {

constexpr std::size_t Lanes = 8;

struct RoundKeys {
    __m128i k[MaxRounds + 1];
    int rounds;
};

CRYVAULT_AESNI inline RoundKeys load(const std::uint8_t (*keys)[BlockSize], int rounds)
{
    RoundKeys rk;
    rk.rounds = rounds;
    for (int r = 0; r <= rounds; ++r)
        rk.k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys[r]));
    return rk;
}

CRYVAULT_AESNI inline __m128i encrypt1(const RoundKeys& rk, __m128i b)
{
    b = _mm_xor_si128(b, rk.k[0]);
    _Pragma("GCC unroll 14")
    for (int r = 1; r < rk.rounds; ++r)
        b = _mm_aesenc_si128(b, rk.k[r]);
    return _mm_aesenclast_si128(b, rk.k[rk.rounds]);
}

CRYVAULT_AESNI inline __m128i decrypt1(const RoundKeys& rk, __m128i b)
{
    b = _mm_xor_si128(b, rk.k[0]);
    _Pragma("GCC unroll 14")
    for (int r = 1; r < rk.rounds; ++r)
        b = _mm_aesdec_si128(b, rk.k[r]);
    return _mm_aesdeclast_si128(b, rk.k[rk.rounds]);
}

// Eight blocks through all rounds, in either direction.
template <bool Encrypt>
CRYVAULT_AESNI inline void crypt8(const RoundKeys& rk, __m128i b[Lanes])
{
    _Pragma("GCC unroll 16")
    for (std::size_t i = 0; i < Lanes; ++i)
        b[i] = _mm_xor_si128(b[i], rk.k[0]);
    _Pragma("GCC unroll 14")
    for (int r = 1; r < rk.rounds; ++r)
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Lanes; ++i)
            b[i] = Encrypt ? _mm_aesenc_si128(b[i], rk.k[r]) : _mm_aesdec_si128(b[i], rk.k[r]);
    _Pragma("GCC unroll 16")
    for (std::size_t i = 0; i < Lanes; ++i)
        b[i] = Encrypt ? _mm_aesenclast_si128(b[i], rk.k[rk.rounds]) : _mm_aesdeclast_si128(b[i], rk.k[rk.rounds]);
}

CRYVAULT_AESNI inline __m128i loadBlock(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

CRYVAULT_AESNI inline void storeBlock(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace

// AESENCLAST with a zero key is SubBytes after ShiftRows; with the word in
// every column ShiftRows moves nothing. Constant time, like the instruction.
CRYVAULT_AESNI std::uint32_t subWord(std::uint32_t word)
{
    const __m128i state = _mm_set1_epi32(static_cast<int>(word));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_aesenclast_si128(state, _mm_setzero_si128())));
}

CRYVAULT_AESNI void inverseKeys(KeySchedule& ks)
{
    storeBlock(ks.dec[0], loadBlock(ks.enc[ks.rounds]));
    storeBlock(ks.dec[ks.rounds], loadBlock(ks.enc[0]));
    for (int r = 1; r < ks.rounds; ++r)
        storeBlock(ks.dec[r], _mm_aesimc_si128(loadBlock(ks.enc[ks.rounds - r])));
}

template <bool Encrypt>
CRYVAULT_AESNI void ecb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    const RoundKeys rk = load(Encrypt ? ks.enc : ks.dec, ks.rounds);
    for (; blocks >= Lanes; blocks -= Lanes, in += Lanes * BlockSize, out += Lanes * BlockSize) {
        __m128i b[Lanes];
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Lanes; ++i)
            b[i] = loadBlock(in + i * BlockSize);
        crypt8<Encrypt>(rk, b);
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Lanes; ++i)
            storeBlock(out + i * BlockSize, b[i]);
    }
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize)
        storeBlock(out, Encrypt ? encrypt1(rk, loadBlock(in)) : decrypt1(rk, loadBlock(in)));
}

void ecbEncrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    ecb<true>(ks, in, out, blocks);
}

void ecbDecrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    ecb<false>(ks, in, out, blocks);
}

// The serial modes, with the round count fixed at compile time so that the
// whole chain of rounds is one straight run of instructions per block. The
// first round key is folded into the last one, so that the value carried
// from block to block is already "cipher block xor k0" and only one xor
// stands between two blocks' rounds.
template <int Rounds>
CRYVAULT_AESNI void cbcEncryptRounds(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in,
                                     std::uint8_t* out, std::size_t blocks)
{
    __m128i k[Rounds + 1];
    _Pragma("GCC unroll 15")
    for (int r = 0; r <= Rounds; ++r)
        k[r] = loadBlock(ks.enc[r]);
    const __m128i lastAndFirst = _mm_xor_si128(k[Rounds], k[0]);
    __m128i carried = _mm_xor_si128(loadBlock(chain), k[0]);
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize) {
        __m128i s = _mm_xor_si128(carried, loadBlock(in));
        _Pragma("GCC unroll 14")
        for (int r = 1; r < Rounds; ++r)
            s = _mm_aesenc_si128(s, k[r]);
        carried = _mm_aesenclast_si128(s, lastAndFirst);
        storeBlock(out, _mm_xor_si128(carried, k[0]));
    }
    storeBlock(chain, _mm_xor_si128(carried, k[0]));
}

template <int Rounds>
CRYVAULT_AESNI void ofbRounds(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks)
{
    __m128i k[Rounds + 1];
    _Pragma("GCC unroll 15")
    for (int r = 0; r <= Rounds; ++r)
        k[r] = loadBlock(ks.enc[r]);
    const __m128i lastAndFirst = _mm_xor_si128(k[Rounds], k[0]);
    __m128i carried = _mm_xor_si128(loadBlock(chain), k[0]); // keystream block xor k0
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize) {
        __m128i s = carried;
        _Pragma("GCC unroll 14")
        for (int r = 1; r < Rounds; ++r)
            s = _mm_aesenc_si128(s, k[r]);
        carried = _mm_aesenclast_si128(s, lastAndFirst);
        storeBlock(out, _mm_xor_si128(_mm_xor_si128(carried, k[0]), loadBlock(in)));
    }
    storeBlock(chain, _mm_xor_si128(carried, k[0]));
}

CRYVAULT_AESNI void cbcEncrypt(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks)
{
    switch (ks.rounds) {
    case 10: return cbcEncryptRounds<10>(ks, chain, in, out, blocks);
    case 12: return cbcEncryptRounds<12>(ks, chain, in, out, blocks);
    default: return cbcEncryptRounds<14>(ks, chain, in, out, blocks);
    }
}

CRYVAULT_AESNI void cbcDecrypt(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks)
{
    const RoundKeys rk = load(ks.dec, ks.rounds);
    __m128i previous = loadBlock(chain);
    for (; blocks >= Lanes; blocks -= Lanes, in += Lanes * BlockSize, out += Lanes * BlockSize) {
        __m128i c[Lanes], b[Lanes];
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Lanes; ++i)
            b[i] = c[i] = loadBlock(in + i * BlockSize);
        crypt8<false>(rk, b);
        storeBlock(out, _mm_xor_si128(b[0], previous));
        _Pragma("GCC unroll 16")
        for (std::size_t i = 1; i < Lanes; ++i)
            storeBlock(out + i * BlockSize, _mm_xor_si128(b[i], c[i - 1]));
        previous = c[Lanes - 1];
    }
    for (; blocks > 0; --blocks, in += BlockSize, out += BlockSize) {
        const __m128i c = loadBlock(in);
        storeBlock(out, _mm_xor_si128(decrypt1(rk, c), previous));
        previous = c;
    }
    storeBlock(chain, previous);
}

CRYVAULT_AESNI void ofbBlocks(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks)
{
    switch (ks.rounds) {
    case 10: return ofbRounds<10>(ks, chain, in, out, blocks);
    case 12: return ofbRounds<12>(ks, chain, in, out, blocks);
    default: return ofbRounds<14>(ks, chain, in, out, blocks);
    }
}

CRYVAULT_AESNI void ctrBlocks(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks, bool wide)
{
    const RoundKeys rk = load(ks.enc, ks.rounds);
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Whole batches first, the counter kept in a register and written back
    // once: stepping it in memory byte by byte and loading it again stalls
    // every batch on a store the load cannot take. They stop before a carry
    // would leave the low 64 bits; the loop below takes it.
    {
        __m128i base = _mm_shuffle_epi8(loadBlock(counter), reverse);
        auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(base));
        const __m128i batchStep = _mm_set_epi64x(0, static_cast<long long>(Lanes));
        std::size_t done = 0;
        while (blocks - done >= Lanes && (!wide || low <= ~std::uint64_t(0) - Lanes)) {
            __m128i b[Lanes];
            _Pragma("GCC unroll 16")
            for (std::size_t i = 0; i < Lanes; ++i) {
                const __m128i step = _mm_set_epi64x(0, static_cast<long long>(i));
                b[i] = _mm_shuffle_epi8(wide ? _mm_add_epi64(base, step) : _mm_add_epi32(base, step), reverse);
            }
            base = wide ? _mm_add_epi64(base, batchStep) : _mm_add_epi32(base, batchStep);
            low += Lanes;
            crypt8<true>(rk, b);
            _Pragma("GCC unroll 16")
            for (std::size_t i = 0; i < Lanes; ++i)
                storeBlock(out + i * BlockSize, _mm_xor_si128(b[i], loadBlock(in + i * BlockSize)));
            in += Lanes * BlockSize;
            out += Lanes * BlockSize;
            done += Lanes;
        }
        if (done > 0)
            incrementCounter(counter, done, wide);
        blocks -= done;
    }
    while (blocks > 0) {
        // The counter, byte-reversed, is a little-endian number whose low
        // 64 bits can be stepped with one addition while no carry leaves them
        // (128-bit counter) or with a 32-bit addition that wraps (GCM).
        __m128i base = _mm_shuffle_epi8(loadBlock(counter), reverse);
        const std::size_t n = blocks < Lanes ? blocks : Lanes;
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(base));
        const bool carryFree = !wide || low <= ~std::uint64_t(0) - n;
        __m128i b[Lanes] = {};
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < n; ++i) {
            if (carryFree) {
                const __m128i step = _mm_set_epi64x(0, static_cast<long long>(i));
                b[i] = _mm_shuffle_epi8(wide ? _mm_add_epi64(base, step) : _mm_add_epi32(base, step), reverse);
            } else {
                b[i] = loadBlock(counter);
                incrementCounter(counter, 1, true);
                continue;
            }
        }
        if (carryFree)
            incrementCounter(counter, n, wide);
        if (n == Lanes) {
            crypt8<true>(rk, b);
        } else {
            _Pragma("GCC unroll 16")
            for (std::size_t i = 0; i < n; ++i)
                b[i] = encrypt1(rk, b[i]);
        }
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < n; ++i)
            storeBlock(out + i * BlockSize, _mm_xor_si128(b[i], loadBlock(in + i * BlockSize)));
        in += n * BlockSize;
        out += n * BlockSize;
        blocks -= n;
    }
}

} // namespace cryvault::aes::aesni

#endif
