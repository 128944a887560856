/*
 * Arithmetic modulo p = 2^255 - 19 on sixteen signed 64-bit limbs of 16 bits each, least
 * significant first. Additions and subtractions leave limbs unreduced; feMul folds the high half
 * back with factor 38 and carries. Only feToBytes yields the canonical value below p, and
 * feEqualMask and feSign compare through it. feMove and feSwap select by an all-ones or zero mask
 * instead of a branch.
 */
#include "Field25519.h"

#include "crypto/SecureWipe.h"

namespace cryvault::x25519 {
namespace {

// Brings every limb back to 16 bits; the carry out of the top limb comes
// back in at the bottom times 38, since 2^256 = 38 (mod p). Adding 2^16
// before the shift keeps the arithmetic shift's rounding the same for
// negative limbs.
void carry(Fe& a)
{
    // Example: a limb of 70000 becomes 135536, c = 2, the next limb gains 1 and this one keeps
    // 4464; a limb of -5 gives c = 0, the next limb loses 1 and this one becomes 65531.
    for (int i = 0; i < 16; ++i) {
        a.limb[i] += std::int64_t{1} << 16;
        const std::int64_t c = a.limb[i] >> 16;
        if (i < 15)
            a.limb[i + 1] += c - 1;
        else
            a.limb[0] += 38 * (c - 1);
        a.limb[i] -= c * 65536;
    }
}

} // namespace

Fe feZero()
{
    return Fe{};
}

Fe feOne()
{
    return feFromSmall(1);
}

Fe feFromSmall(std::uint32_t value)
{
    Fe r;
    r.limb[0] = value & 0xFFFF;
    r.limb[1] = value >> 16;
    return r;
}

Fe feFromBytes(const std::uint8_t bytes[FieldBytes])
{
    Fe r = feFromBytesWide(bytes);
    // Clears bit 255, so any 32 bytes read as a value below 2^255; the Wide form keeps that bit.
    r.limb[15] &= 0x7FFF;
    return r;
}

Fe feFromBytesWide(const std::uint8_t bytes[FieldBytes])
{
    Fe r;
    for (int i = 0; i < 16; ++i)
        r.limb[i] = std::int64_t{bytes[2 * i]} | (std::int64_t{bytes[2 * i + 1]} << 8);
    return r;
}

void feToBytes(std::uint8_t bytes[FieldBytes], const Fe& a)
{
    Fe t = a;
    carry(t);
    carry(t);
    carry(t);
    // Now 0 <= t < 2^256; two conditional subtractions of p leave t < p.
    for (int pass = 0; pass < 2; ++pass) {
        Fe m;
        // Subtracts p limb by limb (0xFFED, fourteen 0xFFFF, 0x7FFF), passing each borrow up
        // through bit 16.
        m.limb[0] = t.limb[0] - 0xFFED;
        for (int i = 1; i < 15; ++i) {
            m.limb[i] = t.limb[i] - 0xFFFF - ((m.limb[i - 1] >> 16) & 1);
            m.limb[i - 1] &= 0xFFFF;
        }
        m.limb[15] = t.limb[15] - 0x7FFF - ((m.limb[14] >> 16) & 1);
        m.limb[14] &= 0xFFFF;
        const std::uint64_t borrow = static_cast<std::uint64_t>((m.limb[15] >> 16) & 1);
        // No borrow: t >= p, take the difference.
        feMove(t, m, borrow - 1);
        feWipe(m);
    }
    for (int i = 0; i < 16; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(t.limb[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>((t.limb[i] >> 8) & 0xFF);
    }
    feWipe(t);
}

Fe feAdd(const Fe& a, const Fe& b)
{
    Fe r;
    for (int i = 0; i < 16; ++i)
        r.limb[i] = a.limb[i] + b.limb[i];
    return r;
}

Fe feSub(const Fe& a, const Fe& b)
{
    Fe r;
    for (int i = 0; i < 16; ++i)
        r.limb[i] = a.limb[i] - b.limb[i];
    return r;
}

Fe feNeg(const Fe& a)
{
    return feSub(feZero(), a);
}

Fe feMul(const Fe& a, const Fe& b)
{
    std::int64_t t[31] = {};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            t[i + j] += a.limb[i] * b.limb[j];
    // Product limb 16 + i weighs 2^256 times limb i, which is 38 modulo p.
    for (int i = 0; i < 15; ++i)
        t[i] += 38 * t[i + 16];
    Fe r;
    for (int i = 0; i < 16; ++i)
        r.limb[i] = t[i];
    carry(r);
    carry(r);
    secureWipe(t, sizeof t);
    return r;
}

Fe feSquare(const Fe& a)
{
    return feMul(a, a);
}

Fe feInvert(const Fe& a)
{
    // p - 2 = 2^255 - 21: every bit set from 254 down except bits 2 and 4.
    Fe c = a;
    // Fermat: a^(p-2) inverts a nonzero a; c starts as a for bit 254, each lower bit squares and
    // multiplies by a where set. Zero stays zero.
    for (int bit = 253; bit >= 0; --bit) {
        c = feSquare(c);
        if (bit != 2 && bit != 4)
            c = feMul(c, a);
    }
    return c;
}

Fe fePow2523(const Fe& a)
{
    // (p - 5) / 8 = 2^252 - 3: every bit set from 251 down except bit 1.
    Fe c = a;
    for (int bit = 250; bit >= 0; --bit) {
        c = feSquare(c);
        if (bit != 1)
            c = feMul(c, a);
    }
    return c;
}

Fe fePowPublic(const Fe& a, const std::uint8_t exponent[FieldBytes])
{
    Fe r = feOne();
    // Branches on exponent bits, so its time follows the exponent; it scans all 256 bits, reading
    // the exponent least significant byte first.
    for (int bit = 255; bit >= 0; --bit) {
        r = feSquare(r);
        if ((exponent[bit / 8] >> (bit % 8)) & 1)
            r = feMul(r, a);
    }
    return r;
}

std::uint64_t feEqualMask(const Fe& a, const Fe& b)
{
    std::uint8_t x[FieldBytes], y[FieldBytes];
    feToBytes(x, a);
    feToBytes(y, b);
    // Compares canonical bytes, so different limb forms of one value are equal; the result is all
    // ones or zero.
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < FieldBytes; ++i)
        difference |= static_cast<std::uint32_t>(x[i] ^ y[i]);
    secureWipe(x, sizeof x);
    secureWipe(y, sizeof y);
    // difference - 1 wraps to all ones only when difference was 0.
    return 0 - ((static_cast<std::uint64_t>(difference) - 1) >> 63);
}

std::uint64_t feSign(const Fe& a)
{
    std::uint8_t x[FieldBytes];
    feToBytes(x, a);
    // The sign is the low bit of the canonical encoding.
    const std::uint64_t sign = x[0] & 1u;
    secureWipe(x, sizeof x);
    return sign;
}

void feMove(Fe& a, const Fe& b, std::uint64_t mask)
{
    // mask must be all ones (copy b into a) or zero (keep a).
    const std::int64_t m = static_cast<std::int64_t>(mask);
    for (int i = 0; i < 16; ++i)
        a.limb[i] ^= m & (a.limb[i] ^ b.limb[i]);
}

void feSwap(Fe& a, Fe& b, std::uint64_t mask)
{
    const std::int64_t m = static_cast<std::int64_t>(mask);
    for (int i = 0; i < 16; ++i) {
        const std::int64_t t = m & (a.limb[i] ^ b.limb[i]);
        a.limb[i] ^= t;
        b.limb[i] ^= t;
    }
}

void feWipe(Fe& a)
{
    secureWipe(a.limb.data(), sizeof a.limb);
}

} // namespace cryvault::x25519
