#include "crypto/ByteStream.h"
#include "crypto/Convert.h"
#include "crypto/CpuFeatures.h"
#include "crypto/CryptoError.h"
#include "crypto/salsa/SalsaEncryption.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <sodium.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace cryvault;

namespace {
using Bytes = std::vector<std::uint8_t>;
using Counters = TSalsaEncryption::Counters;

std::u16string units(const Bytes& bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}
Bytes bytesOf(const std::u16string& text)
{
    return Bytes(text.begin(), text.end());
}
std::u16string hex(const Bytes& bytes)
{
    return TConvert(TConvertType::hexa).CharToFormat(bytes);
}

Bytes random(std::mt19937& rng, std::size_t n)
{
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

#if CRYVAULT_TEST_ORACLES
// libsodium's Salsa20 core, fed the input block as the table of the old
// versions lays it out: tau constants for both key lengths, the key (twice
// for 16 bytes), the nonce and 8 counter bytes.
Bytes sodiumBlock(const Bytes& key, const Bytes& nonce, const std::array<std::uint8_t, 8>& counterBytes)
{
    std::uint8_t in[16], k[32], out[64];
    std::copy(nonce.begin(), nonce.end(), in);
    std::copy(counterBytes.begin(), counterBytes.end(), in + 8);
    std::copy(key.begin(), key.begin() + 16, k);
    std::copy(key.size() == 32 ? key.begin() + 16 : key.begin(), key.size() == 32 ? key.end() : key.begin() + 16,
              k + 16);
    crypto_core_salsa20(out, in, k, reinterpret_cast<const unsigned char*>("expand 16-byte k"));
    return Bytes(out, out + 64);
}
#endif

#if CRYVAULT_TEST_ORACLES
std::array<std::uint8_t, 8> littleEndian(std::uint64_t block)
{
    std::array<std::uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(block >> (8 * i));
    return bytes;
}
#endif

#if CRYVAULT_TEST_ORACLES
// The counter bytes of the old versions' tables, written out as they list them.
std::array<std::uint8_t, 8> legacyTextCounter(std::uint64_t j)
{
    if (j < 2)
        return {};
    const auto m = static_cast<std::uint32_t>(j - 1);
    const std::uint8_t m0 = m & 0xFF, m1 = (m >> 8) & 0xFF, m2 = (m >> 16) & 0xFF, m3 = m >> 24;
    return {0, std::uint8_t(m0 >= 128), std::uint8_t(m1 >= 128), std::uint8_t(m2 >= 128), m0, m1, m2, m3};
}
#endif

#if CRYVAULT_TEST_ORACLES
std::array<std::uint8_t, 8> legacyStreamCounter(std::uint64_t j)
{
    if (j < 2)
        return {};
    return {0, 0, 0, 0, 1, 0, 0, 0};
}
#endif

#if CRYVAULT_TEST_ORACLES
Bytes sodiumKeystream(const Bytes& key, const Bytes& nonce, std::size_t n,
                      std::array<std::uint8_t, 8> (*counter)(std::uint64_t))
{
    Bytes out;
    for (std::uint64_t j = 0; out.size() < n; ++j) {
        const Bytes block = sodiumBlock(key, nonce, counter(j));
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(n);
    return out;
}
#endif

TSalsaEncryption engine(const Bytes& key)
{
    TSalsaEncryption e;
    e.setKeyLength(key.size() == 16 ? TSalsaKeyLength::skl128 : TSalsaKeyLength::skl256);
    e.setKey(units(key));
    e.setUnicode(TUnicode::noUni);
    return e;
}

// The keystream of the text form: the decryption of zero bytes.
Bytes textKeystream(TSalsaEncryption& e, const Bytes& nonce, std::size_t n)
{
    return bytesOf(e.Decrypt(hex(nonce) + hex(Bytes(n, 0))));
}

Bytes streamKeystream(TSalsaEncryption& e, const Bytes& nonce, std::size_t n)
{
    Bytes input = nonce;
    input.resize(8 + n, 0);
    MemoryStream in(input), out;
    e.DecryptStream(in, out);
    return out.bytes();
}

template<typename Body>
void onEveryPath(Body body)
{
    for (const char* masked : {"", "avx512f", "all"}) {
        SCOPED_TRACE(std::string("masked: ") + masked);
        cpu::ScopedDisable disable(cpu::parseFeatureNames(masked));
        body();
    }
}

std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ECryptoPack& e) {
        return std::string(e.what()) + "|" + std::to_string(e.FCode);
    }
    return "no error";
}

} // namespace

// eSTREAM Salsa20 verified test vectors (Bernstein's reference code),
// Set 1, vector 0, 128-bit key: key 80 00 .. 00, IV 0, stream[0..63].
TEST(SalsaEncryption, DesignersKeystreamForA16ByteKey)
{
    Bytes key(16, 0);
    key[0] = 0x80;
    const Bytes expected = TConvert()
                               .FormatToChar(u"4DFA5E481DA23EA09A31022050859936DA52FCEE218005164F267CB65F5CFD7F"
                                             u"2B4F97E0FF16924A52DF269515110A07F9E460BC65EF95DA58F740B7D1DBB0AA")
                               .toVector();
    onEveryPath([&] {
        TSalsaEncryption e = engine(key);
        EXPECT_EQ(textKeystream(e, Bytes(8, 0), 64), expected);
        EXPECT_EQ(streamKeystream(e, Bytes(8, 0), 64), expected);
    });
}

#if CRYVAULT_TEST_ORACLES
// Standard counters (block j uses j) for both key lengths against libsodium,
// at lengths around the 8- and 16-block widths of the fast paths.
TEST(SalsaEncryption, KeystreamMatchesLibsodium)
{
    ASSERT_GE(sodium_init(), 0);
    std::mt19937 rng(17);
    const std::size_t lengths[] = {0, 1, 63, 64, 65, 511, 512, 513, 1023, 1024, 1025, 3000};
    onEveryPath([&] {
        for (std::size_t keyBytes : {16u, 32u}) {
            const Bytes key = random(rng, keyBytes), nonce = random(rng, 8);
            TSalsaEncryption e = engine(key);
            for (std::size_t n : lengths) {
                SCOPED_TRACE(::testing::Message() << keyBytes << "-byte key, " << n << " bytes");
                const Bytes expected = sodiumKeystream(key, nonce, n, [](std::uint64_t j) { return littleEndian(j); });
                EXPECT_EQ(textKeystream(e, nonce, n), expected);
                EXPECT_EQ(streamKeystream(e, nonce, n), expected);
            }
        }
    });
}
#endif

#if CRYVAULT_TEST_ORACLES
// A stream longer than one 64 KiB chunk keeps counting blocks across chunks.
TEST(SalsaEncryption, StreamCountsBlocksAcrossChunks)
{
    std::mt19937 rng(2);
    const Bytes key = random(rng, 32), nonce = random(rng, 8);
    TSalsaEncryption e = engine(key);
    const std::size_t n = TSalsaEncryption::ChunkSize + 100;
    EXPECT_EQ(streamKeystream(e, nonce, n),
              sodiumKeystream(key, nonce, n, [](std::uint64_t j) { return littleEndian(j); }));
}
#endif

#if CRYVAULT_TEST_ORACLES
TEST(SalsaEncryption, LegacyCountersFollowTheOldTables)
{
    std::mt19937 rng(8);
    const Bytes key = random(rng, 16), nonce = random(rng, 8);
    TSalsaEncryption e = engine(key);
    e.setLegacyCounters(true);
    const std::size_t n = 64 * 300 + 5; // m0 passes 128, block 130 included
    onEveryPath([&] {
        const Bytes text = textKeystream(e, nonce, n);
        EXPECT_EQ(text, sodiumKeystream(key, nonce, n, legacyTextCounter));
        EXPECT_EQ(streamKeystream(e, nonce, n), sodiumKeystream(key, nonce, n, legacyStreamCounter));
        // Blocks 0 and 1 share a keystream block, as the old versions did.
        EXPECT_TRUE(std::equal(text.begin(), text.begin() + 64, text.begin() + 64));
    });
    // The counter words for large block numbers, where bytes 2 and 3 carry.
    for (std::uint64_t j : {2ull, 3ull, 129ull, 130ull, 131ull, 32769ull, 32897ull, 8388609ull, 4294967296ull}) {
        EXPECT_EQ(littleEndian(TSalsaEncryption::counterOf(Counters::legacyText, j)), legacyTextCounter(j)) << j;
        EXPECT_EQ(littleEndian(TSalsaEncryption::counterOf(Counters::legacyStream, j)), legacyStreamCounter(j)) << j;
    }
    EXPECT_EQ(legacyTextCounter(130), (std::array<std::uint8_t, 8>{0, 1, 0, 0, 0x81, 0, 0, 0}));

    // A text the old versions made decrypts; the standard counters do not read it.
    e.setUnicode(TUnicode::yesUni);
    const std::u16string plain(500, u'\u00E9');
    Bytes oldCipher(1000);
    const Bytes stream = sodiumKeystream(key, nonce, oldCipher.size(), legacyTextCounter);
    for (std::size_t i = 0; i < oldCipher.size(); i += 2) {
        oldCipher[i] = 0xC3 ^ stream[i];
        oldCipher[i + 1] = 0xA9 ^ stream[i + 1];
    }
    const std::u16string legacy = hex(nonce) + hex(oldCipher);
    EXPECT_EQ(e.Decrypt(legacy), plain);
    e.setLegacyCounters(false);
    EXPECT_NE(e.Decrypt(legacy), plain);
}
#endif

// The old counters repeat keystream blocks: nothing new is encrypted with
// them, in any form, and no output is left.
TEST(SalsaEncryption, LegacyCountersNeverEncrypt)
{
    TSalsaEncryption e(TSalsaKeyLength::skl128, u"0123456789abcdef", TConvertType::hexa, TUnicode::yesUni);
    e.setLegacyCounters(true);
    const std::string refused =
        "The legacy block counters only decrypt what earlier versions made; they never encrypt|0";
    EXPECT_EQ(messageOf([&] { e.Encrypt(u"new data"); }), refused);
    MemoryStream in(Bytes(200, 1)), out;
    EXPECT_EQ(messageOf([&] { e.EncryptStream(in, out); }), refused);
    EXPECT_EQ(out.size(), 0u);
    const auto dir = std::filesystem::temp_directory_path() / ("salsa-legacy-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "plain") << "file data";
    EXPECT_EQ(messageOf([&] { e.EncryptFile(dir / "plain", dir / "enc"); }), refused);
    EXPECT_FALSE(std::filesystem::exists(dir / "enc"));
    std::filesystem::remove_all(dir);
    // Decryption with them still works, and encryption without them.
    e.setLegacyCounters(false);
    const std::u16string fresh = e.Encrypt(u"new data");
    e.setLegacyCounters(true);
    EXPECT_NO_THROW(e.Decrypt(fresh));
}

TEST(SalsaEncryption, TextLayout)
{
    TSalsaEncryption e(TSalsaKeyLength::skl128, u"0123456789abcdef", TConvertType::hexa, TUnicode::yesUni);
    EXPECT_EQ(e.Encrypt(u"").size(), 16u);
    EXPECT_EQ(e.Decrypt(e.Encrypt(u"")), u"");
    EXPECT_EQ(e.Encrypt(u"abc").size(), 22u);
    const std::u16string a = e.Encrypt(u"Grüße"), b = e.Encrypt(u"Grüße");
    EXPECT_NE(a, b);
    EXPECT_EQ(e.Decrypt(a), u"Grüße");
    EXPECT_EQ(e.Decrypt(b), u"Grüße");

    e.setOutputFormat(TConvertType::base64);
    const std::u16string b64 = e.Encrypt(u"abcd");
    EXPECT_EQ(b64[11], u'=');        // the nonce part ends in "="
    EXPECT_EQ(b64.size(), 12u + 8u); // 4 bytes pad to 8 characters on their own
    EXPECT_EQ(e.Decrypt(b64), u"abcd");
    for (TConvertType form : {TConvertType::base32, TConvertType::base64url, TConvertType::raw}) {
        e.setOutputFormat(form);
        EXPECT_EQ(e.Decrypt(e.Encrypt(u"text \u20AC")), u"text \u20AC");
    }

    TSalsaEncryption other(TSalsaKeyLength::skl128, u"0123456789abcdeX", TConvertType::base64, TUnicode::yesUni);
    EXPECT_NE(other.Decrypt(b64), u"abcd"); // no integrity check: wrong text, no error
    EXPECT_EQ(messageOf([&] { e.setKey(u"01234567890123456789"); }), "Keylength incorrect, must be 16|-20");
    EXPECT_EQ(messageOf([&] { e.Decrypt(u"0011"); }),
              "error : in Salsa, the input of the function has a bad length!|-500");
    e.setKeyLength(TSalsaKeyLength::skl256);
    EXPECT_EQ(messageOf([&] { e.Encrypt(u"x"); }).substr(0, 25), "The key is not set or its");
}

TEST(SalsaEncryption, FilesRoundTripAndEqualTheTextForm)
{
    const auto dir = std::filesystem::temp_directory_path() / ("salsa_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 rng(12);
    const Bytes key = random(rng, 32);
    const Bytes plain = random(rng, 64 * 1000); // a multiple of 64: ends with an empty read
    std::ofstream(dir / "plain", std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), long(plain.size()));
    TSalsaEncryption e = engine(key);
    int last = -1;
    e.OnChange = [&](TCryptEngine& sender) { last = sender.Progress(); };
    e.EncryptFile(dir / "plain", dir / "enc");
    EXPECT_EQ(last, 100);
    EXPECT_EQ(std::filesystem::file_size(dir / "enc"), 8u + plain.size());
    e.DecryptFile(dir / "enc", dir / "dec");
    std::ifstream dec(dir / "dec", std::ios::binary), enc(dir / "enc", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(dec), {}), plain);
    // The file's bytes, read as a text, decrypt in the text form.
    const Bytes cipher(std::istreambuf_iterator<char>(enc), {});
    EXPECT_EQ(bytesOf(e.Decrypt(hex(cipher))), plain);

    MemoryStream tooShort(Bytes(7, 0)), out;
    EXPECT_EQ(messageOf([&] { e.DecryptStream(tooShort, out); }),
              "error : in Salsa, the input of the function has a bad length!|-500");
    EXPECT_THROW(e.EncryptFile(dir / "missing", dir / "x"), EFileError);
    dec.close(), enc.close(); // Windows removes no file that is open
    std::filesystem::remove_all(dir);
}
