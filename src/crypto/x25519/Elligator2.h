#pragma once

#include "Field25519.h"

namespace cryvault::x25519 {

// A point of Curve25519 in affine coordinates (u, v).
struct CurvePoint {
    Fe u;
    Fe v;
};

// RFC 9380's map_to_curve_elligator2_curve25519 (appendix G.2.1, the
// straight-line form): every field element to a point of the curve. The
// square roots are exponentiations and the choices conditional moves, so the
// time does not depend on the input, which in CPace is derived from the
// password.
CurvePoint mapToCurveElligator2(const Fe& r);

} // namespace cryvault::x25519
