/*
 * Tests X25519 scalar multiplication against the RFC 7748 vectors in crypto/x25519.vec, split by
 * section into single multiplications, iterated ladders and a Diffie-Hellman exchange. With
 * CRYVAULT_TEST_ORACLES set, random scalars and points, including high-bit and above-p
 * u-coordinates, are also checked against OpenSSL's X25519. The last test pins the refusal path:
 * scalarMult returns false and writes zeros when the point has small order.
 */
#include "crypto/x25519/X25519.h"

#include "support/VectorFile.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif

#include <array>
#include <optional>
#include <random>

using namespace cryvault;

namespace {

using Key = std::array<std::uint8_t, 32>;

// Flags a vector whose length is not 32 but still copies what fits and zero-fills the rest, so the
// test goes on.
Key keyOf(const std::vector<std::uint8_t>& bytes)
{
    Key key{};
    EXPECT_EQ(bytes.size(), key.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

Key multiply(const Key& scalar, const Key& point)
{
    Key out{};
    // Ignores scalarMult's return value, so only the 32 output bytes are compared.
    x25519::scalarMult(out.data(), scalar.data(), point.data());
    return out;
}

#if CRYVAULT_TEST_ORACLES
// OpenSSL's X25519 as the independent implementation; nullopt where it
// refuses the all-zero result.
std::optional<Key> opensslMultiply(const Key& scalar, const Key& point)
{
    EVP_PKEY* own = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, scalar.data(), scalar.size());
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, point.data(), point.size());
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(own, nullptr);
    Key out{};
    std::size_t length = out.size();
    // Short-circuits at the first failing step. OpenSSL's derive fails on the all-zero shared
    // secret, which leaves ok false.
    const bool ok = context && EVP_PKEY_derive_init(context) == 1 && EVP_PKEY_derive_set_peer(context, peer) == 1
        && EVP_PKEY_derive(context, out.data(), &length) == 1;
    // Frees whatever was created; the OpenSSL free functions accept null, so a failed allocation
    // above needs no separate path.
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(own);
    return ok ? std::optional<Key>(out) : std::nullopt;
}
#endif

} // namespace

TEST(X25519, Rfc7748Multiplications)
{
    int seen = 0;
    for (const TestVector& v : readVectorFile("crypto/x25519.vec")) {
        if (v.section != "multiply")
            continue;
        SCOPED_TRACE(v.where());
        EXPECT_EQ(multiply(keyOf(v.hex("Scalar")), keyOf(v.hex("U"))), keyOf(v.hex("Result")));
        ++seen;
    }
    // Pinning the count catches a vector file that lost or renamed a section.
    EXPECT_EQ(seen, 2);
}

TEST(X25519, Rfc7748Iterations)
{
    int seen = 0;
    for (const TestVector& v : readVectorFile("crypto/x25519.vec")) {
        if (v.section != "iterate")
            continue;
        SCOPED_TRACE(v.where());
        // Both start as the bytes 9, 0, ..., 0, which is the base point's u-coordinate and is also
        // used as the scalar.
        Key k{9}, u{9};
        for (long long i = 0; i < v.number("Iterations"); ++i) {
            const Key result = multiply(k, u);
            // u must take the old k before k is replaced, otherwise the next round would multiply
            // by the new result.
            u = k;
            k = result;
        }
        EXPECT_EQ(k, keyOf(v.hex("Result")));
        ++seen;
    }
    EXPECT_EQ(seen, 2);
}

TEST(X25519, Rfc7748DiffieHellman)
{
    const auto vectors = readVectorFile("crypto/x25519.vec");
    const auto it =
        std::find_if(vectors.begin(), vectors.end(), [](const TestVector& v) { return v.section == "diffie-hellman"; });
    ASSERT_NE(it, vectors.end());
    const Key alice = keyOf(it->hex("AlicePrivate")), bob = keyOf(it->hex("BobPrivate"));
    Key alicePublic{}, bobPublic{};
    x25519::scalarMultBase(alicePublic.data(), alice.data());
    x25519::scalarMultBase(bobPublic.data(), bob.data());
    EXPECT_EQ(alicePublic, keyOf(it->hex("AlicePublic")));
    EXPECT_EQ(bobPublic, keyOf(it->hex("BobPublic")));
    // Each side multiplies its own private key by the other's computed public key, and both must
    // reach the same shared value.
    EXPECT_EQ(multiply(alice, bobPublic), keyOf(it->hex("Shared")));
    EXPECT_EQ(multiply(bob, alicePublic), keyOf(it->hex("Shared")));
}

#if CRYVAULT_TEST_ORACLES
// Random scalars against random points (including u-coordinates with bit
// 255 set and values above p): both implementations agree.
TEST(X25519, AgreesWithOpenSsl)
{
    // A fixed seed keeps the 200 rounds reproducible. Rounds with round % 4 == 1 set the top bit,
    // and rounds with round % 4 == 2 use all-0xFF bytes with a varying low byte.
    std::mt19937 random(7748);
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        Key scalar{}, point{};
        for (auto& b : scalar)
            b = static_cast<std::uint8_t>(random());
        for (auto& b : point)
            b = static_cast<std::uint8_t>(random());
        if (round % 4 == 1)
            point[31] |= 0x80;
        if (round % 4 == 2) {
            point.fill(0xFF);
            point[0] = static_cast<std::uint8_t>(0xED + round % 18); // p .. p + 17, and beyond
        }
        SCOPED_TRACE(round);
        Key ours{};
        const bool usable = x25519::scalarMult(ours.data(), scalar.data(), point.data());
        const std::optional<Key> theirs = opensslMultiply(scalar, point);
        EXPECT_EQ(usable, theirs.has_value());
        // On refusal, theirs is empty and the comparison is against zeros, so our output must also
        // be cleared.
        EXPECT_EQ(ours, theirs.value_or(Key{}));
        refused += !usable;
    }
    // u = p is u = 0: both refuse it (rounds 18, 54, ...).
    EXPECT_GT(refused, 0);
}
#endif

TEST(X25519, SmallOrderPointGivesNoSecret)
{
    const Key scalar{1, 2, 3};
    // u = 0 and u = 1 both have small order, so the result is all zero and scalarMult reports
    // false.
    for (const Key& point : {Key{}, Key{1}}) {
        Key out{};
        // Prefilling with 0x55 shows that the output is overwritten with zeros rather than left
        // untouched.
        out.fill(0x55);
        EXPECT_FALSE(x25519::scalarMult(out.data(), scalar.data(), point.data()));
        EXPECT_EQ(out, Key{});
    }
    Key out{};
    const Key base{9};
    // The base point with the same scalar succeeds, so the false results above come from the
    // points, not from the scalar.
    EXPECT_TRUE(x25519::scalarMult(out.data(), scalar.data(), base.data()));
}
