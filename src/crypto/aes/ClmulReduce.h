#pragma once
// The reduction of unreduced GHASH products, shared by the GHASH kernels and
// the GCM loop that hashes as it enciphers. Blocks sit byte-reversed in the
// registers, the field's bits reflected.
#if defined(__x86_64__)

// GCC 12's AVX-512 headers start some intrinsics from an "undefined"
// register, which its own uninitialised-use analysis then reports.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__) // a GCC-only warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define CRYVAULT_CLMUL __attribute__((target("pclmul,sse4.1,ssse3")))
#define CRYVAULT_VCLMUL __attribute__((target("vpclmulqdq,avx512f,avx512bw,pclmul,sse4.1,ssse3")))

namespace cryvault::aes::clmul {

// The 256-bit product lo + mid * x^64 + hi * x^128 reduced to 128 bits (the
// shift-and-reduce method of Gueron and Kounavis for the reflected field).
CRYVAULT_CLMUL inline __m128i reduce(__m128i lo, __m128i mid, __m128i hi)
{
    lo = _mm_xor_si128(lo, _mm_slli_si128(mid, 8));
    hi = _mm_xor_si128(hi, _mm_srli_si128(mid, 8));

    // Shift the 256-bit product left by one bit (the reflection).
    __m128i carryLo = _mm_srli_epi32(lo, 31);
    __m128i carryHi = _mm_srli_epi32(hi, 31);
    lo = _mm_slli_epi32(lo, 1);
    hi = _mm_slli_epi32(hi, 1);
    const __m128i crossing = _mm_srli_si128(carryLo, 12);
    carryHi = _mm_slli_si128(carryHi, 4);
    carryLo = _mm_slli_si128(carryLo, 4);
    lo = _mm_or_si128(lo, carryLo);
    hi = _mm_or_si128(_mm_or_si128(hi, carryHi), crossing);

    // Reduce modulo x^128 + x^7 + x^2 + x + 1.
    __m128i a = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi32(lo, 31), _mm_slli_epi32(lo, 30)), _mm_slli_epi32(lo, 25));
    const __m128i spill = _mm_srli_si128(a, 4);
    a = _mm_slli_si128(a, 12);
    lo = _mm_xor_si128(lo, a);
    __m128i b = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(lo, 1), _mm_srli_epi32(lo, 2)), _mm_srli_epi32(lo, 7));
    b = _mm_xor_si128(b, spill);
    lo = _mm_xor_si128(lo, b);
    return _mm_xor_si128(hi, lo);
}

// reduce() in each of four 128-bit lanes.
CRYVAULT_VCLMUL inline __m512i reduce4(__m512i lo, __m512i mid, __m512i hi)
{
    lo = _mm512_xor_si512(lo, _mm512_bslli_epi128(mid, 8));
    hi = _mm512_xor_si512(hi, _mm512_bsrli_epi128(mid, 8));

    __m512i carryLo = _mm512_srli_epi32(lo, 31);
    __m512i carryHi = _mm512_srli_epi32(hi, 31);
    lo = _mm512_slli_epi32(lo, 1);
    hi = _mm512_slli_epi32(hi, 1);
    const __m512i crossing = _mm512_bsrli_epi128(carryLo, 12);
    carryHi = _mm512_bslli_epi128(carryHi, 4);
    carryLo = _mm512_bslli_epi128(carryLo, 4);
    lo = _mm512_or_si512(lo, carryLo);
    hi = _mm512_or_si512(_mm512_or_si512(hi, carryHi), crossing);

    __m512i a = _mm512_xor_si512(_mm512_xor_si512(_mm512_slli_epi32(lo, 31), _mm512_slli_epi32(lo, 30)),
                                 _mm512_slli_epi32(lo, 25));
    const __m512i spill = _mm512_bsrli_epi128(a, 4);
    a = _mm512_bslli_epi128(a, 12);
    lo = _mm512_xor_si512(lo, a);
    __m512i b = _mm512_xor_si512(_mm512_xor_si512(_mm512_srli_epi32(lo, 1), _mm512_srli_epi32(lo, 2)),
                                 _mm512_srli_epi32(lo, 7));
    b = _mm512_xor_si512(b, spill);
    lo = _mm512_xor_si512(lo, b);
    return _mm512_xor_si512(hi, lo);
}

// The sum of the four 128-bit lanes.
CRYVAULT_VCLMUL inline __m128i fold(__m512i v)
{
    const __m256i half = _mm256_xor_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    return _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
}

} // namespace cryvault::aes::clmul

#endif
