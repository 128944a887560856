#include "AesTestSupport.h"
#include "CpuPaths.h"
#include "support/VectorFile.h"

#include "crypto/CryptoError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace cryvault;
using namespace aestest;

namespace {

TAESType modeOfSection(const std::string& section)
{
    if (section == "ECB")
        return TAESType::atECB;
    if (section == "CBC")
        return TAESType::atCBC;
    if (section == "OFB")
        return TAESType::atOFB;
    return TAESType::atCTR;
}

// An engine set for raw bytes: noUni, one byte per character, given IV.
TAESEncryption rawEngine(TAESType mode, const Bytes& key, const Bytes& iv, TPaddingMode padding,
                         TConvertType format = TConvertType::hexa)
{
    TAESEncryption engine(keyLengthOf(key.size()), chars(key), mode, padding, format, TUnicode::noUni);
    if (!iv.empty()) {
        engine.setIVMode(TIVMode::userdefined);
        engine.setIV(chars(iv));
    }
    return engine;
}

Bytes streamEncrypt(TAESEncryption& engine, const Bytes& plain)
{
    MemoryStream in(plain), out;
    engine.EncryptStream(in, out);
    return out.bytes();
}

int streamDecrypt(TAESEncryption& engine, const Bytes& cipher, Bytes& plain)
{
    MemoryStream in(cipher), out;
    const int code = engine.DecryptStream(in, out);
    plain = out.bytes();
    return code;
}

int codeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECryptoPack& e) {
        return e.FCode;
    }
    return 0;
}

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECryptoPack& e) {
        return e.what();
    }
    return {};
}

const TAESType AllModes[] = {TAESType::atECB, TAESType::atCBC, TAESType::atOFB, TAESType::atCTR};

} // namespace

TEST(AesEncryption, KnownAnswersOnEveryPath)
{
    const auto vectors = readVectorFile("crypto/aes/aes.vec");
    ASSERT_EQ(vectors.size(), 12u);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (const TestVector& v : vectors) {
            SCOPED_TRACE(v.where() + " " + path.name);
            const TAESType mode = modeOfSection(v.section);
            const Bytes iv = v.has("IV") ? v.hex("IV") : Bytes{};
            TAESEncryption engine = rawEngine(mode, v.hex("Key"), iv, TPaddingMode::nopadding);
            const Bytes plain = v.hex("Plain"), cipher = v.hex("Cipher");
            EXPECT_EQ(fromHex(engine.Encrypt(chars(plain))), cipher);
            EXPECT_EQ(bytesOf(engine.Decrypt(TConvert().CharToFormat(cipher))), plain);
            EXPECT_EQ(streamEncrypt(engine, plain), cipher);
            Bytes decrypted;
            EXPECT_EQ(streamDecrypt(engine, cipher, decrypted), 0);
            EXPECT_EQ(decrypted, plain);
        }
    }
}

// Wycheproof's valid cases must decrypt exactly; its invalid ones are about
// padding bytes other than the last, which this format does not compare.
TEST(AesEncryption, WycheproofCbcPkcs5Cases)
{
    const auto vectors = readVectorFile("crypto/aes/wycheproof_aes_cbc_pkcs5.vec");
    ASSERT_EQ(vectors.size(), 216u);
    int valid = 0, invalid = 0;
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where() + " id " + v.raw("Id") + " " + v.raw("Comment"));
        TAESEncryption engine = rawEngine(TAESType::atCBC, v.hex("Key"), v.hex("IV"), TPaddingMode::PKCS7);
        std::u16string plain;
        if (v.raw("Result") != "valid") {
            // Zero, 0xFF, ISO 10126, X.923 and 7816-4 paddings, pads longer
            // than a block or the message: all refused, nothing shown.
            ++invalid;
            const int code = engine.Decrypt(TConvert().CharToFormat(v.hex("Cipher")), plain);
            EXPECT_TRUE(code == -208 || code == -207) << code;
            EXPECT_EQ(plain, u"");
            // The stream form refuses too; of the final block nothing is written.
            const Bytes cipher = v.hex("Cipher");
            if (cipher.size() % 16 == 0) {
                Bytes streamed;
                EXPECT_EQ(streamDecrypt(engine, cipher, streamed), -208);
                EXPECT_EQ(streamed.size(), cipher.empty() ? 0 : cipher.size() - 16);
            }
            continue;
        }
        ++valid;
        EXPECT_EQ(fromHex(engine.Encrypt(chars(v.hex("Plain")))), v.hex("Cipher"));
        ASSERT_EQ(engine.Decrypt(TConvert().CharToFormat(v.hex("Cipher")), plain), 0);
        EXPECT_EQ(bytesOf(plain), v.hex("Plain"));
    }
    EXPECT_EQ(valid, 72);
    EXPECT_EQ(invalid, 144);
}

#if CRYVAULT_TEST_ORACLES
// Every mode, key size and padding against OpenSSL for lengths 0 to 100, on
// every processor path; the text and the stream form give the same bytes.
TEST(AesEncryption, AgreesWithOpenSslForShortTexts)
{
    std::mt19937 rng(31);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (TAESType mode : AllModes) {
            for (std::size_t keyBytes : {16u, 24u, 32u}) {
                for (TPaddingMode padding : {TPaddingMode::PKCS7, TPaddingMode::nopadding}) {
                    for (std::size_t n = 0; n <= 100; ++n) {
                        if (padding == TPaddingMode::nopadding && n % 16 != 0)
                            continue;
                        const Bytes key = random(rng, keyBytes), iv = random(rng, 16), plain = random(rng, n);
                        TAESEncryption engine = rawEngine(mode, key, iv, padding);
                        const Bytes expected = evpEncrypt(mode, key, mode == TAESType::atECB ? Bytes{} : iv,
                                                          padding == TPaddingMode::PKCS7 ? pkcs7(plain) : plain);
                        const Bytes text = fromHex(engine.Encrypt(chars(plain)));
                        ASSERT_EQ(text, expected) << path.name << " mode " << int(mode) << " n " << n;
                        ASSERT_EQ(streamEncrypt(engine, plain), expected);
                        ASSERT_EQ(bytesOf(engine.Decrypt(TConvert().CharToFormat(expected))), plain);
                    }
                }
            }
        }
    }
}
#endif

#if CRYVAULT_TEST_ORACLES
// Around the 160000-byte chunks of the stream form, with a random IV carried
// in front: both forms agree with OpenSSL and with each other.
TEST(AesEncryption, ChunkBoundariesWithCarriedIV)
{
    std::mt19937 rng(32);
    for (TAESType mode : AllModes) {
        for (std::size_t n : {159999u, 160000u, 160001u, 320000u}) {
            const Bytes key = random(rng, 32), plain = random(rng, n);
            TAESEncryption engine(TAESKeyLength::kl256, chars(key), mode, TPaddingMode::PKCS7, TConvertType::hexa,
                                  TUnicode::noUni);
            const Bytes cipher = streamEncrypt(engine, plain);
            const std::size_t head = mode == TAESType::atECB ? 0 : 16;
            const Bytes iv(cipher.begin(), cipher.begin() + static_cast<long>(head));
            const Bytes body(cipher.begin() + static_cast<long>(head), cipher.end());
            ASSERT_EQ(body, evpEncrypt(mode, key, iv, pkcs7(plain))) << int(mode) << " " << n;
            ASSERT_EQ(cipher.size(), head + (n / 16 + 1) * 16);

            Bytes decrypted;
            ASSERT_EQ(streamDecrypt(engine, cipher, decrypted), 0);
            ASSERT_EQ(decrypted, plain);
            ASSERT_EQ(bytesOf(engine.Decrypt(TConvert().CharToFormat(cipher))), plain);
        }
    }
}
#endif

TEST(AesEncryption, LayoutOfTextResults)
{
    TAESEncryption engine(TAESKeyLength::kl128, u"0123456789abcdef", TAESType::atCBC, TPaddingMode::PKCS7,
                          TConvertType::hexa, TUnicode::yesUni);
    const std::u16string empty = engine.Encrypt(u"");
    EXPECT_EQ(empty.size(), 64u); // IV and one block of padding
    EXPECT_EQ(engine.Decrypt(empty), u"");
    EXPECT_EQ(engine.Encrypt(u"sixteen bytes!!!").size(), 2 * 48u);
    EXPECT_NE(engine.Encrypt(u"same"), engine.Encrypt(u"same"));

    engine.setAType(TAESType::atECB); // no IV, whatever IVMode says
    EXPECT_EQ(engine.Encrypt(u"sixteen bytes!!!").size(), 2 * 32u);
    EXPECT_EQ(engine.Encrypt(u"same"), engine.Encrypt(u"same"));

    engine.setAType(TAESType::atOFB);
    engine.setIVMode(TIVMode::userdefined);
    engine.setIV(u"IV-of-16-chars!!");
    EXPECT_EQ(engine.Encrypt(u"same"), engine.Encrypt(u"same"));
    EXPECT_EQ(engine.Encrypt(u"same").size(), 32u);

    // Text round trips in every form, with characters beyond Latin-1.
    const std::u16string text = u"Grüße, €100 — 東京";
    for (TConvertType form :
         {TConvertType::hexa, TConvertType::base64, TConvertType::base64url, TConvertType::base32, TConvertType::raw}) {
        engine.setOutputFormat(form);
        EXPECT_EQ(engine.Decrypt(engine.Encrypt(text)), text) << int(form);
    }

    // CTR without padding keeps the length of the text.
    engine.setAType(TAESType::atCTR);
    engine.setPaddingMode(TPaddingMode::nopadding);
    engine.setOutputFormat(TConvertType::hexa);
    EXPECT_EQ(engine.Encrypt(u"0123456789abcdef").size(), 32u);
}

TEST(AesEncryption, SettersValidateAndKeepTheOldValue)
{
    TAESEncryption engine;
    EXPECT_EQ(engine.AType(), TAESType::atCBC);
    EXPECT_EQ(engine.keyLength(), TAESKeyLength::kl128);
    EXPECT_EQ(engine.paddingMode(), TPaddingMode::PKCS7);
    EXPECT_EQ(engine.Unicode(), TUnicode::yesUni);
    engine.setKey(u"0123456789abcdef");
    engine.setKeyLength(TAESKeyLength::kl192);
    EXPECT_EQ(messageOf([&] { engine.setKey(u"0123456789abcdef"); }), "Keylength incorrect, must be 24");
    EXPECT_EQ(engine.key(), u"0123456789abcdef");
    engine.setKey(u"");
    EXPECT_EQ(engine.key(), u"0123456789abcdef");
    EXPECT_EQ(messageOf([&] { engine.setIV(u"short"); }), "IV length incorrect, must be 16");

    // The key no longer fits the length: refused rather than read short.
    EXPECT_EQ(messageOf([&] { engine.Encrypt(u"x"); }), "Keylength incorrect, must be 24");
    EXPECT_EQ(messageOf([&] { TAESEncryption().Encrypt(u"x"); }), "Keylength incorrect, must be 16");
    TAESEncryption noIV(TAESKeyLength::kl128, u"0123456789abcdef", TAESType::atCBC, TPaddingMode::PKCS7,
                        TConvertType::hexa, TUnicode::yesUni);
    noIV.setIVMode(TIVMode::userdefined);
    EXPECT_EQ(messageOf([&] { noIV.Encrypt(u"x"); }), "IV length incorrect, must be 16");
}

TEST(AesEncryption, FailureCodes)
{
    const std::u16string key = u"0123456789abcdef";
    for (TAESType mode : AllModes) {
        TAESEncryption engine(TAESKeyLength::kl128, key, mode, TPaddingMode::nopadding, TConvertType::hexa,
                              TUnicode::noUni);
        EXPECT_EQ(codeOf([&] { engine.Encrypt(std::u16string(15, u'x')); }), -211) << int(mode);
        MemoryStream in(Bytes(15, 1)), out;
        EXPECT_EQ(codeOf([&] { engine.EncryptStream(in, out); }), -211);
        EXPECT_EQ(out.size(), 0u);
    }

    TAESEncryption cbc(TAESKeyLength::kl128, key, TAESType::atCBC, TPaddingMode::PKCS7, TConvertType::hexa,
                       TUnicode::noUni);
    std::u16string o;
    EXPECT_EQ(cbc.Decrypt(u"00112233445566778899AABBCCDDEEFF0011", o), -207);
    EXPECT_EQ(cbc.Decrypt(u"0011", o), -212);                             // shorter than its IV
    EXPECT_EQ(cbc.Decrypt(u"00112233445566778899AABBCCDDEEFF", o), -208); // an IV and no block
    EXPECT_EQ(cbc.Decrypt(u"zz|", o), -212);                              // hexa skips strays: two zero bytes
    EXPECT_EQ(codeOf([&] { cbc.Decrypt(u"0011"); }), -212);
    cbc.setOutputFormat(TConvertType::base32);
    EXPECT_EQ(cbc.Decrypt(u"ab", o), -19);

    // CTR with padding still needs whole blocks.
    TAESEncryption ctr(TAESKeyLength::kl128, key, TAESType::atCTR, TPaddingMode::PKCS7, TConvertType::hexa,
                       TUnicode::noUni);
    EXPECT_EQ(ctr.Decrypt(std::u16string(2 * 40, u'A'), o), -207);
}

#if CRYVAULT_TEST_ORACLES
TEST(AesEncryption, PaddingChecksEveryPadByte)
{
    const Bytes key(16, 7), iv(16, 9);
    TAESEncryption engine = rawEngine(TAESType::atCBC, key, iv, TPaddingMode::PKCS7);
    struct Case {
        Bytes tail;     // the last bytes of the final block, the rest being 0xEE
        int plainBytes; // what is left after the padding, or -1 for -208
    };
    const Case cases[] = {
        {{0x01}, 15},
        {{0x03, 0x03, 0x03}, 13},
        {Bytes(16, 0x10), 0},
        {{0x00}, -1}, // no padding byte of 0
        {{0x11}, -1}, // longer than the block
        {{0xFF}, -1},
        {{0x03}, -1},                   // 0xEE 0xEE 0x03: the others are compared
        {{0x02, 0x03, 0x03}, -1},       // one wrong byte at the far end
        {{0x04, 0x03, 0x03, 0x03}, 13}, // a byte before the padding is plain text
        {[] {
             Bytes b(16, 0x10);
             b[0] = 0x0F;
             return b;
         }(),
         -1},
    };
    for (const Case& c : cases) {
        Bytes block(16, 0xEE);
        std::copy(c.tail.begin(), c.tail.end(), block.end() - static_cast<std::ptrdiff_t>(c.tail.size()));
        SCOPED_TRACE("last byte " + std::to_string(block[15]) + ", tail of " + std::to_string(c.tail.size()));
        const Bytes cipher = evpEncrypt(TAESType::atCBC, key, iv, block);
        std::u16string o;
        Bytes plain;
        if (c.plainBytes < 0) {
            EXPECT_EQ(engine.Decrypt(TConvert().CharToFormat(cipher), o), -208);
            EXPECT_EQ(o, u"");
            EXPECT_EQ(streamDecrypt(engine, cipher, plain), -208);
            EXPECT_TRUE(plain.empty()); // the bad block is not written
        } else {
            EXPECT_EQ(engine.Decrypt(TConvert().CharToFormat(cipher), o), 0);
            EXPECT_EQ(bytesOf(o), Bytes(block.begin(), block.begin() + c.plainBytes));
            EXPECT_EQ(streamDecrypt(engine, cipher, plain), 0);
            EXPECT_EQ(plain, Bytes(block.begin(), block.begin() + c.plainBytes));
        }
    }
}
#endif

// A wrong key passes the padding check only when the final block happens to
// end in a correct padding: about 1 in 256 (mostly "01"), where a check of the
// last byte alone let 17 in 256 through.
TEST(AesEncryption, WrongKeysAreAlmostAlwaysReported)
{
    const Bytes key(16, 7);
    TAESEncryption right = rawEngine(TAESType::atCBC, key, {}, TPaddingMode::PKCS7);
    right.setIVMode(TIVMode::rand);
    const std::u16string cipher = right.Encrypt(u"a secret of some length");
    std::mt19937 rng(11);
    constexpr int Tries = 4000;
    int accepted = 0;
    for (int i = 0; i < Tries; ++i) {
        Bytes wrongKey(16);
        for (auto& b : wrongKey)
            b = static_cast<std::uint8_t>(rng());
        TAESEncryption wrong = rawEngine(TAESType::atCBC, wrongKey, {}, TPaddingMode::PKCS7);
        wrong.setIVMode(TIVMode::rand);
        std::u16string o;
        const int code = wrong.Decrypt(cipher, o);
        ASSERT_TRUE(code == 0 || code == -208) << code;
        accepted += code == 0;
    }
    RecordProperty("accepted", accepted);
    // Expected about 16 of 4000; the old check let about 265 through.
    EXPECT_LT(accepted, 40);
}

TEST(AesEncryption, StreamSizesProgressAndFiles)
{
    TAESEncryption engine(TAESKeyLength::kl256, std::u16string(32, u'k'), TAESType::atCBC, TPaddingMode::PKCS7,
                          TConvertType::hexa, TUnicode::yesUni);
    std::vector<int> progress;
    engine.OnChange = [&](TCryptEngine& sender) { progress.push_back(sender.Progress()); };
    EXPECT_EQ(streamEncrypt(engine, Bytes(160000, 1)).size(), 16u + 160000 + 16);
    EXPECT_EQ(progress, (std::vector<int>{100})); // once per chunk, and only on a change
    progress.clear();
    EXPECT_EQ(streamEncrypt(engine, Bytes(159999, 1)).size(), 16u + 160000);
    EXPECT_EQ(progress, (std::vector<int>{0, 100})); // back to 0 at the start of each call
    progress.clear();
    streamEncrypt(engine, Bytes(480001, 1)); // three full chunks and a short one
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66, 99, 100}));
    progress.clear();
    streamEncrypt(engine, Bytes{});
    EXPECT_EQ(progress, (std::vector<int>{0, 100}));

    const auto dir = std::filesystem::temp_directory_path() / ("cryvault-aes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Bytes plain(200003, 0x5A);
    {
        std::ofstream(dir / "plain.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
    }
    engine.setIVMode(TIVMode::userdefined);
    engine.setIV(u"fixed IV 16 char");
    engine.EncryptFileW(dir / "plain.bin", dir / "plain.bin.enc");
    EXPECT_EQ(engine.DecryptFileW(dir / "plain.bin.enc", dir / "plain.bin.dec"), 0);
    {
        FileStream file(dir / "plain.bin.dec", FileStream::Mode::Read);
        Bytes back(static_cast<std::size_t>(file.size()));
        file.read(back.data(), back.size());
        EXPECT_EQ(back, plain);
    }
    {
        // The file holds what the text form gives for the same text.
        FileStream file(dir / "plain.bin.enc", FileStream::Mode::Read);
        Bytes cipher(static_cast<std::size_t>(file.size()));
        file.read(cipher.data(), cipher.size());
        engine.setUnicode(TUnicode::noUni);
        EXPECT_EQ(fromHex(engine.Encrypt(chars(plain))), cipher);
    }
    // The output must not be the input, which creating it would destroy.
    EXPECT_THROW(engine.EncryptFileW(dir / "plain.bin", dir / "plain.bin"), EFileError);
    EXPECT_EQ(std::filesystem::file_size(dir / "plain.bin"), plain.size());
    EXPECT_THROW(engine.EncryptFileW(dir / "missing.bin", dir / "out.bin"), EFileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
    std::filesystem::remove_all(dir);
}
