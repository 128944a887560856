/*
 * Tests the CPace password key exchange against a vector file. It covers the length-prefixed
 * string helpers and the generator derivation, then a full initiator and responder run that must
 * reach the file's key, then the refusal of low-order, non-canonical or wrongly sized shares. Each
 * Party is built from its role, the shared password, channel and session inputs, its own
 * associated data and its scalar. finish() then takes the peer's share and associated data, and
 * only after that is isk() read.
 */
#include "crypto/pake/CPace.h"
#include "crypto/x25519/X25519.h"

#include "support/VectorFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace cryvault;
using namespace cryvault::cpace;

namespace {

// Returns a reference into vectors, so the vector must outlive it. A missing section throws
// instead of leaving the test to read an absent entry.
const TestVector& sectionOf(const std::vector<TestVector>& vectors, const std::string& name)
{
    const auto it =
        std::find_if(vectors.begin(), vectors.end(), [&](const TestVector& v) { return v.section == name; });
    if (it == vectors.end())
        throw std::runtime_error("no section " + name);
    return *it;
}

template<std::size_t N>
Bytes bytesOf(const std::array<std::uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

// Copies at most ScalarBytes bytes and leaves the rest zero, so a short input is padded at the end
// and a long one is cut.
std::array<std::uint8_t, ScalarBytes> scalarOf(const Bytes& bytes)
{
    std::array<std::uint8_t, ScalarBytes> scalar{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), scalar.size()), scalar.begin());
    return scalar;
}

} // namespace

TEST(CPace, StringHelpers)
{
    const auto vectors = readVectorFile("crypto/cpace.vec");
    const TestVector& v = sectionOf(vectors, "strings");
    const Bytes s1234{'1', '2', '3', '4'}, s5{'5'}, s678{'6', '7', '8'};
    // The empty string and the empty element inside lvCat check that a zero length is still
    // written as a prefix.
    EXPECT_EQ(prependLength({}), v.hex("PrependEmpty"));
    EXPECT_EQ(prependLength(s1234), v.hex("Prepend1234"));
    EXPECT_EQ(lvCat({s1234, s5, {}, s678}), v.hex("LvCat"));
    const Bytes a{'1', '2', '3'}, b{'2', '3', '4'}, partyA{'P', 'a', 'r', 't', 'y', 'A'},
        partyB{'P', 'a', 'r', 't', 'y', 'B'};
    EXPECT_EQ(transcriptIr(a, partyA, b, partyB), v.hex("TranscriptIr"));
    // LEB128 past one byte: 128 bytes take a two-byte length 80 01.
    const Bytes long128(128, 7);
    // 128 is zero in its low seven bits and 1 above them. LEB128 therefore writes 0x80 (zero with
    // the continuation bit) and then 0x01, making the prefix two bytes and the total 130.
    const Bytes prefixed = prependLength(long128);
    ASSERT_EQ(prefixed.size(), 130u);
    EXPECT_EQ(prefixed[0], 0x80);
    EXPECT_EQ(prefixed[1], 0x01);
}

TEST(CPace, DraftRunInitiatorResponder)
{
    const auto vectors = readVectorFile("crypto/cpace.vec");
    const TestVector& v = sectionOf(vectors, "run");
    const Bytes prs = v.hex("PRS"), ci = v.hex("CI"), sid = v.hex("Sid");
    EXPECT_EQ(generatorString(prs, ci, sid), v.hex("GeneratorString"));
    EXPECT_EQ(bytesOf(calculateGenerator(prs, ci, sid)), v.hex("Generator"));

    const auto ya = scalarOf(v.hex("Ya_scalar")), yb = scalarOf(v.hex("Yb_scalar"));
    Party a(Party::Role::Initiator, prs, ci, sid, v.hex("ADa"), ya);
    Party b(Party::Role::Responder, prs, ci, sid, v.hex("ADb"), yb);
    EXPECT_EQ(bytesOf(a.share()), v.hex("Ya"));
    EXPECT_EQ(bytesOf(b.share()), v.hex("Yb"));
    ASSERT_TRUE(a.finish(b.share(), v.hex("ADb")));
    ASSERT_TRUE(b.finish(a.share(), v.hex("ADa")));
    EXPECT_EQ(bytesOf(a.isk()), v.hex("ISK"));
    EXPECT_EQ(bytesOf(b.isk()), v.hex("ISK"));

    // K itself, through the bare scalar multiplication.
    std::array<std::uint8_t, 32> k{};
    // a's scalar times b's share must give the shared point K listed in the vectors, apart from
    // any key derivation inside Party.
    ASSERT_TRUE(x25519::scalarMult(k.data(), ya.data(), b.share().data()));
    EXPECT_EQ(bytesOf(k), v.hex("K"));
}

// Every input the key depends on: a change in any one of them on one side
// gives different keys.
TEST(CPace, KeysDifferWhenAnInputDiffers)
{
    const Bytes prs{'4', '8', '2', '6'}, ci{'c', 'i'}, sid(32, 1), adA{'a'}, adB{'b'};
    const std::array<std::uint8_t, 32> ya{1, 2, 3}, yb{4, 5, 6};
    struct Case {
        const char* name;
        Bytes prsB, ciB, sidB, adAseen;
    };
    const Case cases[] = {
        {"same", prs, ci, sid, adA},
        {"password", Bytes{'4', '8', '2', '7'}, ci, sid, adA},
        {"channel", prs, Bytes{'c', 'j'}, sid, adA},
        {"session id", prs, ci, Bytes(32, 2), adA},
        {"associated data", prs, ci, sid, Bytes{'x'}},
    };
    // Only the responder's inputs vary, and b sees adAseen as A's associated data while A always
    // sees adB. So only the "same" case should give equal keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Party a(Party::Role::Initiator, prs, ci, sid, adA, ya);
        Party b(Party::Role::Responder, c.prsB, c.ciB, c.sidB, adB, yb);
        ASSERT_TRUE(a.finish(b.share(), adB));
        ASSERT_TRUE(b.finish(a.share(), c.adAseen));
        EXPECT_EQ(a.isk() == b.isk(), std::string(c.name) == "same");
    }
}

TEST(CPace, LowOrderAndNonCanonicalPoints)
{
    const auto vectors = readVectorFile("crypto/cpace.vec");
    const Bytes scalarBytes = {0xaf, 0x46, 0xe3, 0x6b, 0xf0, 0x52, 0x7c, 0x9d, 0x3b, 0x16, 0x15,
                               0x4b, 0x82, 0x46, 0x5e, 0xdd, 0x62, 0x14, 0x4c, 0x0a, 0xc1, 0xfc,
                               0x5a, 0x18, 0x50, 0x6a, 0x22, 0x44, 0xba, 0x44, 0x9a, 0xff};
    const auto s = scalarOf(scalarBytes);
    int seen = 0;
    for (const TestVector& v : vectors) {
        if (v.section != "low-order")
            continue;
        SCOPED_TRACE(v.where());
        ++seen;
        const Bytes u = v.hex("U");
        std::array<std::uint8_t, 32> q{};
        // scalarMult fills q even when it reports the point unusable. The vector gives both the
        // expected Q and whether a run must abort.
        const bool usable = x25519::scalarMult(q.data(), s.data(), u.data());
        EXPECT_EQ(bytesOf(q), v.hex("Q"));
        EXPECT_EQ(!usable, v.number("Abort") == 1);
        // In a run, the party aborts on such a share.
        Party party(Party::Role::Responder, Bytes{'p'}, {}, Bytes(16, 3), {}, s);
        EXPECT_EQ(party.finish(u, {}), usable);
    }
    // Fails if the section is missing or renamed, which would otherwise pass with no checks run.
    EXPECT_EQ(seen, 12);
}

TEST(CPace, WrongShareLengthIsRefused)
{
    const std::array<std::uint8_t, 32> y{9};
    Party party(Party::Role::Initiator, Bytes{'p'}, {}, Bytes(16, 3), {}, y);
    EXPECT_FALSE(party.finish(Bytes(31, 9), {}));
    EXPECT_FALSE(party.finish(Bytes(33, 9), {}));
}
