/*
 * Checks HMAC and PBKDF2 over SHA-1, SHA-256, SHA-384 and SHA-512 against OpenSSL's HMAC and
 * PKCS5_PBKDF2_HMAC when CRYVAULT_TEST_ORACLES is set, and against one published vector each in
 * every build. The Hashes table pairs a factory for this library's hash with the matching OpenSSL
 * digest, so each oracle case runs on all four. Inputs come from a seeded generator, so cases
 * repeat.
 */
#include "crypto/hash/Hmac.h"
#include "crypto/hash/Pbkdf2.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha256.h"
#include "crypto/hash/Sha512.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif
#if CRYVAULT_TEST_ORACLES
#include <openssl/hmac.h>
#endif

#include <random>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

#if CRYVAULT_TEST_ORACLES
// `make` builds a fresh hash object; `openssl` returns the matching EVP digest; `name` labels
// failures.
struct HashCase {
    const char* name;
    std::unique_ptr<HashFunction> (*make)();
    const EVP_MD* (*openssl)();
};

// The constructor argument picks the output width, matched here to EVP_sha256, EVP_sha384 and
// EVP_sha512.
const HashCase Hashes[] = {
    {"SHA-1", [] { return std::unique_ptr<HashFunction>(new Sha1()); }, EVP_sha1},
    {"SHA-256", [] { return std::unique_ptr<HashFunction>(new Sha256(256)); }, EVP_sha256},
    {"SHA-384", [] { return std::unique_ptr<HashFunction>(new Sha512(384)); }, EVP_sha384},
    {"SHA-512", [] { return std::unique_ptr<HashFunction>(new Sha512(512)); }, EVP_sha512},
};

// Keeps only the low 8 bits of each draw.
Bytes randomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}
#endif

#if CRYVAULT_TEST_ORACLES
// HMAC against OpenSSL for keys shorter than, equal to and longer than the
// block (the last are hashed first), and messages across block boundaries;
// one key serves several messages in a row.
TEST(Hmac, MatchesOpenSSLForKeysAroundTheBlockSize)
{
    std::mt19937 rng(7);
    for (const HashCase& h : Hashes) {
        // One hash object serves every Hmac built in this case, passed by reference.
        const auto hash = h.make();
        // Lengths straddle 64 bytes, the SHA-1 and SHA-256 block, and 128 bytes, the SHA-384 and
        // SHA-512 block.
        for (const std::size_t keyLength : {0u, 1u, 20u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
            const Bytes key = randomBytes(rng, keyLength);
            // Built once per key and fed message after message, so each final() must leave it
            // ready to start the next message afresh.
            Hmac ours(*hash, key);
            // 55 is the longest message that SHA-1 or SHA-256 pads into one block (55 + 1 + 8 =
            // 64); 111 does the same for a 128-byte block (111 + 1 + 16).
            for (const std::size_t messageLength : {0u, 1u, 55u, 64u, 111u, 128u, 1000u}) {
                const Bytes message = randomBytes(rng, messageLength);
                // Sized for any digest, then trimmed to the length OpenSSL reports.
                Bytes expected(EVP_MAX_MD_SIZE);
                unsigned expectedLength = 0;
                static const std::uint8_t none = 0; // OpenSSL refuses a null key even of length 0
                ASSERT_NE(HMAC(h.openssl(), key.empty() ? &none : key.data(), static_cast<int>(key.size()),
                               message.empty() ? &none : message.data(), message.size(), expected.data(),
                               &expectedLength),
                          nullptr);
                expected.resize(expectedLength);
                // Fed in two pieces, to cover updates that split a block.
                ours.update(std::span(message).first(messageLength / 3));
                ours.update(std::span(message).subspan(messageLength / 3));
                EXPECT_EQ(ours.final(), expected) << h.name << " key " << keyLength << " message " << messageLength;
            }
        }
    }
}
#endif

// RFC 4231, test case 2 (key "Jefe"), as a fixed point beside the oracle.
TEST(Hmac, Rfc4231KeyJefe)
{
    const std::string key = "Jefe";
    const std::string data = "what do ya want for nothing?";
    Hmac mac(Sha256(256), std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
    mac.update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    const Bytes expected = {0x5b, 0xdc, 0xc1, 0x46, 0xbf, 0x60, 0x75, 0x4e, 0x6a, 0x04, 0x24,
                            0x26, 0x08, 0x95, 0x75, 0xc7, 0x5a, 0x00, 0x3f, 0x08, 0x9d, 0x27,
                            0x39, 0x83, 0x9d, 0xec, 0x58, 0xb9, 0x64, 0xec, 0x38, 0x43};
    EXPECT_EQ(mac.final(), expected);
}

#if CRYVAULT_TEST_ORACLES
// PBKDF2 against OpenSSL: outputs shorter and longer than one hash block
// (several blocks, the last one cut), one and many iterations.
TEST(Pbkdf2, MatchesOpenSSL)
{
    std::mt19937 rng(11);
    struct Case {
        std::size_t passwordLength, saltLength;
        std::uint32_t iterations;
        std::size_t outLength;
    };
    // Output lengths exceed some digest sizes: 32 bytes under SHA-1 needs two 20-byte blocks, the
    // last cut to 12. Empty password and empty salt are covered too.
    const Case cases[] = {{8, 16, 1, 32}, {0, 8, 2, 16}, {12, 16, 1000, 24}, {200, 0, 3, 100}, {16, 16, 4096, 65}};
    for (const HashCase& h : Hashes) {
        for (const Case& c : cases) {
            const Bytes password = randomBytes(rng, c.passwordLength);
            const Bytes salt = randomBytes(rng, c.saltLength);
            Bytes expected(c.outLength);
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                                        static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                                        static_cast<int>(c.iterations), h.openssl(), static_cast<int>(expected.size()),
                                        expected.data()),
                      1);
            Bytes ours(c.outLength);
            // The output length is taken from the size of `ours`.
            pbkdf2(*h.make(), password, salt, c.iterations, ours);
            EXPECT_EQ(ours, expected) << h.name << " iterations " << c.iterations << " length " << c.outLength;
        }
    }
}
#endif

// RFC 6070, case 2: "password", "salt", 2 iterations of HMAC-SHA-1.
TEST(Pbkdf2, Rfc6070TwoIterations)
{
    const std::string password = "password";
    const std::string salt = "salt";
    // One SHA-1 output, so a single PBKDF2 block.
    Bytes out(20);
    pbkdf2(Sha1(), std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
           std::span(reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()), 2, out);
    const Bytes expected = {0xea, 0x6c, 0x01, 0x4d, 0xc7, 0x2d, 0x6f, 0x8c, 0xcd, 0x1e,
                            0xd9, 0x2a, 0xce, 0x1d, 0x41, 0xf0, 0xd8, 0xde, 0x89, 0x57};
    EXPECT_EQ(out, expected);
}

} // namespace
