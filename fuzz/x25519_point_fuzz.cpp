// The decoding of a peer's X25519 public point, which in LAN pairing comes
// straight from the network: every 32 bytes are taken as RFC 7748 says (bit
// 255 ignored, values from p up reduced modulo p), and exactly the points
// whose result is all zero (small order on the curve or its twist) are
// refused, by X25519 and by a CPace party alike.
#include "FuzzSupport.h"

#include "crypto/pake/CPace.h"
#include "crypto/x25519/X25519.h"

#include <array>
#include <cstdint>
#include <cstring>

using namespace cryvault;

namespace {

using Point = std::array<std::uint8_t, 32>;

bool isZero(const Point& p)
{
    for (const std::uint8_t b : p)
        if (b != 0)
            return false;
    return true;
}

// For u in [p, 2^255 - 1] (bit 255 clear): u - p, else u.
Point canonical(Point u)
{
    u[31] &= 0x7F;
    bool top = u[31] == 0x7F && u[0] >= 0xED;
    for (std::size_t i = 1; i < 31; ++i)
        top = top && u[i] == 0xFF;
    if (top) {
        const std::uint8_t low = static_cast<std::uint8_t>(u[0] - 0xED);
        u.fill(0);
        u[0] = low;
    }
    return u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 64)
        return 0;
    Point scalar{}, point{};
    std::memcpy(scalar.data(), data, 32);
    std::memcpy(point.data(), data + 32, 32);

    Point out{}, reduced{};
    const bool usable = x25519::scalarMult(out.data(), scalar.data(), point.data());
    FUZZ_CHECK(usable == !isZero(out));

    const Point other = canonical(point);
    const bool otherUsable = x25519::scalarMult(reduced.data(), scalar.data(), other.data());
    FUZZ_CHECK(otherUsable == usable);
    FUZZ_CHECK(reduced == out);

    const std::uint8_t password[] = {'4', '8', '2', '6'};
    const std::uint8_t sid[16] = {};
    cpace::Party party(cpace::Party::Role::Responder, password, {}, sid, {},
                       std::span<const std::uint8_t, 32>(scalar.data(), 32));
    FUZZ_CHECK(party.finish(point, {}) == usable);
    return 0;
}
