// GHASH on ARMv8's 64-bit polynomial multiply (PMULL, PMULL2). Blocks are
// byte-reversed into registers, as on x86; the 256-bit products of eight
// blocks with the matching powers of H are summed unreduced and reduced once
// (the shift-and-reduce method of Gueron and Kounavis for the bit-reflected
// field), so that eight multiplications share one reduction.
// Laid out by hand: each unroll pragma stands on a line of its own above
// its loop, which the formatter would run into one line with it.
// clang-format off
#if defined(__aarch64__)

#include "Ghash.h"

#include <arm_neon.h>

#define CRYVAULT_PMULL __attribute__((target("+crypto")))

namespace cryvault::aes::pmull {
namespace {

constexpr std::size_t Aggregated = 8;

CRYVAULT_PMULL inline uint8x16_t reverseBytes(uint8x16_t v)
{
    const uint8x16_t halves = vrev64q_u8(v);
    return vextq_u8(halves, halves, 8);
}

CRYVAULT_PMULL inline uint8x16_t loadReflected(const std::uint8_t* p) { return reverseBytes(vld1q_u8(p)); }

// Byte shifts of the whole register toward the high end (up) and the low end
// (down), with zeros shifted in.
template <int Bytes>
CRYVAULT_PMULL inline uint32x4_t shiftUp(uint32x4_t v)
{
    return vreinterpretq_u32_u8(vextq_u8(vdupq_n_u8(0), vreinterpretq_u8_u32(v), 16 - Bytes));
}

template <int Bytes>
CRYVAULT_PMULL inline uint32x4_t shiftDown(uint32x4_t v)
{
    return vreinterpretq_u32_u8(vextq_u8(vreinterpretq_u8_u32(v), vdupq_n_u8(0), Bytes));
}

CRYVAULT_PMULL inline uint32x4_t asU32(poly128_t p) { return vreinterpretq_u32_p128(p); }

struct Product {
    uint32x4_t lo, mid, hi;
};

// Adds a * b, unreduced, into the sum.
CRYVAULT_PMULL inline void multiplyAdd(uint8x16_t a, uint8x16_t b, Product& sum)
{
    const poly64x2_t pa = vreinterpretq_p64_u8(a), pb = vreinterpretq_p64_u8(b);
    const poly64x2_t swapped = vreinterpretq_p64_u8(vextq_u8(b, b, 8));
    sum.lo = veorq_u32(sum.lo, asU32(vmull_p64(vgetq_lane_p64(pa, 0), vgetq_lane_p64(pb, 0))));
    sum.hi = veorq_u32(sum.hi, asU32(vmull_high_p64(pa, pb)));
    sum.mid = veorq_u32(sum.mid, veorq_u32(asU32(vmull_p64(vgetq_lane_p64(pa, 0), vgetq_lane_p64(swapped, 0))),
                                           asU32(vmull_high_p64(pa, swapped))));
}

// The 256-bit product lo + mid * x^64 + hi * x^128 reduced to 128 bits.
CRYVAULT_PMULL inline uint8x16_t reduce(const Product& p)
{
    uint32x4_t lo = veorq_u32(p.lo, shiftUp<8>(p.mid));
    uint32x4_t hi = veorq_u32(p.hi, shiftDown<8>(p.mid));

    // Shift the 256-bit product left by one bit (the reflection).
    uint32x4_t carryLo = vshrq_n_u32(lo, 31);
    uint32x4_t carryHi = vshrq_n_u32(hi, 31);
    lo = vshlq_n_u32(lo, 1);
    hi = vshlq_n_u32(hi, 1);
    const uint32x4_t crossing = shiftDown<12>(carryLo);
    carryHi = shiftUp<4>(carryHi);
    carryLo = shiftUp<4>(carryLo);
    lo = vorrq_u32(lo, carryLo);
    hi = vorrq_u32(vorrq_u32(hi, carryHi), crossing);

    // Reduce modulo x^128 + x^7 + x^2 + x + 1.
    uint32x4_t a = veorq_u32(veorq_u32(vshlq_n_u32(lo, 31), vshlq_n_u32(lo, 30)), vshlq_n_u32(lo, 25));
    const uint32x4_t spill = shiftDown<4>(a);
    a = shiftUp<12>(a);
    lo = veorq_u32(lo, a);
    uint32x4_t b = veorq_u32(veorq_u32(vshrq_n_u32(lo, 1), vshrq_n_u32(lo, 2)), vshrq_n_u32(lo, 7));
    b = veorq_u32(b, spill);
    lo = veorq_u32(lo, b);
    return vreinterpretq_u8_u32(veorq_u32(hi, lo));
}

CRYVAULT_PMULL inline Product zero()
{
    return {vdupq_n_u32(0), vdupq_n_u32(0), vdupq_n_u32(0)};
}

CRYVAULT_PMULL inline uint8x16_t multiply(uint8x16_t a, uint8x16_t b)
{
    Product p = zero();
    multiplyAdd(a, b, p);
    return reduce(p);
}

CRYVAULT_PMULL inline uint8x16_t power(const std::uint8_t (*powers)[16], std::size_t n) // H^n
{
    return vld1q_u8(powers[n - 1]);
}

} // namespace

CRYVAULT_PMULL void powers(const std::uint8_t h[16], std::uint8_t out[][16], int count)
{
    const uint8x16_t h1 = loadReflected(h);
    uint8x16_t p = h1;
    for (int n = 0; n < count; ++n) {
        vst1q_u8(out[n], p);
        if (n + 1 < count)
            p = multiply(p, h1);
    }
}

CRYVAULT_PMULL void update(std::uint8_t xBytes[16], const std::uint8_t (*pw)[16], const std::uint8_t* data,
                           std::size_t blocks)
{
    uint8x16_t x = loadReflected(xBytes);
    for (; blocks >= Aggregated; blocks -= Aggregated, data += Aggregated * 16) {
        Product sum = zero();
        multiplyAdd(veorq_u8(x, loadReflected(data)), power(pw, Aggregated), sum);
        _Pragma("GCC unroll 8")
        for (std::size_t i = 1; i < Aggregated; ++i)
            multiplyAdd(loadReflected(data + 16 * i), power(pw, Aggregated - i), sum);
        x = reduce(sum);
    }
    for (; blocks > 0; --blocks, data += 16)
        x = multiply(veorq_u8(x, loadReflected(data)), power(pw, 1));
    vst1q_u8(xBytes, reverseBytes(x));
}

} // namespace cryvault::aes::pmull

#endif
