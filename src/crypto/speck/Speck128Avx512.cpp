// SPECK128 on AVX-512: eight blocks per register pair (x words in one, y
// words in the other), four pairs at a time so the rotations and additions of
// independent blocks overlap. Only the modes whose blocks are independent
// (ECB both ways, CBC decryption) can use it.
#include "SpeckCipher.h"

#include "crypto/CpuFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CRYVAULT_SPECK_AVX512 1
// GCC 12's rotate intrinsics start from an "undefined" register and warn about it.
#if !defined(__clang__) // a GCC-only warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace cryvault::speck128 {

#if CRYVAULT_SPECK_AVX512
namespace {

constexpr std::size_t Batch = 32; // blocks
constexpr int Groups = 4;         // register pairs of eight blocks

#define TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))

// Reverses the bytes of each 64-bit lane: the words are big-endian.
TARGET_AVX512 inline __m512i byteSwap(__m512i v)
{
    const __m512i order =
        _mm512_set_epi64(0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607,
                         0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607);
    return _mm512_shuffle_epi8(v, order);
}

// 128 bytes (eight blocks) into their x and y words.
TARGET_AVX512 inline void split(__m512i a, __m512i b, __m512i& x, __m512i& y)
{
    a = byteSwap(a), b = byteSwap(b);
    x = _mm512_permutex2var_epi64(a, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), b);
    y = _mm512_permutex2var_epi64(a, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), b);
}

TARGET_AVX512 inline void join(__m512i x, __m512i y, __m512i& a, __m512i& b)
{
    a = byteSwap(_mm512_permutex2var_epi64(x, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), y));
    b = byteSwap(_mm512_permutex2var_epi64(x, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), y));
}

// Rotations by whole bytes as byte shuffles: they run beside the bit
// rotations instead of competing with them.
TARGET_AVX512 inline __m512i rotateRight8(__m512i v)
{
    const __m512i order =
        _mm512_set_epi64(0x080F0E0D0C0B0A09, 0x0007060504030201, 0x080F0E0D0C0B0A09, 0x0007060504030201,
                         0x080F0E0D0C0B0A09, 0x0007060504030201, 0x080F0E0D0C0B0A09, 0x0007060504030201);
    return _mm512_shuffle_epi8(v, order);
}

TARGET_AVX512 inline __m512i rotateLeft8(__m512i v)
{
    const __m512i order =
        _mm512_set_epi64(0x0E0D0C0B0A09080F, 0x0605040302010007, 0x0E0D0C0B0A09080F, 0x0605040302010007,
                         0x0E0D0C0B0A09080F, 0x0605040302010007, 0x0E0D0C0B0A09080F, 0x0605040302010007);
    return _mm512_shuffle_epi8(v, order);
}

TARGET_AVX512 inline void encryptRounds(const std::uint64_t* keys, int rounds, __m512i* x, __m512i* y)
{
    for (int r = 0; r < rounds; ++r) {
        const __m512i k = _mm512_set1_epi64(static_cast<long long>(keys[r]));
        for (int g = 0; g < Groups; ++g) {
            x[g] = _mm512_xor_si512(_mm512_add_epi64(rotateRight8(x[g]), y[g]), k);
            y[g] = _mm512_xor_si512(_mm512_rol_epi64(y[g], 3), x[g]);
        }
    }
}

TARGET_AVX512 inline void decryptRounds(const std::uint64_t* keys, int rounds, __m512i* x, __m512i* y)
{
    for (int r = rounds - 1; r >= 0; --r) {
        const __m512i k = _mm512_set1_epi64(static_cast<long long>(keys[r]));
        for (int g = 0; g < Groups; ++g) {
            y[g] = _mm512_ror_epi64(_mm512_xor_si512(y[g], x[g]), 3);
            x[g] = rotateLeft8(_mm512_sub_epi64(_mm512_xor_si512(x[g], k), y[g]));
        }
    }
}

template<bool Encrypt>
TARGET_AVX512 std::size_t ecb(const std::uint64_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                              std::size_t blocks)
{
    const std::size_t whole = blocks / Batch * Batch;
    for (std::size_t done = 0; done < whole; done += Batch, in += 16 * Batch, out += 16 * Batch) {
        __m512i x[Groups], y[Groups];
        for (int g = 0; g < Groups; ++g)
            split(_mm512_loadu_si512(in + 128 * g), _mm512_loadu_si512(in + 128 * g + 64), x[g], y[g]);
        if constexpr (Encrypt)
            encryptRounds(keys, rounds, x, y);
        else
            decryptRounds(keys, rounds, x, y);
        for (int g = 0; g < Groups; ++g) {
            __m512i a, b;
            join(x[g], y[g], a, b);
            _mm512_storeu_si512(out + 128 * g, a);
            _mm512_storeu_si512(out + 128 * g + 64, b);
        }
    }
    return whole;
}

TARGET_AVX512 std::size_t cbcDecrypt(const std::uint64_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                                     std::size_t blocks, std::uint8_t* chain)
{
    const std::size_t whole = blocks / Batch * Batch;
    if (whole == 0)
        return 0;
    // The cipher block before the current vector sits in the top 128 bits.
    __m512i previous = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)));
    for (std::size_t done = 0; done < whole; done += Batch, in += 16 * Batch, out += 16 * Batch) {
        // Everything is loaded before anything is stored, so in == out works.
        __m512i cipher[2 * Groups];
        for (int v = 0; v < 2 * Groups; ++v)
            cipher[v] = _mm512_loadu_si512(in + 64 * v);
        __m512i x[Groups], y[Groups];
        for (int g = 0; g < Groups; ++g)
            split(cipher[2 * g], cipher[2 * g + 1], x[g], y[g]);
        decryptRounds(keys, rounds, x, y);
        for (int g = 0; g < Groups; ++g) {
            __m512i a, b;
            join(x[g], y[g], a, b);
            const __m512i before = _mm512_alignr_epi64(cipher[2 * g], previous, 6);
            const __m512i between = _mm512_alignr_epi64(cipher[2 * g + 1], cipher[2 * g], 6);
            _mm512_storeu_si512(out + 128 * g, _mm512_xor_si512(a, before));
            _mm512_storeu_si512(out + 128 * g + 64, _mm512_xor_si512(b, between));
            previous = cipher[2 * g + 1];
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm512_extracti32x4_epi32(previous, 3));
    return whole;
}

} // namespace

bool available()
{
    return cpu::has(cpu::AVX512F | cpu::AVX512BW);
}

std::size_t encryptEcb(const std::uint64_t* roundKeys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks)
{
    return available() ? ecb<true>(roundKeys, rounds, in, out, blocks) : 0;
}

std::size_t decryptEcb(const std::uint64_t* roundKeys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks)
{
    return available() ? ecb<false>(roundKeys, rounds, in, out, blocks) : 0;
}

std::size_t decryptCbc(const std::uint64_t* roundKeys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks, std::uint8_t* chain)
{
    return available() ? cbcDecrypt(roundKeys, rounds, in, out, blocks, chain) : 0;
}

#else

bool available()
{
    return false;
}
std::size_t encryptEcb(const std::uint64_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t)
{
    return 0;
}
std::size_t decryptEcb(const std::uint64_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t)
{
    return 0;
}
std::size_t decryptCbc(const std::uint64_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t, std::uint8_t*)
{
    return 0;
}

#endif

} // namespace cryvault::speck128
