/*
 * Computes X25519: scalarMult clamps a copy of the scalar, decodes the u-coordinate and runs the
 * x-only Montgomery ladder, which writes the canonical u of the result. The clamped scalar and the
 * ladder's variables are wiped afterwards, and the return value reports whether the result is all
 * zero.
 */
#include "X25519.h"

#include "Field25519.h"

#include "crypto/ConstantTime.h"
#include "crypto/SecureWipe.h"

namespace cryvault::x25519 {
namespace {

// (A - 2) / 4 + 1 for A = 486662, as RFC 7748's ladder step uses it.
constexpr std::uint32_t A24 = 121665;

// RFC 7748 section 5: x-only ladder over the 255 bits of the clamped scalar.
void ladder(std::uint8_t out[PointBytes], const std::uint8_t clamped[ScalarBytes], const Fe& x1)
{
    const Fe a24 = feFromSmall(A24);
    Fe x2 = feOne(), z2 = feZero(), x3 = x1, z3 = feOne();
    std::uint64_t swap = 0;
    // Clamping always clears bit 255 and sets bit 254, so the ladder starts at bit 254.
    for (int t = 254; t >= 0; --t) {
        const std::uint64_t bit = (clamped[t / 8] >> (t % 8)) & 1u;
        // Swaps are deferred: swap holds the previous bit, so XOR with the new bit tells whether
        // the pair must change, and 0 - swap turns 1 into an all-ones mask and 0 into zero.
        swap ^= bit;
        feSwap(x2, x3, 0 - swap);
        feSwap(z2, z3, 0 - swap);
        swap = bit;

        const Fe a = feAdd(x2, z2);
        const Fe aa = feSquare(a);
        const Fe b = feSub(x2, z2);
        const Fe bb = feSquare(b);
        const Fe e = feSub(aa, bb);
        const Fe c = feAdd(x3, z3);
        const Fe d = feSub(x3, z3);
        const Fe da = feMul(d, a);
        const Fe cb = feMul(c, b);
        x3 = feSquare(feAdd(da, cb));
        z3 = feMul(x1, feSquare(feSub(da, cb)));
        x2 = feMul(aa, bb);
        z2 = feMul(e, feAdd(aa, feMul(a24, e)));
    }
    // This undoes the swap still pending after bit 0.
    feSwap(x2, x3, 0 - swap);
    feSwap(z2, z3, 0 - swap);
    // feInvert maps 0 to 0, so a zero z2 produces the all-zero output that scalarMult reports as
    // false.
    feToBytes(out, feMul(x2, feInvert(z2)));
    feWipe(x2);
    feWipe(z2);
    feWipe(x3);
    feWipe(z3);
}

void clamp(std::uint8_t clamped[ScalarBytes], const std::uint8_t scalar[ScalarBytes])
{
    for (std::size_t i = 0; i < ScalarBytes; ++i)
        clamped[i] = scalar[i];
    // Clamping clears the low three bits, clears bit 255 and sets bit 254; for example, a first
    // byte of 0xFF becomes 0xF8.
    clamped[0] &= 248;
    clamped[31] &= 127;
    clamped[31] |= 64;
}

} // namespace

bool scalarMult(std::uint8_t out[PointBytes], const std::uint8_t scalar[ScalarBytes],
                const std::uint8_t point[PointBytes])
{
    std::uint8_t clamped[ScalarBytes];
    clamp(clamped, scalar);
    ladder(out, clamped, feFromBytes(point));
    secureWipe(clamped, sizeof clamped);
    // any stays zero only when every output byte is zero.
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < PointBytes; ++i)
        any = static_cast<std::uint8_t>(any | out[i]);
    // Whether the result is usable is told to the peer anyway (it aborts).
    return declassify(any) != 0;
}

void scalarMultBase(std::uint8_t out[PointBytes], const std::uint8_t scalar[ScalarBytes])
{
    // This is u = 9 in little endian, with the other 31 bytes zero; scalarMult's result flag is
    // dropped.
    std::uint8_t base[PointBytes] = {9};
    scalarMult(out, scalar, base);
}

} // namespace cryvault::x25519
