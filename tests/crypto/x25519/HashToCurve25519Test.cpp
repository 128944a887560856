/*
 * Checks the hash-to-curve pieces for Curve25519 against the RFC 9380 vectors in
 * crypto/hash_to_curve25519.vec. It covers expandMessageXmd with SHA-512, then hashToField feeding
 * mapToCurveElligator2 for the random-oracle and the non-uniform suites. Expected field elements
 * are printed big endian, so they are byte-reversed before being compared with feToBytes output.
 * Beyond the vectors, the tests recheck the curve equation on mapped points, get the
 * cofactor-cleared u by three u-only doublings, and feed the map the all-zero and all-0xFF
 * encodings.
 */
#include "crypto/hash/ExpandMessageXmd.h"
#include "crypto/hash/Sha512.h"
#include "crypto/x25519/HashToCurve25519.h"

#include "support/VectorFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace cryvault;
using namespace cryvault::x25519;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The RFC prints field elements big endian; the field reads little endian.
Bytes littleEndian(Bytes bigEndian)
{
    std::reverse(bigEndian.begin(), bigEndian.end());
    return bigEndian;
}

// Compares field elements by their FieldBytes-byte encoding rather than by their internal
// representation.
Bytes encoded(const Fe& a)
{
    Bytes out(FieldBytes);
    feToBytes(out.data(), a);
    return out;
}

// x(2P) = (x^2 - 1)^2 / (4 x (x^2 + A x + 1)) on Curve25519.
Fe doubleU(const Fe& x)
{
    // Uses only the u-coordinate and needs no v, so three nested calls give u(8Q) without any
    // point addition.
    const Fe x2 = feSquare(x);
    const Fe numerator = feSquare(feSub(x2, feOne()));
    const Fe inner = feAdd(feAdd(x2, feMul(feFromSmall(486662), x)), feOne());
    const Fe denominator = feMul(feMul(feFromSmall(4), x), inner);
    return feMul(numerator, feInvert(denominator));
}

std::vector<TestVector> section(const std::string& name)
{
    std::vector<TestVector> out;
    // Rereads the whole vector file on every call and keeps the entries of one section, in file
    // order.
    for (const TestVector& v : readVectorFile("crypto/hash_to_curve25519.vec"))
        if (v.section == name)
            out.push_back(v);
    return out;
}

} // namespace

TEST(ExpandMessageXmd, Rfc9380Sha512)
{
    const Bytes tag = bytesOf("QUUX-V01-CS02-with-expander");
    const auto vectors = section("expand_message_xmd");
    // Pins the count so that a truncated or mislabelled file cannot pass by checking fewer
    // vectors.
    ASSERT_EQ(vectors.size(), 8u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        EXPECT_EQ(
            expandMessageXmd(Sha512(512), bytesOf(v.raw("Message")), tag, static_cast<std::size_t>(v.number("Length"))),
            v.hex("Uniform"));
    }
}

TEST(ExpandMessageXmd, RefusesWhatTheRfcRulesOut)
{
    const Bytes tag(256, 'x');
    // A 256-byte tag is one byte over the 255 the expander accepts. The second call asks for 255
    // blocks of 64 bytes plus one byte, which is past the output limit.
    EXPECT_THROW(expandMessageXmd(Sha512(512), {}, tag, 32), std::invalid_argument);
    EXPECT_THROW(expandMessageXmd(Sha512(512), {}, Bytes(3, 'x'), 255 * 64 + 1), std::invalid_argument);
}

TEST(HashToCurve25519, RandomOracleSuite)
{
    const Bytes tag = bytesOf("QUUX-V01-CS02-with-curve25519_XMD:SHA-512_ELL2_RO_");
    const auto vectors = section("curve25519_XMD:SHA-512_ELL2_RO_");
    ASSERT_EQ(vectors.size(), 4u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        // Count 2 is the random-oracle variant: both elements come from one expansion of the same
        // message.
        const std::vector<Fe> u = hashToField(bytesOf(v.raw("Message")), tag, 2);
        ASSERT_EQ(u.size(), 2u);
        EXPECT_EQ(encoded(u[0]), littleEndian(v.hex("U0")));
        EXPECT_EQ(encoded(u[1]), littleEndian(v.hex("U1")));
        for (int i = 0; i < 2; ++i) {
            // Each element is mapped on its own, and the expected names are built as Q0x, Q0y, Q1x
            // and Q1y.
            const CurvePoint q = mapToCurveElligator2(u[static_cast<std::size_t>(i)]);
            const std::string name = "Q" + std::to_string(i);
            EXPECT_EQ(encoded(q.u), littleEndian(v.hex(name + "x")));
            EXPECT_EQ(encoded(q.v), littleEndian(v.hex(name + "y")));
        }
    }
}

TEST(HashToCurve25519, NonUniformSuite)
{
    const Bytes tag = bytesOf("QUUX-V01-CS02-with-curve25519_XMD:SHA-512_ELL2_NU_");
    const auto vectors = section("curve25519_XMD:SHA-512_ELL2_NU_");
    ASSERT_EQ(vectors.size(), 4u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        // The non-uniform suite hashes to a single element; at() throws rather than reading past
        // an empty result.
        const std::vector<Fe> u = hashToField(bytesOf(v.raw("Message")), tag, 1);
        EXPECT_EQ(encoded(u.at(0)), littleEndian(v.hex("U0")));
        const CurvePoint q = mapToCurveElligator2(u.at(0));
        EXPECT_EQ(encoded(q.u), littleEndian(v.hex("Qx")));
        EXPECT_EQ(encoded(q.v), littleEndian(v.hex("Qy")));
        // The point is on the curve: v^2 = u^3 + A u^2 + u.
        const Fe rhs = feAdd(feMul(feSquare(q.u), feAdd(q.u, feFromSmall(486662))), q.u);
        EXPECT_EQ(encoded(feSquare(q.v)), encoded(rhs));
        // clear_cofactor: P = 8 Q.
        EXPECT_EQ(encoded(doubleU(doubleU(doubleU(q.u)))), littleEndian(v.hex("Px")));
    }
}

// The map's special inputs: u = 0 (xd = 1, the first candidate) and values
// whose encoding is not reduced.
TEST(HashToCurve25519, MapTakesEveryFieldElement)
{
    // 0x00 gives u = 0, while 0xFF sets every bit, an encoding above p that feFromBytes is given
    // unreduced.
    for (const std::uint8_t fill : {0x00, 0xFF}) {
        std::uint8_t bytes[FieldBytes];
        std::fill(std::begin(bytes), std::end(bytes), fill);
        const Fe r = feFromBytes(bytes);
        const CurvePoint q = mapToCurveElligator2(r);
        const Fe rhs = feAdd(feMul(feSquare(q.u), feAdd(q.u, feFromSmall(486662))), q.u);
        // No vector covers these inputs, so the only check is that the result satisfies the curve
        // equation; the fill byte is printed on failure.
        EXPECT_EQ(encoded(feSquare(q.v)), encoded(rhs)) << int(fill);
    }
}
