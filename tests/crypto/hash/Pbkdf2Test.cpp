/*
 * Checks PBKDF2-HMAC-SHA256 against the RFC 7914 vectors, against OpenSSL when
 * CRYVAULT_TEST_ORACLES is set, and checks the form that takes a stop callback. Small helpers turn
 * text and hex into bytes and wrap the one-shot pbkdf2 call, so each case reads as inputs and an
 * expected key.
 */
#include "crypto/hash/Hmac.h"
#include "crypto/hash/Pbkdf2.h"
#include "crypto/hash/Sha256.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif
#if CRYVAULT_TEST_ORACLES
#include <openssl/hmac.h>
#endif

#include <random>
#include <string>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without a terminator.
Bytes bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Reads two hex digits per byte; an odd final digit is dropped.
Bytes fromHex(const std::string& hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The key length comes from the size of the output buffer.
Bytes pbkdf2HmacSha256(const Bytes& password, const Bytes& salt, std::uint32_t iterations, std::size_t length)
{
    Bytes out(length);
    pbkdf2(Sha256(256), password, salt, iterations, out);
    return out;
}

#if CRYVAULT_TEST_ORACLES
Bytes hmacSha256(const Bytes& key, const Bytes& message)
{
    Hmac mac(Sha256(256), key);
    mac.update(message);
    return mac.final();
}
#endif

} // namespace

// RFC 7914, section 11: PBKDF2-HMAC-SHA256 test vectors.
TEST(Pbkdf2, PublishedVectors)
{
    EXPECT_EQ(pbkdf2HmacSha256(bytes("passwd"), bytes("salt"), 1, 64),
              fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                      "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(pbkdf2HmacSha256(bytes("Password"), bytes("NaCl"), 80000, 64),
              fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                      "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

#if CRYVAULT_TEST_ORACLES
// Lengths around the block size and keys longer than HMAC's block, against
// OpenSSL.
TEST(Pbkdf2, AgreesWithOpenSsl)
{
    std::mt19937 random(7);
    // Password lengths straddle 64 bytes, SHA-256's HMAC block, so 65 and 200 exercise the
    // hashed-key path.
    for (std::size_t passwordLength : {0u, 1u, 63u, 64u, 65u, 200u}) {
        // 32 bytes is one SHA-256 block, so 31 and 33 cover a cut block and a second block.
        for (std::size_t outputLength : {1u, 31u, 32u, 33u, 100u}) {
            Bytes password(passwordLength), salt(16);
            for (auto& b : password)
                b = static_cast<std::uint8_t>(random());
            for (auto& b : salt)
                b = static_cast<std::uint8_t>(random());
            // From 1 to 50 iterations.
            const std::uint32_t iterations = 1 + random() % 50;
            Bytes expected(outputLength);
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                                        static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                                        static_cast<int>(iterations), EVP_sha256(), static_cast<int>(outputLength),
                                        expected.data()),
                      1);
            EXPECT_EQ(pbkdf2HmacSha256(password, salt, iterations, outputLength), expected)
                << passwordLength << " " << outputLength << " " << iterations;
        }
    }
    // A 100-byte key exceeds the 64-byte block, so HMAC must hash it first.
    const Bytes key(100, 0x0b), message = bytes("what do ya want for nothing?");
    Bytes expected(32);
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), expected.data(),
         &length);
    EXPECT_EQ(hmacSha256(key, message), expected);
}
#endif

// The stoppable form gives the same key when nobody stops it, and when told
// to stop it does so within one interval, leaving no partial key behind.
TEST(Pbkdf2, StopsWhenAskedAndOtherwiseAgrees)
{
    const Bytes password = bytes("Password"), salt = bytes("NaCl");
    Bytes whole(32);
    int asked = 0;
    // Returning false means carry on; a run that finishes returns true.
    EXPECT_TRUE(pbkdf2(Sha256(256), password, salt, 80000, whole, [&] {
        ++asked;
        return false;
    }));
    // The first 32 bytes equal the first half of the 64-byte published vector, since PBKDF2
    // derives each output block independently.
    EXPECT_EQ(whole, fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"));
    // The callback is asked once per StopCheckInterval iterations, so 80000 iterations give 80000
    // / StopCheckInterval calls.
    EXPECT_EQ(asked, 80000 / static_cast<int>(StopCheckInterval));

    // Prefilled with 0x77, so the all-zero result shows the output was cleared rather than left
    // untouched.
    Bytes stopped(32, 0x77);
    asked = 0;
    // Stops on the third call; 10,000,000 iterations cannot finish before then.
    EXPECT_FALSE(pbkdf2(Sha256(256), password, salt, 10000000, stopped, [&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(stopped, Bytes(32, 0));
}
