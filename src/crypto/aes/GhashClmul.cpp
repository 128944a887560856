// GHASH on carry-less multiplication. Blocks are byte-reversed into
// registers; the 256-bit products of several blocks with the matching powers
// of H are summed unreduced and reduced once (the shift-and-reduce method of
// Gueron and Kounavis for the bit-reflected field).
// Laid out by hand: each unroll pragma stands on a line of its own above
// its loop, which the formatter would run into one line with it.
// clang-format off
#if defined(__x86_64__)

#include "Ghash.h"

#include "ClmulReduce.h"

#include <algorithm>

namespace cryvault::aes::clmul {
namespace {

CRYVAULT_CLMUL inline __m128i reverseBytes(__m128i v)
{
    return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

CRYVAULT_CLMUL inline __m128i loadReflected(const std::uint8_t* p)
{
    return reverseBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Adds a * b, unreduced, into lo, mid, hi.
CRYVAULT_CLMUL inline void multiplyAdd(__m128i a, __m128i b, __m128i& lo, __m128i& mid, __m128i& hi)
{
    lo = _mm_xor_si128(lo, _mm_clmulepi64_si128(a, b, 0x00));
    hi = _mm_xor_si128(hi, _mm_clmulepi64_si128(a, b, 0x11));
    mid = _mm_xor_si128(mid, _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x01), _mm_clmulepi64_si128(a, b, 0x10)));
}

CRYVAULT_CLMUL inline __m128i multiply(__m128i a, __m128i b)
{
    __m128i lo = _mm_setzero_si128(), mid = _mm_setzero_si128(), hi = _mm_setzero_si128();
    multiplyAdd(a, b, lo, mid, hi);
    return reduce(lo, mid, hi);
}

CRYVAULT_CLMUL inline __m128i power(const std::uint8_t powers[16][16], int n) // H^n
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(powers[n - 1]));
}

} // namespace

// count >= 4.
CRYVAULT_CLMUL void powers(const std::uint8_t h[16], std::uint8_t out[][16], int count)
{
    // H^1..H^4, then each power from the one four below it times H^4: four
    // independent chains, a quarter as long as one, for a cost paid per key.
    __m128i p[4];
    p[0] = loadReflected(h);
    p[1] = multiply(p[0], p[0]);
    p[2] = multiply(p[1], p[0]);
    p[3] = multiply(p[1], p[1]);
    const __m128i h4 = p[3];
    for (int n = 0; n < count; ++n) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out[n]), p[n % 4]);
        if (n >= 3 && n + 1 < count)
            p[(n + 1) % 4] = multiply(p[(n + 1) % 4], h4);
    }
}

// Each lane of p times the one power in every lane of h.
CRYVAULT_VCLMUL inline __m512i multiply4(__m512i p, __m512i h)
{
    return reduce4(_mm512_clmulepi64_epi128(p, h, 0x00),
                   _mm512_xor_si512(_mm512_clmulepi64_epi128(p, h, 0x01), _mm512_clmulepi64_epi128(p, h, 0x10)),
                   _mm512_clmulepi64_epi128(p, h, 0x11));
}

// Four powers a register: H^1..H^4 as above, H^5..H^8 from them times H^4,
// then the registers made so far times the highest power in them, which
// doubles what there is: the chain is five products long for 32 powers. The
// registers are named one by one: an array indexed in a loop went through
// the stack, cleared and copied with string instructions that cost as much
// as the products.
CRYVAULT_VCLMUL void powersWide(const std::uint8_t h[16], std::uint8_t out[][16], int count)
{
    const __m128i h1 = loadReflected(h);
    const __m128i h2 = multiply(h1, h1);
    const __m128i h3 = multiply(h2, h1), h4 = multiply(h2, h2);
    const __m512i p0 = _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(h1), h2, 1), h3, 2), h4, 3);
    const __m512i p1 = multiply4(p0, _mm512_broadcast_i32x4(h4));
    const __m512i h8 = _mm512_shuffle_i32x4(p1, p1, 0xFF);
    const __m512i p2 = multiply4(p0, h8), p3 = multiply4(p1, h8);
    const __m512i h16 = _mm512_shuffle_i32x4(p3, p3, 0xFF);
    const __m512i p[] = {p0, p1, p2, p3,
                         multiply4(p0, h16), multiply4(p1, h16), multiply4(p2, h16), multiply4(p3, h16)};
    const int registers = std::min(count, Ghash::PowerCount) / 4;
    _Pragma("GCC unroll 8")
    for (int i = 0; i < 8; ++i)
        if (i < registers)
            _mm512_storeu_si512(out[4 * i], p[i]);
}

CRYVAULT_CLMUL void update(std::uint8_t xBytes[16], const std::uint8_t pw[16][16], const std::uint8_t* data,
                           std::size_t blocks)
{
    __m128i x = loadReflected(xBytes);
    for (; blocks >= 4; blocks -= 4, data += 64) {
        __m128i lo = _mm_setzero_si128(), mid = _mm_setzero_si128(), hi = _mm_setzero_si128();
        multiplyAdd(_mm_xor_si128(x, loadReflected(data)), power(pw, 4), lo, mid, hi);
        multiplyAdd(loadReflected(data + 16), power(pw, 3), lo, mid, hi);
        multiplyAdd(loadReflected(data + 32), power(pw, 2), lo, mid, hi);
        multiplyAdd(loadReflected(data + 48), power(pw, 1), lo, mid, hi);
        x = reduce(lo, mid, hi);
    }
    for (; blocks > 0; --blocks, data += 16)
        x = multiply(_mm_xor_si128(x, loadReflected(data)), power(pw, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xBytes), reverseBytes(x));
}

CRYVAULT_VCLMUL void updateWide(std::uint8_t xBytes[16], const std::uint8_t pw[16][16], const std::uint8_t* data,
                                std::size_t blocks)
{
    if (blocks >= 16) {
        const __m512i reverse = _mm512_broadcast_i32x4(
            _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        // Register r, lane l multiplies block 4r + l by H^(16 - 4r - l).
        __m512i h[4];
        _Pragma("GCC unroll 4")
        for (int r = 0; r < 4; ++r)
            h[r] = _mm512_inserti32x4(
                _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(power(pw, 16 - 4 * r)),
                                                      power(pw, 15 - 4 * r), 1),
                                   power(pw, 14 - 4 * r), 2),
                power(pw, 13 - 4 * r), 3);
        __m128i x = loadReflected(xBytes);
        for (; blocks >= 16; blocks -= 16, data += 256) {
            __m512i lo = _mm512_setzero_si512(), mid = _mm512_setzero_si512(), hi = _mm512_setzero_si512();
            _Pragma("GCC unroll 4")
            for (int r = 0; r < 4; ++r) {
                __m512i d = _mm512_shuffle_epi8(_mm512_loadu_si512(data + 64 * r), reverse);
                if (r == 0)
                    d = _mm512_xor_si512(d, _mm512_zextsi128_si512(x));
                lo = _mm512_xor_si512(lo, _mm512_clmulepi64_epi128(d, h[r], 0x00));
                hi = _mm512_xor_si512(hi, _mm512_clmulepi64_epi128(d, h[r], 0x11));
                mid = _mm512_xor_si512(mid, _mm512_xor_si512(_mm512_clmulepi64_epi128(d, h[r], 0x01),
                                                             _mm512_clmulepi64_epi128(d, h[r], 0x10)));
            }
            x = reduce(fold(lo), fold(mid), fold(hi));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xBytes), reverseBytes(x));
    }
    update(xBytes, pw, data, blocks);
}

} // namespace cryvault::aes::clmul

#endif
