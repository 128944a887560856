// AES with VAES on 512-bit registers: four blocks per register, four
// registers (sixteen blocks) in flight for the parallel modes.
// Laid out by hand: each unroll pragma stands on a line of its own above
// its loop, which the formatter would run into one line with it.
// clang-format off
#if defined(__x86_64__)

#include "AesModes.h"

// GCC 12's AVX-512 headers start some intrinsics from an "undefined"
// register, which its own uninitialised-use analysis then reports.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__) // a GCC-only warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#include <type_traits>

#define CRYVAULT_VAES __attribute__((target("avx512f,avx512bw,vaes,aes,sse4.1,ssse3")))

namespace cryvault::aes::vaes {
namespace {

// Eight registers of four blocks: enough independent work to keep the AES
// units busy through the latency of each round.
constexpr std::size_t Regs = 8;
constexpr std::size_t BlocksPerReg = 4;
constexpr std::size_t Batch = Regs * BlocksPerReg;

template <int Rounds>
struct WideKeys {
    __m512i k[Rounds + 1];
};

template <int Rounds>
CRYVAULT_VAES inline WideKeys<Rounds> load(const std::uint8_t (*keys)[BlockSize])
{
    WideKeys<Rounds> rk;
    for (int r = 0; r <= Rounds; ++r)
        rk.k[r] = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys[r])));
    return rk;
}

// All registers' blocks through all rounds, in either direction.
template <int Rounds, bool Encrypt>
CRYVAULT_VAES inline void crypt(const WideKeys<Rounds>& rk, __m512i b[Regs])
{
    _Pragma("GCC unroll 16")
    for (std::size_t i = 0; i < Regs; ++i)
        b[i] = _mm512_xor_si512(b[i], rk.k[0]);
    _Pragma("GCC unroll 14")
    for (int r = 1; r < Rounds; ++r)
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Regs; ++i)
            b[i] = Encrypt ? _mm512_aesenc_epi128(b[i], rk.k[r]) : _mm512_aesdec_epi128(b[i], rk.k[r]);
    _Pragma("GCC unroll 16")
    for (std::size_t i = 0; i < Regs; ++i)
        b[i] = Encrypt ? _mm512_aesenclast_epi128(b[i], rk.k[Rounds]) : _mm512_aesdeclast_epi128(b[i], rk.k[Rounds]);
}

CRYVAULT_VAES inline __m512i load4(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
CRYVAULT_VAES inline void store4(std::uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

template <int Rounds, bool Encrypt>
CRYVAULT_VAES std::size_t ecb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    const auto rk = load<Rounds>(Encrypt ? ks.enc : ks.dec);
    std::size_t done = 0;
    for (; blocks - done >= Batch; done += Batch) {
        __m512i b[Regs];
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Regs; ++i)
            b[i] = load4(in + done * BlockSize + i * 64);
        crypt<Rounds, Encrypt>(rk, b);
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Regs; ++i)
            store4(out + done * BlockSize + i * 64, b[i]);
    }
    return done;
}

template <int Rounds>
CRYVAULT_VAES std::size_t cbcDec(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in,
                                 std::uint8_t* out, std::size_t blocks)
{
    const auto rk = load<Rounds>(ks.dec);
    // The previous cipher block sits in the top lane of `previous`.
    __m512i previous = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)));
    std::size_t done = 0;
    for (; blocks - done >= Batch; done += Batch) {
        __m512i c[Regs], b[Regs];
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Regs; ++i)
            b[i] = c[i] = load4(in + done * BlockSize + i * 64);
        crypt<Rounds, false>(rk, b);
        // Lanes shifted up by one block: [previous.top, c0, c1, c2], ...
        store4(out + done * BlockSize, _mm512_xor_si512(b[0], _mm512_alignr_epi64(c[0], previous, 6)));
        _Pragma("GCC unroll 16")
        for (std::size_t i = 1; i < Regs; ++i)
            store4(out + done * BlockSize + i * 64, _mm512_xor_si512(b[i], _mm512_alignr_epi64(c[i], c[i - 1], 6)));
        previous = c[Regs - 1];
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm512_extracti32x4_epi32(previous, 3));
    return done;
}

template <int Rounds>
CRYVAULT_VAES std::size_t ctr(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in,
                              std::uint8_t* out, std::size_t blocks, bool wide)
{
    const auto rk = load<Rounds>(ks.enc);
    const __m512i reverse = _mm512_broadcast_i32x4(
        _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m512i laneSteps = _mm512_set_epi64(0, 3, 0, 2, 0, 1, 0, 0);
    const __m512i regStep = _mm512_set_epi64(0, 4, 0, 4, 0, 4, 0, 4);
    const __m512i batchStep = _mm512_set_epi64(0, Batch, 0, Batch, 0, Batch, 0, Batch);
    // The counter stays in a register (byte-reversed, a little-endian
    // number) from batch to batch and goes back to memory once at the end:
    // stepping it in memory byte by byte and loading it again would stall
    // every batch on a store that cannot be forwarded to the load.
    const __m128i base = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counter)),
                                          _mm512_castsi512_si128(reverse));
    auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(base));
    __m512i next = _mm512_broadcast_i32x4(base);
    next = wide ? _mm512_add_epi64(next, laneSteps) : _mm512_add_epi32(next, laneSteps);
    std::size_t done = 0;
    while (blocks - done >= Batch) {
        // A carry out of the low half within this batch, or at its end, is
        // left to the narrow path, which steps the counter in memory.
        if (wide && low > ~std::uint64_t(0) - Batch)
            break;
        __m512i b[Regs];
        __m512i ctr = next;
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Regs; ++i) {
            b[i] = _mm512_shuffle_epi8(ctr, reverse);
            ctr = wide ? _mm512_add_epi64(ctr, regStep) : _mm512_add_epi32(ctr, regStep);
        }
        next = wide ? _mm512_add_epi64(next, batchStep) : _mm512_add_epi32(next, batchStep);
        low += Batch;
        crypt<Rounds, true>(rk, b);
        const std::uint8_t* src = in + done * BlockSize;
        std::uint8_t* dst = out + done * BlockSize;
        _Pragma("GCC unroll 16")
        for (std::size_t i = 0; i < Regs; ++i)
            store4(dst + i * 64, _mm512_xor_si512(b[i], load4(src + i * 64)));
        done += Batch;
    }
    if (done > 0)
        incrementCounter(counter, done, wide);
    return done;
}

// Calls the kernel compiled for the schedule's round count.
template <typename Kernel>
std::size_t byRounds(const KeySchedule& ks, Kernel kernel)
{
    switch (ks.rounds) {
    case 10: return kernel(std::integral_constant<int, 10>{});
    case 12: return kernel(std::integral_constant<int, 12>{});
    default: return kernel(std::integral_constant<int, 14>{});
    }
}

} // namespace

void ecbEncrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    const std::size_t done = byRounds(ks, [&](auto r) { return ecb<decltype(r)::value, true>(ks, in, out, blocks); });
    aesni::ecbEncrypt(ks, in + done * BlockSize, out + done * BlockSize, blocks - done);
}

void ecbDecrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    const std::size_t done = byRounds(ks, [&](auto r) { return ecb<decltype(r)::value, false>(ks, in, out, blocks); });
    aesni::ecbDecrypt(ks, in + done * BlockSize, out + done * BlockSize, blocks - done);
}

void cbcDecrypt(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks)
{
    const std::size_t done =
        byRounds(ks, [&](auto r) { return cbcDec<decltype(r)::value>(ks, chain, in, out, blocks); });
    aesni::cbcDecrypt(ks, chain, in + done * BlockSize, out + done * BlockSize, blocks - done);
}

void ctrBlocks(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in, std::uint8_t* out,
               std::size_t blocks, bool wide)
{
    const std::size_t done =
        byRounds(ks, [&](auto r) { return ctr<decltype(r)::value>(ks, counter, in, out, blocks, wide); });
    aesni::ctrBlocks(ks, counter, in + done * BlockSize, out + done * BlockSize, blocks - done, wide);
}

} // namespace cryvault::aes::vaes

#endif
