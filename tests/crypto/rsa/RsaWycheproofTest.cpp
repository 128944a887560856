/*
 * Runs Wycheproof JSON vectors for RSA OAEP decryption, PSS verification and PKCS #1 v1.5
 * signature generation. Most cases go through TRSAEncSign; where the engine has no setting, they
 * go through the padding layer with a Montgomery private power. Each group's key numbers are
 * turned into the engine's least-significant-first hexa with engineHex, and its hash name into the
 * engine's enum. Each test's expected result is then compared with the engine's output or error
 * code. The case counters at the end of each test make sure the files were read and that each
 * route actually ran.
 */
#include "RsaTestSupport.h"

#include "crypto/CryptoError.h"
#include "crypto/bignum/Montgomery.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha256.h"
#include "crypto/hash/Sha512.h"
#include "crypto/rsa/RsaPadding.h"

#include "support/Json.h"

#include <gtest/gtest.h>

// Project Wycheproof test files (tests/data/crypto/rsa, Apache 2.0 licence
// beside them): every case must come out valid or invalid exactly as marked.

using namespace cryvault;
using namespace rsatest;
using bignum::BigNum;

namespace {

// Any size other than 4096 or 3072 bits is treated as 2048.
TRSAKeyLength keyLengthOf(long long bits)
{
    return bits == 4096 ? TRSAKeyLength::kl4096 : bits == 3072 ? TRSAKeyLength::kl3072 : TRSAKeyLength::kl2048;
}

// SHA-224 and any unknown name map to SHA-256.
TRSAhashfunction hashOf(const std::string& name)
{
    if (name == "SHA-1")
        return TRSAhashfunction::sha1;
    if (name == "SHA-384")
        return TRSAhashfunction::sha384;
    if (name == "SHA-512")
        return TRSAhashfunction::sha512;
    return TRSAhashfunction::sha256;
}

// The padding layer's hash for a Wycheproof name, including SHA-224, which the engine enum lacks;
// unknown names give SHA-256.
std::unique_ptr<HashFunction> hashNamed(const std::string& name)
{
    if (name == "SHA-1")
        return std::make_unique<Sha1>();
    if (name == "SHA-224")
        return std::make_unique<Sha256>(224);
    if (name == "SHA-384")
        return std::make_unique<Sha512>(384);
    if (name == "SHA-512")
        return std::make_unique<Sha512>(512);
    return std::make_unique<Sha256>(256);
}

// The text Decrypt gives for a message: what follows its last zero byte.
std::u16string afterLastZero(const Bytes& message)
{
    // Searching backwards finds the last zero, and its base() points one past it. With no zero,
    // rend().base() is begin(), so the whole message is kept. For example, {41,00,42,43} gives
    // "BC".
    auto last = std::find(message.rbegin(), message.rend(), 0);
    return unitsOf(Bytes(last.base(), message.end()));
}

} // namespace

TEST(RsaWycheproof, OaepDecryption)
{
    const char* files[] = {"rsa_oaep_2048_sha1_mgf1sha1_test.json", "rsa_oaep_2048_sha256_mgf1sha256_test.json",
                           "rsa_oaep_3072_sha256_mgf1sha256_test.json", "rsa_oaep_4096_sha256_mgf1sha256_test.json"};
    int engineCases = 0, layerCases = 0;
    for (const char* file : files) {
        const JsonValue root = readJsonFile(std::string("crypto/rsa/") + file);
        for (const JsonValue& group : root["testGroups"].array) {
            // keySize is in bits: 2048 gives k = 256 bytes, the length every modulus and private
            // exponent is fitted to.
            const std::size_t k = static_cast<std::size_t>(group["keySize"].integer()) / 8;
            const JsonValue& key = group["privateKey"];
            // The engine takes a single hash argument for both OAEP digests, so a group with a
            // different MGF1 hash could not be run.
            ASSERT_EQ(group["sha"].str(), group["mgfSha"].str());
            // The public exponent is fitted to 3 bytes: 65537, bytes 01 00 01, becomes "010001".
            TRSAEncSign engine(keyLengthOf(group["keySize"].integer()), engineHex(key["modulus"].hex(), k),
                               engineHex(key["publicExponent"].hex(), 3), engineHex(key["privateExponent"].hex(), k),
                               hashOf(group["sha"].str()), TConvertType::hexa, TUnicode::noUni, true,
                               TRSAEncType::oaep);
            const BigNum n = BigNum::fromBytesBigEndian(key["modulus"].hex());
            const BigNum d = BigNum::fromBytesBigEndian(key["privateExponent"].hex());
            const bignum::Montgomery mont(n);
            const auto hash = hashNamed(group["sha"].str());
            for (const JsonValue& test : group["tests"].array) {
                SCOPED_TRACE(std::string(file) + " tcId " + std::to_string(test["tcId"].integer()));
                const bool valid = test["result"].str() == "valid";
                const Bytes ct = test["ct"].hex(), label = test["label"].hex();

                // Cases with a label go through the padding layer (the
                // engine always uses the empty label), the others through
                // the engine; one private-key operation each.
                if (!label.empty()) {
                    bool decoded = false;
                    ByteBuffer message;
                    const BigNum c = BigNum::fromBytesBigEndian(ct);
                    // A ciphertext of the wrong length or not below n is left undecoded; that
                    // counts as a rejection and must match an invalid case.
                    if (ct.size() == k && c < n) {
                        // The encoded message c^d mod n, written as exactly k big-endian bytes for
                        // decodeOaep.
                        const Bytes em = mont.powerModConstantTime(c, d, 8 * k).toBytesBigEndian(k);
                        decoded = rsa::decodeOaep(*hash, em, label, message);
                    }
                    EXPECT_EQ(decoded, valid);
                    // The recovered message is compared only when it was both decoded and
                    // expected.
                    if (decoded && valid) {
                        EXPECT_EQ(message.toVector(), test["msg"].hex());
                    }
                    ++layerCases;
                    continue;
                }
                ++engineCases;
                if (valid) {
                    // A valid ciphertext must decrypt to the text that afterLastZero takes from
                    // the expected message.
                    EXPECT_EQ(engine.Decrypt(hexOf(ct)), afterLastZero(test["msg"].hex()));
                } else {
                    try {
                        engine.Decrypt(hexOf(ct));
                        ADD_FAILURE() << "decrypted an invalid ciphertext";
                    } catch (const ECryptoPack& e) {
                        // An invalid ciphertext must throw ECryptoPack with code -314; returning
                        // normally is a failure.
                        EXPECT_EQ(e.FCode, -314);
                    }
                }
            }
        }
    }
    // The totals guard against files that yield no cases and against all cases taking one route.
    EXPECT_GT(engineCases, 60);
    EXPECT_GT(layerCases, 10);
}

TEST(RsaWycheproof, PssVerification)
{
    int cases = 0;
    for (const char* file : {"rsa_pss_2048_sha256_mgf1_32_test.json", "rsa_pss_4096_sha256_mgf1_32_test.json"}) {
        const JsonValue root = readJsonFile(std::string("crypto/rsa/") + file);
        for (const JsonValue& group : root["testGroups"].array) {
            const std::size_t k = static_cast<std::size_t>(group["keySize"].integer()) / 8;
            const JsonValue& key = group["publicKey"];
            ASSERT_EQ(group["sha"].str(), group["mgfSha"].str());
            // A public-key engine for verification, using PSS with the group's salt length sLen.
            TRSAEncSign engine(keyLengthOf(group["keySize"].integer()), engineHex(key["modulus"].hex(), k),
                               engineHex(key["publicExponent"].hex(), 3), hashOf(group["sha"].str()),
                               TConvertType::hexa, TUnicode::noUni, TRSASignType::pss,
                               static_cast<std::int32_t>(group["sLen"].integer()));
            for (const JsonValue& test : group["tests"].array) {
                SCOPED_TRACE(std::string(file) + " tcId " + std::to_string(test["tcId"].integer()));
                // Any result other than "valid" expects the error code -316.
                const int expected = test["result"].str() == "valid" ? 0 : -316;
                EXPECT_EQ(engine.Verify(unitsOf(test["msg"].hex()), hexOf(test["sig"].hex())), expected);
                ++cases;
            }
        }
    }
    // The exact total shows both files were read in full.
    EXPECT_EQ(cases, 216);
}

// PKCS #1 v1.5 signatures are deterministic: ours must equal the file's.
TEST(RsaWycheproof, Pkcs1SignatureGeneration)
{
    const JsonValue root = readJsonFile("crypto/rsa/rsa_pkcs1_2048_sig_gen_test.json");
    int cases = 0;
    int smallExponents = 0;
    for (const JsonValue& group : root["testGroups"].array) {
        const std::size_t k = static_cast<std::size_t>(group["keySize"].integer()) / 8;
        const JsonValue& key = group["privateKey"];
        const std::string sha = group["sha"].str();
        for (const JsonValue& test : group["tests"].array) {
            SCOPED_TRACE("tcId " + std::to_string(test["tcId"].integer()));
            const Bytes msg = test["msg"].hex(), sig = test["sig"].hex();
            if (sha == "SHA-224") {
                // No engine setting for SHA-224: the padding layer alone.
                const Bytes em = rsa::encodePkcs1Signature(Sha256(224), msg, k);
                const BigNum n = BigNum::fromBytesBigEndian(key["modulus"].hex());
                const BigNum d = BigNum::fromBytesBigEndian(key["privateExponent"].hex());
                // The signature is em^d mod n as k bytes, and it must equal the file's, since this
                // padding has no randomness.
                EXPECT_EQ(bignum::Montgomery(n)
                              .powerModConstantTime(BigNum::fromBytesBigEndian(em), d, 8 * k)
                              .toBytesBigEndian(k),
                          sig);
            } else {
                // A private engine with PKCS #1 v1.5 signing; its hexa Sign output must equal the
                // file's signature.
                TRSAEncSign engine(keyLengthOf(group["keySize"].integer()), engineHex(key["modulus"].hex(), k),
                                   engineHex(key["publicExponent"].hex(), 3),
                                   engineHex(key["privateExponent"].hex(), k), hashOf(sha), TConvertType::hexa,
                                   TUnicode::noUni, true, TRSASignType::spkcs1_5);
                EXPECT_EQ(engine.Sign(unitsOf(msg)), hexOf(sig));
                // The exponent is compared as exact bytes, so only the one-byte encoding of 3
                // takes this branch.
                if (key["publicExponent"].hex() == Bytes{3}) {
                    // Below 2^16: such keys still sign, but their e is not used.
                    try {
                        engine.Verify(unitsOf(msg), hexOf(sig));
                        ADD_FAILURE() << "e = 3 was accepted";
                    } catch (const ECryptoPack& e) {
                        // -304 is the code Verify must throw for such a key.
                        EXPECT_EQ(e.FCode, -304);
                    }
                    ++smallExponents;
                } else {
                    EXPECT_EQ(engine.Verify(unitsOf(msg), hexOf(sig)), 0);
                }
            }
            ++cases;
        }
    }
    // The file's total, counting both the SHA-224 and the engine branch.
    EXPECT_EQ(cases, 43);
    // At least one e = 3 key must have been met, so the rejection branch ran.
    EXPECT_GT(smallExponents, 0);
}
