/*
 * Checks the SHA-1 and SHA-2 hashes and MGF1 against known-answer vectors from a file and, when
 * the test oracles are compiled in, against OpenSSL. hashNamed and opensslHash map the same
 * algorithm names to our hash object and to OpenSSL's digest, so each test compares the two by
 * name. The split test reuses one hash object after each final(), so it relies on final()
 * resetting the state.
 */
#include "crypto/hash/Mgf1.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha256.h"
#include "crypto/hash/Sha512.h"

#include "support/VectorFile.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif

#include <random>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Any name other than the first four falls through to SHA-512, so a mislabelled section would get
// SHA-512; the name() check in KnownAnswers catches that.
std::unique_ptr<HashFunction> hashNamed(const std::string& name)
{
    if (name == "SHA-1")
        return std::make_unique<Sha1>();
    if (name == "SHA-224")
        return std::make_unique<Sha256>(224);
    if (name == "SHA-256")
        return std::make_unique<Sha256>(256);
    if (name == "SHA-384")
        return std::make_unique<Sha512>(384);
    return std::make_unique<Sha512>(512);
}

#if CRYVAULT_TEST_ORACLES
const EVP_MD* opensslHash(const std::string& name)
{
    if (name == "SHA-1")
        return EVP_sha1();
    if (name == "SHA-224")
        return EVP_sha224();
    if (name == "SHA-256")
        return EVP_sha256();
    if (name == "SHA-384")
        return EVP_sha384();
    return EVP_sha512();
}
#endif

#if CRYVAULT_TEST_ORACLES
Bytes opensslDigest(const std::string& name, const Bytes& data)
{
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &length, opensslHash(name), nullptr);
    out.resize(length);
    return out;
}
#endif

const char* const Names[] = {"SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};

} // namespace

TEST(Sha2, KnownAnswers)
{
    const auto vectors = readVectorFile("crypto/hash/sha2.vec");
    ASSERT_EQ(vectors.size(), 25u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        const auto hash = hashNamed(v.section);
        EXPECT_EQ(hash->name(), v.section);
        const std::string message = v.raw("Message");
        // Repeat feeds the message that many times as separate updates, so the digest covers their
        // concatenation.
        const long long repeat = v.has("Repeat") ? v.number("Repeat") : 1;
        for (long long i = 0; i < repeat; ++i)
            hash->update({reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
        EXPECT_EQ(hash->final(), v.hex("Digest"));
    }
}

#if CRYVAULT_TEST_ORACLES
// Every split of the input into two updates, around the block boundaries,
// gives OpenSSL's digest; so does reuse after final().
TEST(Sha2, SplitUpdatesMatchOpenSSL)
{
    std::mt19937 random(7);
    Bytes data(300);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    for (const char* name : Names) {
        SCOPED_TRACE(name);
        const auto hash = hashNamed(name);
        // 55 and 56 bytes straddle the point where padding spills from one 64-byte block into two.
        // 111 and 112 do the same for the 128-byte blocks of SHA-384 and SHA-512.
        for (std::size_t length : {0u, 55u, 56u, 63u, 64u, 111u, 112u, 127u, 128u, 129u, 300u}) {
            const Bytes input(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
            const Bytes expected = opensslDigest(name, input);
            // Past 20 bytes the split steps by 7 to keep the run short.
            for (std::size_t split = 0; split <= length; split += (length > 20 ? 7 : 1)) {
                hash->update({input.data(), split});
                hash->update({input.data() + split, length - split});
                ASSERT_EQ(hash->final(), expected) << "length " << length << " split " << split;
            }
            const auto copy = hash->clone();
            copy->update(input);
            EXPECT_EQ(copy->final(), expected);
        }
    }
}
#endif

#if CRYVAULT_TEST_ORACLES
// MGF1 equals the RFC 8017 definition: T = Hash(seed || C) for C = 0, 1, ...
TEST(Mgf1, MatchesDefinitionWithOpenSSLHash)
{
    const Bytes seed = {1, 2, 3, 4, 5};
    for (const char* name : {"SHA-1", "SHA-256", "SHA-512"}) {
        const auto hash = hashNamed(name);
        Bytes expected;
        // The counter stays below 256, so its big-endian four bytes are three zeros and one byte.
        // SHA-1's 20-byte blocks need eight rounds (160 bytes) before the cut to 150.
        for (std::uint8_t counter = 0; expected.size() < 150; ++counter) {
            Bytes block = seed;
            block.insert(block.end(), {0, 0, 0, counter});
            const Bytes digest = opensslDigest(name, block);
            expected.insert(expected.end(), digest.begin(), digest.end());
        }
        expected.resize(150);
        // Zeros, so XORing MGF1's output in leaves exactly that output.
        Bytes mask(150, 0);
        mgf1XorInto(*hash, seed, mask);
        EXPECT_EQ(mask, expected) << name;
    }
}
#endif
