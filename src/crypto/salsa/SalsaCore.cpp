/*
 * Produces a 20-round Salsa20 keystream from a sixteen-word input block and XORs it into data,
 * taking one 64-bit counter per 64-byte block from an array the caller supplies. setTauConstants,
 * setKey and setNonce fill the fixed words of the input block. block and both SIMD kernels take
 * that block as const and put each block's counter into words 8 and 9 of their own copies. crypt
 * picks, at run time, an AVX-512 kernel for sixteen blocks or an AVX2 kernel for eight, and
 * cryptPortable takes whatever they leave, including a final partial block.
 */
#include "SalsaCore.h"

#include "crypto/CpuFeatures.h"
#include "crypto/SecureWipe.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Defined only for x86-64 under GCC or Clang, so the SIMD kernels and the dispatch in crypt
// compile only there.
#define CRYVAULT_SALSA_SIMD 1
// GCC 12's rotate intrinsics start from an "undefined" register and warn about it.
#if !defined(__clang__) // a GCC-only warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace cryvault::salsa {
namespace {

// Byte-wise assembly gives the little-endian word on any host byte order and from any alignment.
std::uint32_t load32le(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void store32le(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16), p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The column and row quarter-rounds of one double round, as (a, b, c, d)
// word indices: b ^= (a + d) <<< 7, c ^= (b + a) <<< 9, d ^= (c + b) <<< 13,
// a ^= (d + c) <<< 18.
constexpr int QuarterRounds[8][4] = {
    {0, 4, 8, 12}, {5, 9, 13, 1}, {10, 14, 2, 6}, {15, 3, 7, 11},
    {0, 1, 2, 3},  {5, 6, 7, 4},  {10, 11, 8, 9}, {15, 12, 13, 14},
};

#if CRYVAULT_SALSA_SIMD
// The target attributes let single functions use AVX-512 or AVX2 without building the whole file
// for them; crypt reaches them only after cpu::has confirms the feature.
#define TARGET_AVX512 __attribute__((target("avx512f")))
#define TARGET_AVX2 __attribute__((target("avx2")))

// Sixteen blocks: register i holds word i of every block.
TARGET_AVX512 void crypt16(const InputBlock input, const std::uint64_t* counters, const std::uint8_t* in,
                           std::uint8_t* out)
{
    // v holds each input word broadcast to all sixteen lanes and stays untouched for the
    // feed-forward addition; only words 8 and 9 differ per lane.
    __m512i v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = _mm512_set1_epi32(static_cast<int>(input[i]));
    const __m512i c0 = _mm512_loadu_si512(counters), c1 = _mm512_loadu_si512(counters + 8);
    // c0 and c1 hold counters 0..7 and 8..15 as low/high 32-bit pairs; even indices across both
    // pick the low halves into word 8 and odd ones the high halves into word 9. Example: lane 3
    // takes index 6, the low half of counters[3].
    v[8] =
        _mm512_permutex2var_epi32(c0, _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0), c1);
    v[9] =
        _mm512_permutex2var_epi32(c0, _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1), c1);
    __m512i x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = v[i];
        // Fully unrolled, so that every word stays in a register of its own.
#pragma GCC unroll 10
    for (int round = 0; round < 10; ++round)
#pragma GCC unroll 8
        for (const auto& q : QuarterRounds) {
            // One quarter-round on sixteen blocks at once; the first four table rows are the
            // column round and the last four the row round, so ten iterations make twenty rounds.
            x[q[1]] = _mm512_xor_si512(x[q[1]], _mm512_rol_epi32(_mm512_add_epi32(x[q[0]], x[q[3]]), 7));
            x[q[2]] = _mm512_xor_si512(x[q[2]], _mm512_rol_epi32(_mm512_add_epi32(x[q[1]], x[q[0]]), 9));
            x[q[3]] = _mm512_xor_si512(x[q[3]], _mm512_rol_epi32(_mm512_add_epi32(x[q[2]], x[q[1]]), 13));
            x[q[0]] = _mm512_xor_si512(x[q[0]], _mm512_rol_epi32(_mm512_add_epi32(x[q[3]], x[q[2]]), 18));
        }
    // Feed-forward: adding the original words makes the rounds one-way.
    for (int i = 0; i < 16; ++i)
        x[i] = _mm512_add_epi32(x[i], v[i]);

    // Transpose: words 0-15 of block b end up in one register.
    __m512i t[16];
    // Within each 128-bit lane, which carries blocks 4l..4l+3, unpacklo pairs words i and i+1 of
    // the lane's first two blocks and unpackhi those of its last two.
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(x[i], x[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(x[i], x[i + 1]);
    }
    __m512i c[16]; // c[4g + s], lane l: words 4g..4g+3 of block 4l + s
    for (int g = 0; g < 4; ++g) {
        c[4 * g + 0] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
        c[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
        c[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
        c[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    for (int s = 0; s < 4; ++s) {
        // 0x44 takes lanes 0 and 1 of both sources and 0xEE lanes 2 and 3; the second shuffle's
        // 0x88 then keeps lanes 0 and 2 and 0xDD lanes 1 and 3.
        const __m512i d0 = _mm512_shuffle_i32x4(c[s], c[4 + s], 0x44), d1 = _mm512_shuffle_i32x4(c[s], c[4 + s], 0xEE);
        const __m512i e0 = _mm512_shuffle_i32x4(c[8 + s], c[12 + s], 0x44),
                      e1 = _mm512_shuffle_i32x4(c[8 + s], c[12 + s], 0xEE);
        // Each entry gathers the four 16-byte groups of block 4l + s in word order. Example: s =
        // 1, l = 2 gives words 0..15 of block 9.
        const __m512i blocks[4] = {_mm512_shuffle_i32x4(d0, e0, 0x88), _mm512_shuffle_i32x4(d0, e0, 0xDD),
                                   _mm512_shuffle_i32x4(d1, e1, 0x88), _mm512_shuffle_i32x4(d1, e1, 0xDD)};
        for (int l = 0; l < 4; ++l) {
            const int b = 4 * l + s;
            // Unaligned loads and stores, so neither buffer needs 64-byte alignment.
            _mm512_storeu_si512(out + 64 * b, _mm512_xor_si512(blocks[l], _mm512_loadu_si512(in + 64 * b)));
        }
    }
}

TARGET_AVX2 inline __m256i rotl256(__m256i v, int n)
{
    // AVX2 has no 32-bit rotate, so two shifts build it; the only counts passed here are 7, 9, 13
    // and 18.
    return _mm256_or_si256(_mm256_slli_epi32(v, n), _mm256_srli_epi32(v, 32 - n));
}

// Word 8 (half 0) or 9 (half 1) of the eight blocks' counters.
TARGET_AVX2 inline __m256i counterWords(const std::uint64_t* counters, int half)
{
    // Reorders four counters' dwords so the low 128 bits hold their low halves and the high 128
    // bits their high halves.
    const __m256i evens = _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0);
    const __m256i first =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(counters)), evens);
    const __m256i second =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(counters + 4)), evens);
    // 0x20 joins the low halves of counters 0..7 (word 8); 0x31 joins the high halves (word 9).
    return half == 0 ? _mm256_permute2x128_si256(first, second, 0x20) : _mm256_permute2x128_si256(first, second, 0x31);
}

// Eight blocks: register i holds word i of every block.
TARGET_AVX2 void crypt8(const InputBlock input, const std::uint64_t* counters, const std::uint8_t* in,
                        std::uint8_t* out)
{
    __m256i x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = i == 8 || i == 9 ? counterWords(counters, i - 8) : _mm256_set1_epi32(static_cast<int>(input[i]));
#pragma GCC unroll 10
    // Same quarter-round schedule as block and crypt16, with rotl256 in place of the native
    // rotate.
    for (int round = 0; round < 10; ++round)
#pragma GCC unroll 8
        for (const auto& q : QuarterRounds) {
            x[q[1]] = _mm256_xor_si256(x[q[1]], rotl256(_mm256_add_epi32(x[q[0]], x[q[3]]), 7));
            x[q[2]] = _mm256_xor_si256(x[q[2]], rotl256(_mm256_add_epi32(x[q[1]], x[q[0]]), 9));
            x[q[3]] = _mm256_xor_si256(x[q[3]], rotl256(_mm256_add_epi32(x[q[2]], x[q[1]]), 13));
            x[q[0]] = _mm256_xor_si256(x[q[0]], rotl256(_mm256_add_epi32(x[q[3]], x[q[2]]), 18));
        }
    // The input words again, not kept in registers through the rounds: AVX2
    // has sixteen, all taken by the state.
    for (int i = 0; i < 16; ++i)
        x[i] = _mm256_add_epi32(
            x[i], i == 8 || i == 9 ? counterWords(counters, i - 8) : _mm256_set1_epi32(static_cast<int>(input[i])));

    // Same transpose as crypt16 up to c, but with two 128-bit lanes: lane 0 holds blocks 0..3 and
    // lane 1 blocks 4..7.
    __m256i t[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm256_unpacklo_epi32(x[i], x[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(x[i], x[i + 1]);
    }
    __m256i c[16]; // c[4g + s], lane l: words 4g..4g+3 of block 4l + s
    for (int g = 0; g < 4; ++g) {
        c[4 * g + 0] = _mm256_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
        c[4 * g + 1] = _mm256_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
        c[4 * g + 2] = _mm256_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
        c[4 * g + 3] = _mm256_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    for (int s = 0; s < 4; ++s)
        for (int l = 0; l < 2; ++l) {
            // The lane selector must be a constant even in unoptimised builds.
            const int b = 4 * l + s;
            // 0x20 joins the low lanes and 0x31 the high lanes. Example: s = 2, l = 1 gives words
            // 0..7 of block 6 in first and words 8..15 in second.
            const __m256i first = l == 0 ? _mm256_permute2x128_si256(c[s], c[4 + s], 0x20)
                                         : _mm256_permute2x128_si256(c[s], c[4 + s], 0x31);
            const __m256i second = l == 0 ? _mm256_permute2x128_si256(c[8 + s], c[12 + s], 0x20)
                                          : _mm256_permute2x128_si256(c[8 + s], c[12 + s], 0x31);
            auto* o = reinterpret_cast<__m256i*>(out + 64 * b);
            const auto* i = reinterpret_cast<const __m256i*>(in + 64 * b);
            // A 64-byte block is written as two 32-byte stores, each XORed with the matching input
            // half.
            _mm256_storeu_si256(o, _mm256_xor_si256(first, _mm256_loadu_si256(i)));
            _mm256_storeu_si256(o + 1, _mm256_xor_si256(second, _mm256_loadu_si256(i + 1)));
        }
}
#endif

} // namespace

void setTauConstants(InputBlock input)
{
    // Fills input words 0, 5, 10 and 15 with the four little-endian words of this 16-byte
    // constant.
    const auto* tau = reinterpret_cast<const std::uint8_t*>("expand 16-byte k");
    input[0] = load32le(tau), input[5] = load32le(tau + 4);
    input[10] = load32le(tau + 8), input[15] = load32le(tau + 12);
}

void setKey(InputBlock input, std::span<const std::uint8_t> key)
{
    // A 32-byte key fills words 1..4 and 11..14 from its two halves; any other size reads its
    // first 16 bytes into both, so key must hold at least 16 bytes.
    const std::uint8_t* second = key.size() == 32 ? key.data() + 16 : key.data();
    for (int i = 0; i < 4; ++i) {
        input[1 + i] = load32le(key.data() + 4 * i);
        input[11 + i] = load32le(second + 4 * i);
    }
}

void setNonce(InputBlock input, std::span<const std::uint8_t, 8> nonce)
{
    // The 8-byte nonce takes words 6 and 7, low word first.
    input[6] = load32le(nonce.data());
    input[7] = load32le(nonce.data() + 4);
}

void block(const InputBlock input, std::uint64_t counter, std::uint8_t out[64])
{
    std::uint32_t x[16];
    std::memcpy(x, input, sizeof x);
    // The counter's low half goes in word 8 and its high half in word 9; every other word comes
    // from input.
    x[8] = static_cast<std::uint32_t>(counter);
    x[9] = static_cast<std::uint32_t>(counter >> 32);
    std::uint32_t w[16];
    std::memcpy(w, x, sizeof w);
    for (int round = 0; round < 10; ++round)
        for (const auto& q : QuarterRounds) {
            w[q[1]] ^= std::rotl(w[q[0]] + w[q[3]], 7);
            w[q[2]] ^= std::rotl(w[q[1]] + w[q[0]], 9);
            w[q[3]] ^= std::rotl(w[q[2]] + w[q[1]], 13);
            w[q[0]] ^= std::rotl(w[q[3]] + w[q[2]], 18);
        }
    // Feed-forward: each output word is the round result plus the matching starting word.
    for (int i = 0; i < 16; ++i)
        store32le(out + 4 * i, w[i] + x[i]);
    // Both working copies hold keystream-derived state, so they are wiped before returning.
    secureWipe(w, sizeof w);
    secureWipe(x, sizeof x);
}

void cryptPortable(const InputBlock input, const std::uint64_t* counters, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n)
{
    std::uint8_t keystream[64];
    // Each 64-byte chunk consumes the next counter. Example: n = 100 uses counters[0] for bytes
    // 0..63 and counters[1] for the last 36 bytes.
    for (std::size_t offset = 0; offset < n; offset += 64, ++counters) {
        block(input, *counters, keystream);
        // Only the last chunk can be short; its unused keystream bytes are discarded and then
        // wiped.
        const std::size_t length = n - offset < 64 ? n - offset : 64;
        for (std::size_t i = 0; i < length; ++i)
            out[offset + i] = in[offset + i] ^ keystream[i];
    }
    secureWipe(keystream, sizeof keystream);
}

void crypt(const InputBlock input, const std::uint64_t* counters, const std::uint8_t* in, std::uint8_t* out,
           std::size_t n)
{
#if CRYVAULT_SALSA_SIMD
    // Only whole 1024- or 512-byte chunks go to a kernel; in, out and counters advance together so
    // the remainder starts at the right block.
    if (cpu::has(cpu::AVX512F)) {
        for (; n >= 1024; n -= 1024, in += 1024, out += 1024, counters += 16)
            crypt16(input, counters, in, out);
    } else if (cpu::has(cpu::AVX2)) {
        for (; n >= 512; n -= 512, in += 512, out += 512, counters += 8)
            crypt8(input, counters, in, out);
    }
#endif
    // Example: n = 1100 with AVX-512 makes one crypt16 call for 1024 bytes and counters[0..15],
    // and 76 bytes come here with counters[16] and [17]; without either feature all bytes come
    // here.
    cryptPortable(input, counters, in, out, n);
}

} // namespace cryvault::salsa
