/*
 * Tests the RSA engine TRSAEncSign: defaults, key setters and their length rules, and key
 * generation. It also covers OAEP and PKCS #1 v1.5 encryption, PSS and v1.5 signatures of text and
 * of files, and the codes and messages for bad keys and bad input. OpenSSL, reached through the
 * rsatest helpers, is the independent side: it checks the generated key and decrypts, encrypts,
 * signs and verifies with the same numbers. codeOf and messageOf run an action and report the
 * ECryptoPack it throws, so most checks compare codes or texts. Fixture tests share one key made
 * in SetUpTestSuite and get engines over it from engine().
 */
#include "RsaTestSupport.h"

#include "crypto/ByteStream.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/bignum/Prime.h"
#include "crypto/rsa/RsaKeyGeneration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace cryvault;
using namespace rsatest;

namespace {

// Returns the FCode of a thrown ECryptoPack, or 0 when the action completes. Other exceptions pass
// through to the test.
std::int32_t codeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECryptoPack& e) {
        return e.FCode;
    }
    return 0;
}

// Like codeOf but returns the message text, and "(no error)" when nothing is thrown, so a missing
// error shows clearly in a failure.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECryptoPack& e) {
        return e.what();
    }
    return "(no error)";
}

// Single-byte characters, so the length equals the byte count the encryption limits are measured
// in.
std::u16string asciiText(std::size_t length)
{
    return std::u16string(length, u'x');
}

// One key pair made by GenerateKeys for the whole suite (key generation is
// the slow part, above all under the sanitizers), with p and q recovered
// through OpenSSL and an OpenSSL key of the same numbers.
class RSAEncSignTest : public ::testing::Test {
protected:
    // Runs once before the fixture's tests, and the statics are freed in TearDownTestSuite. p and
    // q start empty in KeyNumbers. recoverPrimes reports whether they could be found from n, e and
    // d, and later tests read them from s_numbers.
    static void SetUpTestSuite()
    {
        TRSAEncSign generator;
        generator.GenerateKeys();
        s_modulus = new std::u16string(generator.modulus());
        s_public = new std::u16string(generator.PublicExponent());
        s_private = new std::u16string(generator.PrivateExponent());
        s_numbers =
            new KeyNumbers{standardBytes(*s_modulus), standardBytes(*s_public), standardBytes(*s_private), {}, {}};
        s_primesRecovered = recoverPrimes(*s_numbers);
        s_opensslKey = opensslKey(*s_numbers).release();
    }
    static void TearDownTestSuite()
    {
        delete s_modulus;
        delete s_public;
        delete s_private;
        delete s_numbers;
        EVP_PKEY_free(s_opensslKey);
    }

    // An engine holding the suite's key pair, hexa, with the given settings.
    static std::unique_ptr<TRSAEncSign> engine(TUnicode uni = TUnicode::yesUni)
    {
        return std::make_unique<TRSAEncSign>(TRSAKeyLength::kl2048, *s_modulus, *s_public, *s_private,
                                             TRSAhashfunction::sha256, TConvertType::hexa, uni, true);
    }

    // Raw pointers created in SetUpTestSuite and deleted in TearDownTestSuite.
    static std::u16string* s_modulus;
    static std::u16string* s_public;
    static std::u16string* s_private;
    static KeyNumbers* s_numbers;
    static bool s_primesRecovered;
    static EVP_PKEY* s_opensslKey;
};

std::u16string* RSAEncSignTest::s_modulus = nullptr;
std::u16string* RSAEncSignTest::s_public = nullptr;
std::u16string* RSAEncSignTest::s_private = nullptr;
KeyNumbers* RSAEncSignTest::s_numbers = nullptr;
bool RSAEncSignTest::s_primesRecovered = false;
EVP_PKEY* RSAEncSignTest::s_opensslKey = nullptr;

} // namespace

TEST(RSAEncSign, Defaults)
{
    TRSAEncSign rsa;
    EXPECT_EQ(rsa.Version(), "4.3.1.0");
    EXPECT_EQ(rsa.keyLength(), TRSAKeyLength::kl2048);
    EXPECT_EQ(rsa.keyLengthBits(), 2048);
    EXPECT_EQ(rsa.hashFunction(), TRSAhashfunction::sha256);
    EXPECT_EQ(rsa.outputFormat(), TConvertType::hexa);
    EXPECT_EQ(rsa.Unicode(), TUnicode::yesUni);
    EXPECT_TRUE(rsa.constantTime());
    EXPECT_FALSE(rsa.withOpenSSL());
    EXPECT_EQ(rsa.signType(), TRSASignType::pss);
    EXPECT_EQ(rsa.encType(), TRSAEncType::oaep);
    EXPECT_EQ(rsa.pssSaltLen(), 0);
    EXPECT_TRUE(rsa.modulus().empty() && rsa.PublicExponent().empty() && rsa.PrivateExponent().empty());
    // With no key present, changing the key length alone updates the reported bit count.
    rsa.setKeyLength(TRSAKeyLength::kl4096);
    EXPECT_EQ(rsa.keyLengthBits(), 4096);
}

// The setters' length rules, padding completion and zero-extension; a
// refused value leaves the old one in place.
TEST(RSAEncSign, KeySetters)
{
    TRSAEncSign rsa;
    // 512 hex characters are 256 bytes, the size a 2048-bit key needs.
    const std::u16string modulusHex(512, u'A');
    rsa.setModulus(modulusHex);
    EXPECT_EQ(rsa.modulus(), modulusHex);
    rsa.setModulus(u""); // ignored
    EXPECT_EQ(rsa.modulus(), modulusHex);

    // At 3072 bits the expected text is 768 hex characters, so the 512-character value is refused
    // and the stored modulus stays as it was.
    rsa.setKeyLength(TRSAKeyLength::kl3072);
    EXPECT_EQ(messageOf([&] { rsa.setModulus(modulusHex); }), "Modulus length incorrect, must be 768");
    EXPECT_EQ(messageOf([&] { rsa.setPrivateExponent(modulusHex); }), "Private exponent length incorrect, must be 768");
    EXPECT_EQ(rsa.modulus(), modulusHex);
    rsa.setKeyLength(TRSAKeyLength::kl2048);

    TConvert convert;
    // The setter extends the six characters with 58 zeros to the fixed 64 characters, i.e. 32
    // bytes. In the engine's order the zeros are the high bytes.
    rsa.setPublicExponent(convert.KeyRSAOpenSSLToKeyTRSAEncSign(u"010001"));
    EXPECT_EQ(rsa.PublicExponent(), u"010001" + std::u16string(58, u'0'));
    EXPECT_EQ(messageOf([&] { rsa.setPublicExponent(u"0101"); }),
              "Public exponent length incorrect, must be minimum 6");
    EXPECT_EQ(messageOf([&] { rsa.setPublicExponent(std::u16string(66, u'1')); }),
              "Public exponent length incorrect, must be maximum 64");
    EXPECT_EQ(rsa.PublicExponent(), u"010001" + std::u16string(58, u'0'));

    // base64: "=" restored before the length check; e zero-extended through hexa.
    TRSAEncSign b64;
    b64.setOutputFormat(TConvertType::base64);
    // 256 bytes leave one byte over after the groups of three, so the base64 text ends in padding.
    // One '=' is cut off here and the setter must restore it.
    const std::u16string modulus64 = textform::encode(TConvertType::base64, std::vector<std::uint8_t>(256, 0x5A));
    ASSERT_EQ(modulus64.back(), u'=');
    b64.setModulus(modulus64.substr(0, modulus64.size() - 1));
    EXPECT_EQ(b64.modulus(), modulus64);
    b64.setPublicExponent(u"AQAB"); // bytes 01 00 01
    // Zero-extended to 32 bytes like the hex exponent: the three bytes of AQAB stay first and 29
    // zero bytes follow.
    EXPECT_EQ(b64.PublicExponent(), textform::encode(TConvertType::base64, [] {
                  std::vector<std::uint8_t> e(32, 0);
                  e[0] = 1;
                  e[2] = 1;
                  return e;
              }()));
    // 32 bytes give 44 base64 characters, the maximum, and 48 characters exceed it.
    EXPECT_EQ(messageOf([&] { b64.setPublicExponent(std::u16string(48, u'A')); }),
              "Public exponent length incorrect, must be maximum 44");

    TRSAEncSign b32;
    b32.setOutputFormat(TConvertType::base32);
    b32.setPublicExponent(u"AEAAC"); // 01 00 01 without its "==="
    // 32 bytes take 56 base32 characters: 30 bytes fill six groups of eight, and the last two
    // bytes need one more padded group.
    EXPECT_EQ(b32.PublicExponent().size(), 56u);
    EXPECT_EQ(textform::decode(TConvertType::base32, b32.PublicExponent()).size(), 32u);
}

TEST(RSAEncSign, WithOpenSSLReportsAMissingLibrary)
{
    TRSAEncSign rsa;
    // The hook replaces the library names tried, so loading fails and withOpenSSL stays false. The
    // reset restores the usual names for the rest of the binary.
    testhooks::setOpenSSLLibraryNames({"libcryvault-no-such-library.so"});
    EXPECT_EQ(messageOf([&] { rsa.setWithOpenSSL(true); }), "Cannot open \"OpenSSL\" library");
    EXPECT_FALSE(rsa.withOpenSSL());
    testhooks::resetOpenSSLLibraryNames();
    // This test binary links libcrypto, so the usual name loads.
    rsa.setWithOpenSSL(true);
    EXPECT_TRUE(rsa.withOpenSSL());
    rsa.setWithOpenSSL(false);
    EXPECT_FALSE(rsa.withOpenSSL());
}

TEST_F(RSAEncSignTest, GeneratedKeyHasTheStatedShapeAndPassesOpenSSLsCheck)
{
    EXPECT_EQ(s_modulus->size(), 512u);
    EXPECT_EQ(s_private->size(), 512u);
    EXPECT_EQ(s_public->size(), 64u);
    TConvert convert;
    const std::u16string standardModulus = convert.KeyTRSAEncSignToKeyRSAOpenSSL(*s_modulus);
    // 2048 bits exactly: both primes have their two top bits set.
    EXPECT_NE(std::u16string(u"9ABCDEF").find(standardModulus[0]), std::u16string::npos);

    const bignum::BigNum e = bignum::BigNum::fromBytesBigEndian(s_numbers->e);
    EXPECT_TRUE(e.isOdd());
    EXPECT_GT(e.bitLength(), 16u);
    EXPECT_TRUE(bignum::isProbablePrime(e, 20));

    // Everything after this uses p and q, so without them the test stops here.
    ASSERT_TRUE(s_primesRecovered) << "n, e and d do not belong together";
    EXPECT_EQ(BN_num_bits(bn(s_numbers->p).get()), 1024);
    EXPECT_EQ(BN_num_bits(bn(s_numbers->q).get()), 1024);
    const Pkey full = opensslKey(*s_numbers);
    PkeyCtx ctx(EVP_PKEY_CTX_new(full.get(), nullptr), EVP_PKEY_CTX_free);
    EXPECT_EQ(EVP_PKEY_check(ctx.get()), 1);
}

TEST(RSAKeyGeneration, PublicExponentIsFreshEachTime)
{
    // Two draws with the same argument must differ, and each must be prime and between 17 and 256
    // bits long.
    const bignum::BigNum a = rsa::generatePublicExponent(5), b = rsa::generatePublicExponent(5);
    EXPECT_FALSE(a == b);
    for (const auto* e : {&a, &b}) {
        EXPECT_GT(e->bitLength(), 16u);
        EXPECT_LE(e->bitLength(), 256u);
        EXPECT_TRUE(bignum::isProbablePrime(*e, 20));
    }
    EXPECT_EQ(rsa::millerRabinRounds(2048), 5);
    EXPECT_EQ(rsa::millerRabinRounds(4096), 4);
}

TEST(RSAKeyGeneration, RandomFailureIsReported)
{
    TRSAEncSign rsa;
    testhooks::forceRandomFailure(true);
    // With the random source forced to fail, GenerateKeys must throw code -12 and leave no partial
    // key. The hook is switched off right after the call, before the checks.
    const std::int32_t code = codeOf([&] { rsa.GenerateKeys(); });
    testhooks::forceRandomFailure(false);
    EXPECT_EQ(code, -12);
    EXPECT_TRUE(rsa.modulus().empty());
}

TEST(RSAKeyGeneration, PrivateExponentInvertsE)
{
    using bignum::BigNum;
    std::vector<std::uint8_t> bytes(128, 0xA6);
    bytes.back() = 0xA4;
    const BigNum phi = BigNum::fromBytesBigEndian(bytes); // even, prime to 65537
    const BigNum e(65537);
    const BigNum d = rsa::privateExponent(e, phi);
    // d must be the reduced inverse: below phi, with d * e leaving 1 modulo phi.
    EXPECT_TRUE(d < phi);
    EXPECT_EQ((d * e) % phi, BigNum(1));
}

// Both schemes round-trip; ciphertexts differ each time; the limits hold.
TEST_F(RSAEncSignTest, EncryptionLimitsAndRoundTrips)
{
    struct Case {
        TRSAEncType type;
        std::size_t limit;
        std::int32_t tooLong;
    };
    // 190 is 256 - 2 * 32 - 2, the OAEP limit for a 256-byte modulus with SHA-256. 245 is 256 - 11
    // for PKCS #1 v1.5. The third field is the code expected for one byte more.
    for (const Case c : {Case{TRSAEncType::oaep, 190, -327}, Case{TRSAEncType::epkcs1_5, 245, -326}}) {
        auto rsa = engine();
        rsa->setEncType(c.type);
        const std::u16string text = asciiText(c.limit);
        const std::u16string first = rsa->Encrypt(text), second = rsa->Encrypt(text);
        // The ciphertext is the full 256 bytes in hex.
        EXPECT_EQ(first.size(), 512u);
        // Random padding makes two encryptions of the same text differ.
        EXPECT_NE(first, second);
        EXPECT_EQ(rsa->Decrypt(first), text);
        EXPECT_EQ(rsa->Decrypt(second), text);
        EXPECT_EQ(codeOf([&] { rsa->Encrypt(asciiText(c.limit + 1)); }), c.tooLong);
        EXPECT_EQ(rsa->Decrypt(rsa->Encrypt(u"")), u"");
        EXPECT_EQ(rsa->Decrypt(rsa->Encrypt(u"h\u00e9llo \u20ac \U0001F600")), u"h\u00e9llo \u20ac \U0001F600");
        // "é" counts four bytes against the limit.
        EXPECT_EQ(codeOf([&] { rsa->Encrypt(asciiText(c.limit - 3) + u"\u00e9"); }), c.tooLong);
        // limit - 4 ASCII bytes plus the four of "é" land exactly on the limit, e.g. 186 + 4 = 190
        // for OAEP, and must still round-trip.
        EXPECT_EQ(rsa->Decrypt(rsa->Encrypt(asciiText(c.limit - 4) + u"\u00e9")), asciiText(c.limit - 4) + u"\u00e9");
    }
}

TEST_F(RSAEncSignTest, OtherFormatsAndNoUni)
{
    for (TConvertType form : {TConvertType::base64, TConvertType::base64url, TConvertType::base32}) {
        TConvert convert;
        TRSAEncSign rsa(TRSAKeyLength::kl2048, convert.ConvertForm(*s_modulus, TConvertType::hexa, form),
                        convert.ConvertForm(*s_public, TConvertType::hexa, form),
                        convert.ConvertForm(*s_private, TConvertType::hexa, form), TRSAhashfunction::sha256, form,
                        TUnicode::noUni, false);
        const std::u16string cipher = rsa.Encrypt(u"caf\u00e9");
        // Re-encoding the decoded bytes gives the same text, so the output is already in each
        // encoding's canonical form.
        EXPECT_EQ(cipher, textform::encode(form, textform::decode(form, cipher).bytes()));
        EXPECT_EQ(rsa.Decrypt(cipher), u"caf\u00e9");
        EXPECT_EQ(rsa.Verify(u"text", rsa.Sign(u"text")), 0);
    }
}

// OpenSSL decrypts our ciphertexts and we decrypt OpenSSL's, including the
// mapping of "é" to 83 C3 A9 C2.
TEST_F(RSAEncSignTest, EncryptionInteroperatesWithOpenSSL)
{
    struct Case {
        TRSAEncType type;
        int padding;
    };
    for (const Case c :
         {Case{TRSAEncType::oaep, RSA_PKCS1_OAEP_PADDING}, Case{TRSAEncType::epkcs1_5, RSA_PKCS1_PADDING}}) {
        auto rsa = engine();
        rsa->setEncType(c.type);
        // Our ciphertext, hex-decoded, goes through OpenSSL with the same padding and SHA-256 and
        // must come back as the plain bytes.
        const Bytes fromUs =
            opensslCrypt(s_opensslKey, false, c.padding, EVP_sha256(), bytesOfHex(rsa->Encrypt(u"Hello, RSA")));
        EXPECT_EQ(fromUs, (Bytes{'H', 'e', 'l', 'l', 'o', ',', ' ', 'R', 'S', 'A'}));
        EXPECT_EQ(opensslCrypt(s_opensslKey, false, c.padding, EVP_sha256(), bytesOfHex(rsa->Encrypt(u"\u00e9"))),
                  (Bytes{0x83, 0xC3, 0xA9, 0xC2}));

        // The reverse direction: OpenSSL encrypts, and our engine must decrypt to the text,
        // including the four bytes that stand for "é".
        const Bytes fromOpenSSL = opensslCrypt(s_opensslKey, true, c.padding, EVP_sha256(), {'a', 'b', 'c'});
        EXPECT_EQ(rsa->Decrypt(hexOf(fromOpenSSL)), u"abc");
        const Bytes mapped = opensslCrypt(s_opensslKey, true, c.padding, EVP_sha256(), {0x83, 0xC3, 0xA9, 0xC2});
        EXPECT_EQ(rsa->Decrypt(hexOf(mapped)), u"\u00e9");
        // Only what follows the last zero byte is the text.
        const Bytes zero = opensslCrypt(s_opensslKey, true, c.padding, EVP_sha256(), {'a', 0, 'b', 0, 'c', 'd'});
        EXPECT_EQ(rsa->Decrypt(hexOf(zero)), u"cd");
    }
    // SHA-1 OAEP: refused for encryption, accepted for decryption.
    auto rsa = engine();
    rsa->setHashFunction(TRSAhashfunction::sha1);
    // Encryption with SHA-1 must throw -107, while a ciphertext OpenSSL made with SHA-1 OAEP still
    // decrypts.
    EXPECT_EQ(codeOf([&] { rsa->Encrypt(u"x"); }), -107);
    EXPECT_EQ(rsa->Decrypt(hexOf(opensslCrypt(s_opensslKey, true, RSA_PKCS1_OAEP_PADDING, EVP_sha1(), {'o', 'k'}))),
              u"ok");
}

// Every decryption failure gives the one code -314, whatever the scheme, and
// the message of the scheme: the same for every way the cipher text is bad.
TEST_F(RSAEncSignTest, DecryptionFailures)
{
    struct Scheme {
        TRSAEncType type;
        TRSAEncType other;
        std::string message;
    };
    const Scheme schemes[] = {
        {TRSAEncType::oaep, TRSAEncType::epkcs1_5, "error : in RSA OAEP, the decryption fails!"},
        {TRSAEncType::epkcs1_5, TRSAEncType::oaep, "error : in RSA PKCS#1 v1.5, the decryption fails!"},
    };
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.message);
        auto rsa = engine();
        // otherCipher is made under the other scheme, so it is a well-formed ciphertext that this
        // scheme must still reject.
        rsa->setEncType(scheme.other);
        const std::u16string otherCipher = rsa->Encrypt(u"secret");
        rsa->setEncType(scheme.type);
        const std::u16string cipher = rsa->Encrypt(u"secret");
        ASSERT_EQ(rsa->Decrypt(cipher), u"secret");

        std::u16string damaged = cipher;
        // Flips one hex digit, so the ciphertext keeps its length but its number changes.
        damaged[100] = damaged[100] == u'0' ? u'1' : u'0';
        const std::u16string cases[] = {
            damaged,
            cipher.substr(0, 510), // 255 bytes
            cipher + u"00",        // 257 bytes
            u"",
            hexOf(fitted(s_numbers->n, 256)), // c = n, not below n
            otherCipher,                      // made for the other scheme
        };
        // Each bad input must give the scheme's one message and -314, so the error does not tell
        // which check refused it.
        for (const std::u16string& c : cases) {
            EXPECT_EQ(messageOf([&] { rsa->Decrypt(c); }), scheme.message) << std::string(c.begin(), c.end());
            EXPECT_EQ(codeOf([&] { rsa->Decrypt(c); }), -314);
        }

        // A wrong private exponent.
        TRSAEncSign wrong(TRSAKeyLength::kl2048, *s_modulus, *s_public, std::u16string(512, u'3'),
                          TRSAhashfunction::sha256, TConvertType::hexa, TUnicode::yesUni, true);
        // A private exponent of the right length but the wrong value must fail with the same
        // message and code.
        wrong.setEncType(scheme.type);
        EXPECT_EQ(messageOf([&] { wrong.Decrypt(cipher); }), scheme.message);
        EXPECT_EQ(codeOf([&] { wrong.Decrypt(cipher); }), -314);
    }
}

// Our signatures verify with OpenSSL and OpenSSL's verify here: PSS with
// salts of 20 and 32 bytes, PKCS #1 v1.5 with every hash.
TEST_F(RSAEncSignTest, SignaturesInteroperateWithOpenSSL)
{
    const Bytes message = {'s', 'i', 'g', 'n', ' ', 'm', 'e'};
    struct Case {
        TRSASignType type;
        TRSAhashfunction hash;
        std::int32_t salt;
    };
    const Case cases[] = {
        {TRSASignType::pss, TRSAhashfunction::sha256, 20},     {TRSASignType::pss, TRSAhashfunction::sha256, 32},
        {TRSASignType::pss, TRSAhashfunction::sha512, 20},     {TRSASignType::spkcs1_5, TRSAhashfunction::sha1, 0},
        {TRSASignType::spkcs1_5, TRSAhashfunction::sha256, 0}, {TRSASignType::spkcs1_5, TRSAhashfunction::sha384, 0},
        {TRSASignType::spkcs1_5, TRSAhashfunction::sha512, 0},
    };
    for (const Case& c : cases) {
        // Packs the hash enum and the salt into one number so the failing case can be told apart.
        SCOPED_TRACE(static_cast<int>(c.hash) * 100 + c.salt);
        auto rsa = engine();
        rsa->setSignType(c.type);
        rsa->setHashFunction(c.hash);
        rsa->setPssSaltLen(c.salt);
        const int padding = c.type == TRSASignType::pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING;
        const Bytes ours = bytesOfHex(rsa->Sign(unitsOf(message)));
        ASSERT_EQ(ours.size(), 256u);
        // In verify mode the helper is expected to return the single byte 1 when OpenSSL accepts
        // our signature.
        EXPECT_EQ(opensslSignature(s_opensslKey, false, padding, c.salt, opensslHash(c.hash), message, ours), Bytes{1});
        const Bytes theirs = opensslSignature(s_opensslKey, true, padding, c.salt, opensslHash(c.hash), message);
        EXPECT_EQ(rsa->Verify(unitsOf(message), hexOf(theirs)), 0);
        // A one-letter change of the message must fail with -316, so the acceptance above means
        // something.
        EXPECT_EQ(rsa->Verify(u"sign mE", hexOf(theirs)), -316);
    }
}

TEST_F(RSAEncSignTest, SignAndVerifyRules)
{
    auto rsa = engine();
    EXPECT_EQ(rsa->pssSaltLen(), 0);
    const std::u16string signature = rsa->Sign(u"Caf\u00e9 text");
    EXPECT_EQ(rsa->pssSaltLen(), 20); // 0 stands for 20 and stays 20
    EXPECT_EQ(rsa->Verify(u"Caf\u00e9 text", signature), 0);
    EXPECT_EQ(rsa->Verify(u"Caf\u00e9 texT", signature), -316);
    EXPECT_NE(rsa->Sign(u"x"), rsa->Sign(u"x")); // random salt

    // A signature that does not decode to k bytes, or is not below n.
    EXPECT_EQ(rsa->Verify(u"x", signature.substr(2)), -316);
    EXPECT_EQ(rsa->Verify(u"x", signature + u"00"), -316);
    EXPECT_EQ(rsa->Verify(u"x", u""), -316);
    EXPECT_EQ(rsa->Verify(u"x", hexOf(fitted(s_numbers->n, 256))), -316);

    // Salt lengths must fit: emLen = 256 >= 32 + sLen + 2.
    rsa->setPssSaltLen(222);
    EXPECT_EQ(rsa->Verify(u"t", rsa->Sign(u"t")), 0);
    rsa->setPssSaltLen(223);
    EXPECT_EQ(codeOf([&] { rsa->Sign(u"t"); }), -315);
    // A negative salt length is refused for signing, and verifying a salt-20 signature with it set
    // fails.
    rsa->setPssSaltLen(-1);
    EXPECT_EQ(codeOf([&] { rsa->Sign(u"t"); }), -315);
    EXPECT_EQ(rsa->Verify(u"t", signature), -316);

    rsa->setPssSaltLen(20);
    rsa->setHashFunction(TRSAhashfunction::sha1);
    EXPECT_EQ(messageOf([&] { rsa->Sign(u"t"); }),
              "error : sha-1 is supported only for signature verification and decryption");
    // With SHA-1 still set, v1.5 signing is accepted, unlike PSS above.
    rsa->setSignType(TRSASignType::spkcs1_5);
    EXPECT_EQ(rsa->Verify(u"t", rsa->Sign(u"t")), 0);
    // Deterministic v1.5 signatures do not depend on the exponentiation routine.
    const std::u16string constant = rsa->Sign(u"same");
    rsa->setConstantTime(false);
    EXPECT_EQ(rsa->Sign(u"same"), constant);
}

// Operations without the key parts they need refuse with the messages of
// Sign and Verify, before reading any key bytes.
TEST_F(RSAEncSignTest, MissingKeysAreRefused)
{
    TRSAEncSign none;
    // A default engine has no key, so every operation stops at the modulus check first.
    EXPECT_EQ(messageOf([&] { none.Encrypt(u"x"); }), "The modulus is empty!");
    EXPECT_EQ(messageOf([&] { none.Decrypt(u"00"); }), "The modulus is empty!");
    EXPECT_EQ(messageOf([&] { none.Sign(u"x"); }), "The modulus is empty!");
    EXPECT_EQ(messageOf([&] { none.Verify(u"x", u"00"); }), "The modulus is empty!");

    // Public-only and private-only engines pass the modulus check and then fail on whichever
    // exponent their operation needs.
    TRSAEncSign publicOnly(TRSAKeyLength::kl2048, *s_modulus, *s_public, TRSAhashfunction::sha256, TConvertType::hexa,
                           TUnicode::yesUni);
    EXPECT_EQ(messageOf([&] { publicOnly.Decrypt(u"00"); }), "The private exponent is empty!");
    EXPECT_EQ(messageOf([&] { publicOnly.Sign(u"x"); }), "The private exponent is empty!");
    TRSAEncSign privateOnly;
    privateOnly.setModulus(*s_modulus);
    privateOnly.setPrivateExponent(*s_private);
    EXPECT_EQ(messageOf([&] { privateOnly.Encrypt(u"x"); }), "The public exponent is empty!");
    EXPECT_EQ(messageOf([&] { privateOnly.Verify(u"x", u"00"); }), "The public exponent is empty!");

    // A modulus of the right text length whose number is even or too short.
    TRSAEncSign even(TRSAKeyLength::kl2048, std::u16string(512, u'2'), *s_public, TRSAhashfunction::sha256,
                     TConvertType::hexa, TUnicode::yesUni);
    EXPECT_EQ(codeOf([&] { even.Encrypt(u"x"); }), -300);
    // The final "00" is the top byte in the engine's order, so the number has only 255 significant
    // bytes although the text has 512 characters.
    TRSAEncSign shortModulus(TRSAKeyLength::kl2048, std::u16string(510, u'F') + u"00", *s_public,
                             TRSAhashfunction::sha256, TConvertType::hexa, TUnicode::yesUni);
    EXPECT_EQ(codeOf([&] { shortModulus.Encrypt(u"x"); }), -300);
    // Keys of another size than keyLength, left there by a later change of keyLength.
    auto resized = engine();
    // The stored 2048-bit key no longer matches 4096 bits, and using it is refused with -300
    // instead of being read at the wrong size.
    resized->setKeyLength(TRSAKeyLength::kl4096);
    EXPECT_EQ(codeOf([&] { resized->Encrypt(u"x"); }), -300);
}

// A file signed by its digest gives the signature of its bytes as message:
// OpenSSL verifies it, and v1.5 (deterministic) equals Sign of the same bytes.
TEST_F(RSAEncSignTest, FileSignatures)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "cryvault-rsa-file-signature.bin";
    // Overwrites the temporary file with the given bytes.
    auto save = [&](const Bytes& bytes) {
        if (FILE* f = std::fopen(path.string().c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    };
    Bytes content(200000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    save(content);
    auto rsa = engine(TUnicode::noUni);
    // A PSS file signature with the default salt of 20, checked by OpenSSL against all 200000
    // bytes.
    const Bytes pss = bytesOfHex(rsa->SignFile(path));
    EXPECT_EQ(opensslSignature(s_opensslKey, false, RSA_PKCS1_PSS_PADDING, 20, EVP_sha256(), content, pss), Bytes{1});
    EXPECT_EQ(rsa->VerifySignatureFile(path, hexOf(pss)), 0);
    // The file signature also verifies as a signature of the same bytes given as text units, so
    // the file and message paths hash the same data.
    EXPECT_EQ(rsa->Verify(unitsOf(content), hexOf(pss)), 0);

    rsa->setSignType(TRSASignType::spkcs1_5);
    rsa->setHashFunction(TRSAhashfunction::sha512);
    const std::u16string v15 = rsa->SignFile(path);
    // v1.5 is deterministic, so signing the file and signing its bytes must give identical text.
    EXPECT_EQ(v15, rsa->Sign(unitsOf(content)));
    EXPECT_EQ(opensslSignature(s_opensslKey, false, RSA_PKCS1_PADDING, 0, EVP_sha512(), content, bytesOfHex(v15)),
              Bytes{1});
    EXPECT_EQ(rsa->VerifySignatureFile(path, v15), 0);
    // One flipped bit in the middle of the file must make the old signature fail with -316.
    content[150000] ^= 1;
    save(content);
    EXPECT_EQ(rsa->VerifySignatureFile(path, v15), -316);

    rsa->setHashFunction(TRSAhashfunction::sha1);
    // SHA-1 is refused for both file operations, with its own message.
    EXPECT_EQ(messageOf([&] { rsa->SignFile(path); }), "sha1 is only supported for X509 certificate compatibility");
    EXPECT_EQ(messageOf([&] { rsa->VerifySignatureFile(path, v15); }),
              "sha1 is only supported for X509 certificate compatibility");
    // With the file gone, SignFile must throw EFileError rather than ECryptoPack.
    std::filesystem::remove(path);
    rsa->setHashFunction(TRSAhashfunction::sha256);
    EXPECT_THROW(rsa->SignFile(path), EFileError);
}

#ifndef _WIN32
// A pipe reports no size: its bytes are signed all the same, to their end.
TEST_F(RSAEncSignTest, FileSignatureReadsAPipeToItsEnd)
{
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() / "cryvault-rsa-sign-fifo";
    // mkfifo fails on an existing path, so any FIFO left behind is removed first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Bytes content(300000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 13 + (i >> 11));
    // Opening a FIFO for writing blocks until a reader opens it. The writer therefore runs on its
    // own thread while SignFile reads, and join waits for it after signing.
    std::thread writer([&] {
        if (FILE* f = std::fopen(fifo.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
    });
    auto rsa = engine(TUnicode::noUni);
    rsa->setSignType(TRSASignType::spkcs1_5);
    std::u16string signature;
    EXPECT_NO_THROW(signature = rsa->SignFile(fifo));
    writer.join();
    std::filesystem::remove(fifo);
    // The v1.5 signature must equal the signature of all 300000 bytes, which shows the read did
    // not stop early.
    EXPECT_EQ(signature, rsa->Sign(unitsOf(content)));
}
#endif

// Random ciphertexts and signatures of every length and form are refused
// with the engine's own codes, never read past (the sanitized run checks).
TEST_F(RSAEncSignTest, RandomInputsAreRefused)
{
    std::mt19937 random(11);
    for (TConvertType form :
         {TConvertType::hexa, TConvertType::base64, TConvertType::base64url, TConvertType::base32}) {
        TConvert convert;
        TRSAEncSign rsa(TRSAKeyLength::kl2048, convert.ConvertForm(*s_modulus, TConvertType::hexa, form),
                        convert.ConvertForm(*s_public, TConvertType::hexa, form),
                        convert.ConvertForm(*s_private, TConvertType::hexa, form), TRSAhashfunction::sha256, form,
                        TUnicode::yesUni, true);
        for (std::size_t length : {1u, 17u, 255u, 256u, 257u, 600u}) {
            Bytes bytes(length);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(random());
            // n has its top bit set, so clearing the first byte's top bit keeps a 256-byte value
            // below n and lets it reach the padding checks.
            bytes[0] &= 0x7F; // below n for the k-byte cases
            const std::u16string text = textform::encode(form, bytes);
            EXPECT_EQ(codeOf([&] { rsa.Decrypt(text); }), -314) << length;
            EXPECT_EQ(rsa.Verify(u"m", text), -316) << length;
            // The schemes alternate after each length, so both encryption and both signature
            // schemes meet random input within one format.
            rsa.setEncType(rsa.encType() == TRSAEncType::oaep ? TRSAEncType::epkcs1_5 : TRSAEncType::oaep);
            rsa.setSignType(rsa.signType() == TRSASignType::pss ? TRSASignType::spkcs1_5 : TRSASignType::pss);
        }
    }
}

// The public exponent is checked where it is used: odd and 2^16 < e < 2^256.
// Engine form, least significant byte first.
TEST_F(RSAEncSignTest, PublicExponentMustBeOddAndInRange)
{
    struct Case {
        std::u16string e;
        bool accepted;
    };
    // In engine order "110001" is the bytes 11 00 01, i.e. 0x010011 = 65553: odd and above 2^16,
    // so it is accepted.
    const Case cases[] = {
        {u"010001", true},                // 65537
        {std::u16string(64, u'F'), true}, // 2^256 - 1
        {u"110001", true},
        {u"100010", false}, // "10001" shifted by a nibble: 0x100010, even
        {u"030000", false}, // 3, below 2^16
        {u"FFFF00", false}, // 65535
        {u"000001", false}, // 65536
        {u"010000", false}, // 1
        {u"000000", false},
        {u"0000000000000000000000000000000000000000000000000000000000000080", false}, // even, 256 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.e.begin(), c.e.end()));
        TRSAEncSign rsa(TRSAKeyLength::kl2048, *s_modulus, c.e, TRSAhashfunction::sha256, TConvertType::hexa,
                        TUnicode::yesUni);
        const std::int32_t expected = c.accepted ? 0 : -304;
        EXPECT_EQ(codeOf([&] { rsa.Encrypt(u"x"); }), expected);
        // An all-zero signature must not throw for a valid e, only for a bad one, so codeOf is 0
        // in the accepted cases.
        EXPECT_EQ(codeOf([&] { rsa.Verify(u"x", std::u16string(512, u'0')); }), c.accepted ? 0 : -304);
        // The exponent check applies to v1.5 encryption too, which gives the same code.
        rsa.setEncType(TRSAEncType::epkcs1_5);
        EXPECT_EQ(codeOf([&] { rsa.Encrypt(u"x"); }), expected);
    }
    TRSAEncSign even(TRSAKeyLength::kl2048, *s_modulus, u"100010", TRSAhashfunction::sha256, TConvertType::hexa,
                     TUnicode::yesUni);
    EXPECT_EQ(messageOf([&] { even.Encrypt(u"x"); }),
              "error : in RSA, the parameter e must be odd and 2^16 < e < 2^256");
}
