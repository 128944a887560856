#include "Elligator2.h"

namespace cryvault::x25519 {
namespace {

constexpr std::uint32_t J = 486662;

struct Constants {
    Fe c2; // 2^((p + 3) / 8)
    Fe c3; // sqrt(-1) = 2^((p - 1) / 4)
};

// Public values, computed once from their definitions.
const Constants& constants()
{
    static const Constants values = [] {
        std::uint8_t c1[FieldBytes], quarter[FieldBytes];
        for (std::size_t i = 0; i < FieldBytes; ++i)
            c1[i] = quarter[i] = 0xFF;
        c1[0] = 0xFE; // (p + 3) / 8 = 2^252 - 2
        c1[31] = 0x0F;
        quarter[0] = 0xFB; // (p - 1) / 4 = 2^253 - 5
        quarter[31] = 0x1F;
        const Fe two = feFromSmall(2);
        return Constants{fePowPublic(two, c1), fePowPublic(two, quarter)};
    }();
    return values;
}

} // namespace

CurvePoint mapToCurveElligator2(const Fe& r)
{
    const Constants& k = constants();
    const Fe j = feFromSmall(J);

    Fe tv1 = feSquare(r);
    tv1 = feAdd(tv1, tv1);             // 2 u^2
    const Fe xd = feAdd(tv1, feOne()); // never 0: -1 is a square, 2 u^2 is not
    const Fe x1n = feNeg(j);           // x1 = -J / (1 + 2 u^2)
    Fe tv2 = feSquare(xd);
    const Fe gxd = feMul(tv2, xd); // xd^3
    Fe gx1 = feMul(j, tv1);        // x1n + J xd
    gx1 = feMul(gx1, x1n);
    gx1 = feAdd(gx1, tv2);
    gx1 = feMul(gx1, x1n); // x1n^3 + J x1n^2 xd + x1n xd^2
    Fe tv3 = feSquare(gxd);
    tv2 = feSquare(tv3);   // gxd^4
    tv3 = feMul(tv3, gxd); // gxd^3
    tv3 = feMul(tv3, gx1); // gx1 gxd^3
    tv2 = feMul(tv2, tv3); // gx1 gxd^7
    Fe y11 = fePow2523(tv2);
    y11 = feMul(y11, tv3);
    const Fe y12 = feMul(y11, k.c3);
    tv2 = feMul(feSquare(y11), gxd);
    const std::uint64_t e1 = feEqualMask(tv2, gx1);
    Fe y1 = y12;
    feMove(y1, y11, e1); // the root of g(x1) when there is one

    const Fe x2n = feMul(x1n, tv1); // x2 = 2 u^2 x1
    Fe y21 = feMul(y11, r);
    y21 = feMul(y21, k.c2);
    const Fe y22 = feMul(y21, k.c3);
    const Fe gx2 = feMul(gx1, tv1); // g(x2) = 2 u^2 g(x1)
    tv2 = feMul(feSquare(y21), gxd);
    const std::uint64_t e2 = feEqualMask(tv2, gx2);
    Fe y2 = y22;
    feMove(y2, y21, e2);

    tv2 = feMul(feSquare(y1), gxd);
    const std::uint64_t e3 = feEqualMask(tv2, gx1);
    Fe xn = x2n;
    feMove(xn, x1n, e3);
    Fe y = y2;
    feMove(y, y1, e3);
    const std::uint64_t e4 = 0 - feSign(y);
    feMove(y, feNeg(y), e3 ^ e4);

    const Fe inverse = feInvert(xd);
    CurvePoint point{feMul(xn, inverse), y};
    for (Fe* secret : {&tv1, &tv2, &tv3, &gx1, &y11, &y1, &y21, &y2, &xn, &y})
        feWipe(*secret);
    return point;
}

} // namespace cryvault::x25519
