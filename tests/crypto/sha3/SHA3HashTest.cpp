/*
 * Checks TSHA3Hash and the Keccak permutation against vector files, Wycheproof HMAC and KMAC cases
 * and, when CRYVAULT_TEST_ORACLES is set, OpenSSL's digests of the same bytes. Messages enter as
 * one char16_t per byte through units, and hex output comes back as bytes through hexBytes. Most
 * engines are set to noUni so that each unit is read as one byte. onEveryPath runs a body once
 * with the processor's features and once with all of them masked by cpu::ScopedDisable, so the
 * fast and portable Keccak builds face the same checks.
 */
#include "crypto/ByteStream.h"
#include "crypto/Convert.h"
#include "crypto/CpuFeatures.h"
#include "crypto/CryptoError.h"
#include "crypto/sha3/Keccak.h"
#include "crypto/sha3/SHA3Hash.h"

#include "support/VectorFile.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace cryvault;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Widens each byte to one char16_t of the same value, 0 to 255; under TUnicode::noUni the engine
// reads each unit back as that one byte.
std::u16string units(const Bytes& bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

// Reads hex text two digits at a time, in either case; an empty string gives no bytes and an odd
// final digit is dropped.
Bytes hexBytes(const std::u16string& hex)
{
    Bytes out;
    // Testing i + 1 rather than i keeps a lone last digit from being read past the end.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(
            std::stoi(std::string(hex.begin() + long(i), hex.begin() + long(i) + 2), nullptr, 16)));
    return out;
}

#if CRYVAULT_TEST_ORACLES
// The same seed gives the same bytes on every run, each the low eight bits of one mt19937 draw, so
// a failing length can be replayed.
Bytes pseudoRandom(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}
#endif

#if CRYVAULT_TEST_ORACLES
// OpenSSL's digest of the bytes, as the independent oracle.
Bytes openssl(const EVP_MD* md, const Bytes& data, std::size_t outputBytes)
{
    // Sized by the caller, so for a fixed-size digest outputBytes must be at least the digest's
    // own length.
    Bytes out(outputBytes);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    // SHAKE digests carry the XOF flag and take their length from EVP_DigestFinalXOF; SHA3 digests
    // write their fixed length.
    if (EVP_MD_flags(md) & EVP_MD_FLAG_XOF)
        EVP_DigestFinalXOF(ctx, out.data(), out.size());
    else
        EVP_DigestFinal_ex(ctx, out.data(), nullptr);
    EVP_MD_CTX_free(ctx);
    return out;
}
#endif

#if CRYVAULT_TEST_ORACLES
// One row per algorithm: the TSHA3Hash settings and the OpenSSL digest that should produce the
// same bytes.
struct Setting {
    const char* name;
    TSHA3Type type;
    // Output length in bits; the oracle is asked for bits / 8 bytes, e.g. 1600 gives 200.
    int bits;
    // Passed to setVersion: 256 selects SHAKE128 and 512 SHAKE256, as the strength in KnownAnswers
    // does; the SHA3 rows carry 256 too.
    int version;
    const EVP_MD* (*md)();
};

const Setting Settings[] = {
    {"SHA3-224", TSHA3Type::tsha, 224, 256, EVP_sha3_224},
    {"SHA3-256", TSHA3Type::tsha, 256, 256, EVP_sha3_256},
    {"SHA3-384", TSHA3Type::tsha, 384, 256, EVP_sha3_384},
    {"SHA3-512", TSHA3Type::tsha, 512, 256, EVP_sha3_512},
    // 200 bytes of output cross SHAKE128's and SHAKE256's rate while squeezing.
    {"SHAKE128", TSHA3Type::txof, 1600, 256, EVP_shake128},
    {"SHAKE256", TSHA3Type::txof, 1600, 512, EVP_shake256},
};

// The type is set before the size because setHashSizeBits checks against the current type: in tsha
// mode 1600 would be refused as not 224, 256, 384 or 512.
TSHA3Hash engineFor(const Setting& s)
{
    TSHA3Hash hash;
    hash.setAType(s.type);
    hash.setVersion(s.version);
    hash.setHashSizeBits(s.bits);
    // noUni so the pseudo-random bytes pass through unchanged instead of being encoded as text.
    hash.setUnicode(TUnicode::noUni);
    return hash;
}
#endif

// Every test body runs once as the processor allows and once on the portable path.
template<typename Body>
void onEveryPath(Body body)
{
    {
        SCOPED_TRACE("fast paths");
        body();
    }
    // The mask lasts until this function returns, so only the second pass is forced onto the
    // portable code and the next test starts unmasked.
    cpu::ScopedDisable portable(cpu::parseFeatureNames("all"));
    SCOPED_TRACE("portable path");
    body();
}

} // namespace

TEST(SHA3Hash, KnownAnswers)
{
    const auto vectors = readVectorFile("crypto/sha3.vec");
    // An empty read fails at once instead of passing with no cases.
    ASSERT_FALSE(vectors.empty());
    onEveryPath([&] {
        for (const TestVector& v : vectors) {
            SCOPED_TRACE(v.where());
            const std::string& f = v.section;
            TSHA3Hash hash;
            hash.setUnicode(TUnicode::noUni);
            // Names ending in 128 take version 256 and all others 512, e.g. KMAC128 gives 256.
            const int strength = f.ends_with("128") ? 256 : 512;
            std::u16string result;
            if (f.starts_with("SHA3-")) {
                // The digits after the five-character prefix give the size, e.g. SHA3-384 gives
                // 384.
                hash.setHashSizeBits(std::stoi(f.substr(5)));
                Bytes msg;
                // Repeat, when present, concatenates Msg that many times to build a long message;
                // without it the message is Msg once.
                for (long long i = 0; i < (v.has("Repeat") ? v.number("Repeat") : 1); ++i)
                    for (auto b : v.hex("Msg"))
                        msg.push_back(b);
                result = hash.Hash(units(msg));
            } else {
                // txof first, so Bits is checked against the XOF rule instead of the four SHA3
                // sizes.
                hash.setAType(TSHA3Type::txof);
                hash.setVersion(strength);
                hash.setHashSizeBits(static_cast<int>(v.number("Bits")));
                if (f.starts_with("SHAKE"))
                    result = hash.Hash(units(v.hex("Msg")));
                else if (f.starts_with("cSHAKE"))
                    result = hash.cSHAKEHash(units(v.hex("Data")), v.text("Custom"));
                else if (f.starts_with("KMAC"))
                    result = hash.KMACHash(units(v.hex("Key")), units(v.hex("Data")), v.text("Custom"));
                else {
                    // Tuple holds comma-separated hex elements; each is decoded by wrapping it in
                    // a throwaway TestVector under the key E, so the vector file's own hex parser
                    // is used.
                    std::vector<std::u16string> tuple;
                    std::stringstream list(v.raw("Tuple"));
                    std::string element;
                    while (std::getline(list, element, ','))
                        tuple.push_back(units(TestVector{"", 0, "", {{"E", element}}}.hex("E")));
                    result = hash.TupleHash(tuple, v.text("Custom"));
                }
            }
            // Compared as bytes, so the case of the engine's hex digits does not matter.
            EXPECT_EQ(hexBytes(result), v.hex("Out"));
        }
    });
}

TEST(SHA3Hash, WycheproofHmacSha3)
{
    const auto vectors = readVectorFile("crypto/wycheproof/hmac_sha3.vec");
    // The exact count makes a truncated vector file fail instead of quietly testing fewer cases.
    ASSERT_EQ(vectors.size(), 348u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        const int bits = v.section.starts_with("HMACSHA3-256") ? 256 : 512;
        // The number after the slash is the tag length in bits, e.g. a section ending in /128
        // gives 16 tag bytes.
        const std::size_t tagBytes = std::stoul(v.section.substr(v.section.find('/') + 1)) / 8;
        TSHA3Hash hash(bits, TConvertType::hexa, TUnicode::noUni);
        const Bytes full = hexBytes(hash.HMAC(units(v.hex("Msg")), units(v.hex("Key"))));
        const Bytes tag = v.hex("Tag");
        // A tag counts as valid only with the section's truncated length and equal to that prefix
        // of the full HMAC; the size test comes first.
        const bool matches = tag.size() == tagBytes && Bytes(full.begin(), full.begin() + long(tagBytes)) == tag;
        EXPECT_EQ(matches, v.raw("Result") == "valid");
        // VerifyHMAC takes a whole tag, so only untruncated sections reach it; it returns 0 on a
        // match and -1007 otherwise.
        if (tagBytes == full.size()) {
            // The tag bytes go back to hex text, the form VerifyHMAC compares with.
            TConvert hex;
            EXPECT_EQ(hash.VerifyHMAC(units(v.hex("Msg")), units(v.hex("Key")), hex.CharToFormat(tag)),
                      v.raw("Result") == "valid" ? 0 : -1007);
        }
    }
}

TEST(SHA3Hash, WycheproofKmac)
{
    const auto vectors = readVectorFile("crypto/wycheproof/kmac.vec");
    ASSERT_EQ(vectors.size(), 435u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        // The number after the slash is the output length in bits; the fourth constructor argument
        // is the version, 256 for KMAC128 and 512 otherwise.
        const int bits = std::stoi(v.section.substr(v.section.find('/') + 1));
        TSHA3Hash hash(bits, TConvertType::hexa, TUnicode::noUni, v.section.starts_with("KMAC128") ? 256 : 512);
        const Bytes tag = hexBytes(hash.KMACHash(units(v.hex("Key")), units(v.hex("Msg")), u""));
        // An invalid case must produce a tag other than the listed one.
        EXPECT_EQ(tag == v.hex("Tag"), v.raw("Result") == "valid");
    }
}

#if CRYVAULT_TEST_ORACLES
// Lengths around the rates (SHA3-256 and SHAKE256: 136, SHAKE128: 168) and
// around the stream chunk of 31824 bytes, through Hash and HashStream alike.
TEST(SHA3Hash, MatchesOpenSslAroundRatesAndChunks)
{
    const std::size_t lengths[] = {0,   1,   71,  72,  73,  135,   136,   137,   143,
                                   144, 145, 167, 168, 169, 31823, 31824, 31825, 63648};
    // One buffer serves every length: each message is its first n bytes, and 63648 is twice the
    // chunk.
    const Bytes data = pseudoRandom(63648, 7);
    onEveryPath([&] {
        for (const Setting& s : Settings) {
            // One engine is reused over all lengths, so any state left by an earlier Hash or
            // HashStream would show as a mismatch.
            TSHA3Hash hash = engineFor(s);
            for (std::size_t n : lengths) {
                SCOPED_TRACE(std::string(s.name) + " length " + std::to_string(n));
                const Bytes msg(data.begin(), data.begin() + long(n));
                const Bytes expected = openssl(s.md(), msg, static_cast<std::size_t>(s.bits / 8));
                EXPECT_EQ(hexBytes(hash.Hash(units(msg))), expected);
                MemoryStream stream(msg);
                stream.seek(n / 2); // HashStream starts from position 0 whatever the position
                EXPECT_EQ(hexBytes(hash.HashStream(stream)), expected);
                // Progress reads 100 after every stream, including an empty one.
                EXPECT_EQ(hash.Progress(), 100);
            }
        }
    });
}
#endif

// Each build the dispatcher can pick (AVX-512, BMI, the ARM SHA-3
// instructions, portable) against the portable one.
TEST(SHA3Hash, KeccakFastAndPortablePermutationsAgree)
{
    // An empty mask leaves the fastest build, avx512f and sha3 push the dispatcher off the AVX-512
    // and ARM builds, and all compares the portable code with itself.
    for (const char* masked : {"", "avx512f", "sha3", "all"}) {
        cpu::ScopedDisable disable(cpu::parseFeatureNames(masked));
        std::uint64_t a[25], b[25];
        // Reseeded for each mask, so every build sees the same 50 starting states.
        std::mt19937_64 rng(11);
        for (int trial = 0; trial < 50; ++trial) {
            for (int i = 0; i < 25; ++i)
                a[i] = b[i] = rng();
            keccak::permute(a);
            keccak::permutePortable(b);
            // provider() names the build that ran, for the failure message.
            ASSERT_TRUE(std::equal(a, a + 25, b)) << "masked: " << masked << " " << keccak::provider();
        }
    }
}

// The agreement above proves nothing about a build that never ran.
TEST(SHA3Hash, KeccakRunsTheProcessorsBuild)
{
    using namespace cpu;
    // What CRYVAULT_CPU_DISABLE leaves, as each path starts from it.
    const std::uint32_t usable = detected() & ~disabled();
    const std::string fastest = keccak::provider();
#if defined(__aarch64__)
    EXPECT_EQ(fastest, (usable & SHA3) ? "armv8-sha3" : "portable");
#elif defined(__x86_64__)
    // AVX-512 needs both the F and VL features; without them BMI2 comes next, then the portable
    // code.
    EXPECT_EQ(fastest, (usable & AVX512F) && (usable & AVX512VL) ? "avx512" : (usable & BMI2) ? "bmi2" : "portable");
#endif
    ScopedDisable none(parseFeatureNames("all"));
    // With every feature masked the dispatcher reports the portable build.
    EXPECT_STREQ(keccak::provider(), "portable");
}

#if CRYVAULT_TEST_ORACLES
TEST(SHA3Hash, HashFileEqualsOneShotAndReportsProgressPerChunk)
{
    // The process id keeps parallel runs from sharing one file.
    const auto path = std::filesystem::temp_directory_path() / ("sha3_hashfile_" + std::to_string(::getpid()));
    const Bytes data = pseudoRandom(100000, 3);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    // 800 bits of SHAKE128 output, i.e. 100 bytes, as base64 text.
    TSHA3Hash hash(800, TConvertType::base64, TUnicode::noUni, 256);
    std::vector<int> seen;
    // Called once per chunk with the progress so far.
    hash.OnChange = [&](TCryptEngine& sender) { seen.push_back(sender.Progress()); };
    const std::u16string fromFile = hash.HashFile(path);
    std::filesystem::remove(path);
    // 100000 bytes in chunks of 31824: after 31824, 63648 and 95472 bytes the truncated
    // percentages are 31, 63 and 95, and the short last chunk gives 100.
    EXPECT_EQ(seen, (std::vector<int>{31, 63, 95, 100}));
    EXPECT_EQ(fromFile, hash.Hash(units(data)));
    TConvert b64(TConvertType::base64);
    EXPECT_EQ(b64.FormatToChar(fromFile).toVector(), openssl(EVP_shake128(), data, 100));
    // The file was removed above, so opening it now raises EFileError.
    EXPECT_THROW(hash.HashFile(path), EFileError);
}
#endif

#if CRYVAULT_TEST_ORACLES
TEST(SHA3Hash, DefaultsAndTextConversion)
{
    // Defaults: a 256-bit SHA3 digest as hex text, with input text encoded as UTF-8.
    TSHA3Hash hash;
    EXPECT_EQ(hash.Hash(u""), u"A7FFC6F8BF1ED76651C14756A061D662F580FF4DE43B49FA82D80A4B80F8434A");
    const std::u16string utf8 = hash.Hash(u"\u00E9");
    // U+00E9 is hashed as its two UTF-8 bytes C3 A9.
    EXPECT_EQ(hexBytes(utf8), openssl(EVP_sha3_256(), {0xC3, 0xA9}, 32));
    hash.setUnicode(TUnicode::noUni);
    // Under noUni the same unit is taken as the single byte E9.
    EXPECT_EQ(hexBytes(hash.Hash(u"\u00E9")), openssl(EVP_sha3_256(), {0xE9}, 32));

    TSHA3Hash xof(800, TConvertType::hexa, TUnicode::yesUni, 256);
    // 800 bits are 100 bytes, i.e. 200 hex digits.
    EXPECT_EQ(xof.Hash(u"abc").size(), 200u);
    xof.setHashSizeBits(0);
    // A zero length is accepted in txof mode and yields empty output.
    EXPECT_EQ(xof.Hash(u"abc"), u"");
    xof.setHashSizeBits(256);
    // With empty data and customization cSHAKEHash must agree with plain SHAKE, as cSHAKE reduces
    // to SHAKE when name and customization are empty.
    EXPECT_EQ(xof.cSHAKEHash(u"", u""), xof.Hash(u""));
    xof.setVersion(512);
    // setVersion(512) switches to SHAKE256 and keeps the 256-bit length set above.
    EXPECT_EQ(hexBytes(xof.Hash(u"abc")), openssl(EVP_shake256(), {'a', 'b', 'c'}, 32));
}
#endif

TEST(SHA3Hash, SettersRefuseWithTheirMessagesAndKeepTheOldValue)
{
    // Reduces a thrown ECryptoPack to message|FCode, or no error if nothing is thrown, so each
    // assertion checks text and code together.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const ECryptoPack& e) {
            return std::string(e.what()) + "|" + std::to_string(e.FCode);
        }
        return std::string("no error");
    };
    TSHA3Hash hash;
    EXPECT_EQ(message([&] { hash.setHashSizeBits(104); }),
              "The size of the hash is incorrect, must be 224, 256, 384 or 512|0");
    // The refused 104 leaves the previous 256 in place.
    EXPECT_EQ(hash.hashSizeBits(), 256);
    EXPECT_EQ(message([&] { hash.setVersion(384); }), "The version is incorrect, must be 256 or 512|0");
    EXPECT_EQ(hash.version(), 256);
    // All three customizable functions are refused while the type is tsha.
    EXPECT_EQ(message([&] { hash.cSHAKEHash(u"a", u"b"); }), "This function can only be used in txof mode|0");
    EXPECT_EQ(message([&] { hash.KMACHash(u"k", u"a", u""); }), "This function can only be used in txof mode|0");
    EXPECT_EQ(message([&] { hash.TupleHash({u"a"}, u""); }), "This function can only be used in txof mode|0");

    hash.setAType(TSHA3Type::txof);
    // In txof mode every length that is not a multiple of 8 is refused, negatives included.
    EXPECT_EQ(message([&] { hash.setHashSizeBits(100); }), "The SHA 3 XOF output length must be a multiple of 8!|0");
    EXPECT_EQ(message([&] { hash.setHashSizeBits(-8); }), "The SHA 3 XOF output length must be a multiple of 8!|0");
    // 104 is accepted in txof mode and survives the switch back to tsha; the refusal only comes
    // when hashing, with code -1004.
    hash.setHashSizeBits(104);
    hash.setAType(TSHA3Type::tsha);
    EXPECT_EQ(message([&] { hash.Hash(u"x"); }),
              "error : the length of the output is not supported by these SHA-3 basic functions. Please use SHA3XOF "
              "instead.|-1004");
    MemoryStream empty;
    // HashStream refuses as well, even on an empty stream.
    EXPECT_EQ(message([&] { hash.HashStream(empty); }).substr(0, 20), "error : the length o");
}

TEST(SHA3Hash, HmacUsesNoUniKeyAndLongKeysAreHashed)
{
    // A key longer than the block (136 bytes for SHA3-256) is hashed first.
    TSHA3Hash hash(256, TConvertType::hexa, TUnicode::yesUni);
    // HMAC reads the key as noUni even on this yesUni engine, so these are 200 bytes, above the
    // 136-byte block.
    const std::u16string longKey(200, u'\u00E9');
    const std::u16string hmac = hash.HMAC(u"message", longKey);
    // raw output, so the 32 digest bytes become the key units directly.
    TSHA3Hash keyHash(256, TConvertType::raw, TUnicode::noUni);
    EXPECT_EQ(hash.HMAC(u"message", keyHash.Hash(longKey)), hmac);
    EXPECT_EQ(hash.VerifyHMAC(u"message", longKey, hmac), 0);
    EXPECT_EQ(hash.VerifyHMAC(u"messagf", longKey, hmac), -1007);
    // 62 of the 64 hex digits: a truncated tag is refused.
    EXPECT_EQ(hash.VerifyHMAC(u"message", longKey, hmac.substr(0, 62)), -1007);

    // Over SHAKE the block is 168 bytes whatever the version: a 168-byte key
    // is used as it is, a 169-byte key is hashed.
    TSHA3Hash xof(256, TConvertType::hexa, TUnicode::noUni, 512);
    const std::u16string key168(168, u'k'), key169(169, u'k');
    TSHA3Hash shake(256, TConvertType::raw, TUnicode::noUni, 512);
    EXPECT_EQ(xof.HMAC(u"m", key169), xof.HMAC(u"m", shake.Hash(key169)));
    // A 168-byte key is used unhashed, so hashing it first must change the MAC.
    EXPECT_NE(xof.HMAC(u"m", key168), xof.HMAC(u"m", shake.Hash(key168)));
}
