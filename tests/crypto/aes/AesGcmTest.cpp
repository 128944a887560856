/*
 * Tests AES-GCM through the aes::GcmCore primitive and through the TAESGCM engine in text, stream
 * and file form. Known answers and Wycheproof cases run once per processor path, with
 * cpu::ScopedDisable masking features for each pass. Every case goes through the core, and only
 * those whose IV fits in 16 bytes go through the engine. The text layout is checked in its current
 * form (IV, then cipher text, then tag) and in its old form (tag first). A failed check returns
 * -200 while the decrypted text is still delivered. The helpers build raw-byte engines with a
 * given IV or call the core directly.
 */
#include "AesTestSupport.h"
#include "CpuPaths.h"
#include "support/VectorFile.h"

#include "crypto/CryptoError.h"
#include "crypto/aes/GcmCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace cryvault;
using namespace aestest;

namespace {

// An engine for raw bytes with a given IV: noUni, hexa, the current layout.
TAESGCM rawGcm(const Bytes& key, const Bytes& iv, int tagBits = 128)
{
    // Passing the IV and its length makes the engine use that IV instead of making one, and the
    // text result then holds only cipher text and tag.
    return TAESGCM(keyLengthOf(key.size()), chars(key), tagBits, TConvertType::hexa, TUnicode::noUni,
                   static_cast<int>(iv.size()), chars(iv));
}

// The core itself, for IVs of any length.
Bytes coreEncrypt(const Bytes& key, const Bytes& iv, const Bytes& aad, const Bytes& plain)
{
    // The result is the cipher text followed by the full 16-byte tag, the same layout the vector
    // files give once Tag is appended to Cipher.
    const aes::KeySchedule ks(key.data(), key.size());
    aes::GcmCore gcm(ks, iv.data(), iv.size(), plain.size());
    // The AAD goes in before encrypt because GCM hashes the AAD ahead of the cipher text; tag is
    // taken only after all the text is processed.
    gcm.aad(aad.data(), aad.size());
    Bytes out(plain.size() + 16);
    gcm.encrypt(plain.data(), out.data(), plain.size());
    gcm.tag(out.data() + plain.size());
    return out;
}

// Returns an empty string when nothing is thrown, so an empty result means the call was accepted;
// exceptions other than ECryptoPack pass through.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECryptoPack& e) {
        return e.what();
    }
    return {};
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary ofstream is closed at the end of the statement, so the file is complete before the
// next line reads it.
void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(AesGcm, KnownAnswersOnEveryPath)
{
    const auto vectors = readVectorFile("crypto/aes/gcm.vec");
    ASSERT_EQ(vectors.size(), 12u);
    for (const CpuPath& path : cpuPaths()) {
        // Features stay masked for this pass only, so each vector runs once per processor path.
        cpu::ScopedDisable mask(path.disabled);
        for (const TestVector& v : vectors) {
            SCOPED_TRACE(v.where() + " " + path.name);
            const Bytes key = v.hex("Key"), iv = v.hex("IV"), aad = v.hex("AAD"), plain = v.hex("Plain");
            Bytes expected = v.hex("Cipher");
            const Bytes tag = v.hex("Tag");
            expected.insert(expected.end(), tag.begin(), tag.end());
            EXPECT_EQ(coreEncrypt(key, iv, aad, plain), expected);
            if (iv.size() > 16)
                continue; // longer than the engine's IV property takes

            TAESGCM engine = rawGcm(key, iv);
            EXPECT_EQ(fromHex(engine.EncryptAndGenerate(chars(plain), chars(aad))), expected);
            std::u16string decrypted;
            EXPECT_EQ(engine.DecryptAndVerify(TConvert().CharToFormat(expected), chars(aad), decrypted), 0);
            // The engine's text decryption drops trailing zero bytes, so the expected plain text
            // loses them too.
            Bytes withoutTrailingNuls = plain; // the text form drops them
            while (!withoutTrailingNuls.empty() && withoutTrailingNuls.back() == 0)
                withoutTrailingNuls.pop_back();
            EXPECT_EQ(bytesOf(decrypted), withoutTrailingNuls);

            MemoryStream in(plain), out, tagOut, aadIn(aad);
            // The stream form writes cipher text and tag to separate outputs, so each is compared
            // with its own field.
            engine.EncryptAndGenerateFromStream(in, out, &aadIn, tagOut);
            EXPECT_EQ(out.bytes(), v.hex("Cipher"));
            EXPECT_EQ(tagOut.bytes(), tag);
        }
    }
}

// All of Wycheproof's cases through the core (IVs of any length), and those
// whose IV fits the engine's 16 bytes through the engine as well.
TEST(AesGcm, Wycheproof)
{
    const auto vectors = readVectorFile("crypto/aes/wycheproof_aes_gcm.vec");
    ASSERT_EQ(vectors.size(), 316u);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (const TestVector& v : vectors) {
            SCOPED_TRACE(v.where() + " id " + v.raw("Id") + " " + v.raw("Comment") + " " + path.name);
            const Bytes key = v.hex("Key"), iv = v.hex("IV"), aad = v.hex("AAD"), plain = v.hex("Plain");
            Bytes sealed = v.hex("Cipher");
            const Bytes tag = v.hex("Tag");
            sealed.insert(sealed.end(), tag.begin(), tag.end());
            const bool valid = v.raw("Result") == "valid";
            // Wycheproof includes key sizes AES does not accept; those cases are skipped.
            if (key.size() != 16 && key.size() != 24 && key.size() != 32)
                continue;
            if (iv.empty()) {
                // GCM needs an IV; the engine refuses to run without one.
                TAESGCM engine(keyLengthOf(key.size()), chars(key), 128, TConvertType::hexa, TUnicode::noUni);
                engine.setIVMode(TIVMode::userdefined);
                EXPECT_FALSE(messageOf([&] { engine.EncryptAndGenerate(u"", u""); }).empty());
                continue;
            }
            const Bytes ours = coreEncrypt(key, iv, aad, plain);
            // An invalid case carries a changed cipher text or tag, so a fresh encryption must
            // differ from it exactly when the case is invalid.
            EXPECT_EQ(ours == sealed, valid);
            if (iv.size() > 16)
                continue;
            TAESGCM engine = rawGcm(key, iv);
            std::u16string decrypted;
            const int code = engine.DecryptAndVerify(TConvert().CharToFormat(sealed), chars(aad), decrypted);
            // -200 is the engine's code for a tag that does not verify.
            EXPECT_EQ(code, valid ? 0 : -200);
            if (valid) {
                EXPECT_EQ(fromHex(engine.EncryptAndGenerate(chars(plain), chars(aad))), sealed);
            }
        }
    }
}

#if CRYVAULT_TEST_ORACLES
// Random texts, AAD, IV lengths and tag sizes against OpenSSL, including the
// lengths where the portable path switches to its GHASH table.
TEST(AesGcm, AgreesWithOpenSsl)
{
    std::mt19937 rng(41);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 100; ++n)
        lengths.push_back(n);
    for (std::size_t n : {100000u, 100001u, 159999u, 160000u, 160001u})
        lengths.push_back(n);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (std::size_t n : lengths) {
            // The key size cycles through 16, 24 and 32 bytes with n; every fifth length uses an
            // IV of 1 to 16 bytes (n=5 gives 6, n=10 gives 11), and the rest use 12 bytes.
            const std::size_t keyBytes = 16 + 8 * (n % 3);
            const std::size_t ivBytes = n % 5 == 0 ? 1 + n % 16 : 12;
            const Bytes key = random(rng, keyBytes), iv = random(rng, ivBytes), aad = random(rng, n % 37),
                        plain = random(rng, n);
            // The tag size cycles through 128, 120, 112 and 104 bits.
            const int tagBits = 128 - 8 * static_cast<int>(n % 4);
            const Bytes expected = evpGcmEncrypt(key, iv, aad, plain);
            // The engine cuts the tag to tagBits, so the trailing full-tag bytes beyond it are
            // removed: at 104 bits, 3 bytes go.
            Bytes truncated(expected.begin(), expected.end() - (128 - tagBits) / 8);
            TAESGCM engine = rawGcm(key, iv, tagBits);
            ASSERT_EQ(fromHex(engine.EncryptAndGenerate(chars(plain), chars(aad))), truncated)
                << path.name << " n " << n;

            MemoryStream in(plain), out, tag, aadIn(aad);
            engine.EncryptAndGenerateFromStream(in, out, &aadIn, tag);
            Bytes streamed = out.bytes();
            const Bytes tagBytes = tag.bytes();
            streamed.insert(streamed.end(), tagBytes.begin(), tagBytes.end());
            ASSERT_EQ(streamed, truncated) << path.name << " n " << n;

            // Decryption reads the tag from its own stream, the same way encryption wrote it.
            MemoryStream cipherIn(out.bytes()), plainOut, tagIn(tagBytes), aadAgain(aad);
            ASSERT_EQ(engine.DecryptAndVerifyFromStream(cipherIn, plainOut, &aadAgain, tagIn), 0);
            ASSERT_EQ(plainOut.bytes(), plain);
        }
    }
}
#endif

#if CRYVAULT_TEST_ORACLES
TEST(AesGcm, TextLayouts)
{
    TAESGCM engine(TAESKeyLength::kl128, u"0123456789abcdef", 128, TConvertType::hexa, TUnicode::yesUni);
    const std::u16string sealed = engine.EncryptAndGenerate(u"hello", u"");
    // In its default IV mode the engine makes a 12-byte IV and puts it in front, so 12+5+16 = 33
    // bytes give 66 hex characters.
    ASSERT_EQ(sealed.size(), 66u); // 12 IV + 5 text + 16 tag bytes
    const Bytes all = fromHex(sealed);
    const Bytes iv(all.begin(), all.begin() + 12);
    const Bytes cipherAndTag(all.begin() + 12, all.end());
    // The 16 key characters are used as one byte each, so OpenSSL gets their ASCII codes as the
    // key.
    EXPECT_EQ(cipherAndTag,
              evpGcmEncrypt(Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'}, iv,
                            {}, {'h', 'e', 'l', 'l', 'o'}));
    std::u16string o;
    EXPECT_EQ(engine.DecryptAndVerify(sealed, u"", o), 0);
    EXPECT_EQ(o, u"hello");
    // Each call gets a new IV, so the same text seals differently.
    EXPECT_NE(engine.EncryptAndGenerate(u"hello", u""), sealed);

    engine.setUseOldGCM(true);
    const std::u16string old = engine.EncryptAndGenerate(u"hello", u"");
    ASSERT_EQ(old.size(), 66u);
    EXPECT_EQ(engine.DecryptAndVerify(old, u"", o), 0);
    EXPECT_EQ(o, u"hello");
    // Tag first, then IV and cipher text.
    const Bytes oldBytes = fromHex(old);
    // Moving the 16-byte tag from the front to the end turns the old layout into the current one,
    // which must then verify.
    Bytes reordered(oldBytes.begin() + 16, oldBytes.end());
    reordered.insert(reordered.end(), oldBytes.begin(), oldBytes.begin() + 16);
    engine.setUseOldGCM(false);
    EXPECT_EQ(engine.DecryptAndVerify(TConvert().CharToFormat(reordered), u"", o), 0);
    // Read in the wrong layout, the same bytes fail verification, in both directions.
    EXPECT_EQ(engine.DecryptAndVerify(old, u"", o), -200);
    engine.setUseOldGCM(true);
    EXPECT_EQ(engine.DecryptAndVerify(sealed, u"", o), -200);

    // In base64 each part is padded on its own; the tag takes 24 characters.
    engine.setOutputFormat(TConvertType::base64);
    const std::u16string old64 = engine.EncryptAndGenerate(u"hello", u"");
    // The 16-byte tag is encoded alone: 6 groups give 24 characters, the last group holding one
    // byte, so characters 22 and 23 are padding.
    EXPECT_EQ(old64.substr(22, 2), u"==");
    EXPECT_EQ(engine.DecryptAndVerify(old64, u"", o), 0);
    EXPECT_EQ(o, u"hello");

    // An empty text is IV and tag; trailing NUL characters are dropped.
    engine.setUseOldGCM(false);
    engine.setOutputFormat(TConvertType::hexa);
    // 12 IV bytes and 16 tag bytes, so 56 hex characters.
    EXPECT_EQ(engine.EncryptAndGenerate(u"", u"").size(), 2 * 28u);
    EXPECT_EQ(engine.DecryptAndVerify(engine.EncryptAndGenerate(std::u16string(u"ab\0\0", 4), u""), u"", o), 0);
    EXPECT_EQ(o, u"ab");
}
#endif

TEST(AesGcm, TamperingIsReportedButTheTextDelivered)
{
    TAESGCM engine(TAESKeyLength::kl256, std::u16string(32, u'k'), 128, TConvertType::hexa, TUnicode::yesUni);
    const std::u16string sealed = engine.EncryptAndGenerate(u"attack at dawn", u"header");
    std::u16string o;
    ASSERT_EQ(engine.DecryptAndVerify(sealed, u"header", o), 0);
    EXPECT_EQ(engine.DecryptAndVerify(sealed, u"other header", o), -200);
    EXPECT_EQ(o, u"attack at dawn");
    std::u16string changed = sealed;
    // Position 30 lies past the 24 hex characters of the 12-byte IV, inside the cipher text, so
    // the tag no longer verifies.
    changed[30] = changed[30] == u'0' ? u'1' : u'0';
    EXPECT_EQ(engine.DecryptAndVerify(changed, u"header", o), -200);
    // The changed text is still decrypted and delivered, just not equal to the original.
    EXPECT_NE(o, u"attack at dawn");
    // Shorter than the tag, or than the IV: nothing to verify.
    EXPECT_EQ(engine.DecryptAndVerify(u"0011", u"", o), -200);
    // Two bytes cannot hold a tag; the output is cleared.
    EXPECT_EQ(o, u"");
    // 20 bytes is less than a 12-byte IV plus a 16-byte tag.
    EXPECT_EQ(engine.DecryptAndVerify(std::u16string(2 * 20, u'A'), u"", o), -200);
}

TEST(AesGcm, Settings)
{
    TAESGCM engine;
    EXPECT_EQ(engine.tagSizeBits(), 128);
    // 120 is accepted; the refused values after it leave 120 in place.
    engine.setTagSizeBits(120);
    EXPECT_EQ(messageOf([&] { engine.setTagSizeBits(100); }), "The length of the tag must be a multiple of 8!");
    EXPECT_EQ(messageOf([&] { engine.setTagSizeBits(136); }), "The length of the tag must be <= 128 bits!");
    EXPECT_FALSE(messageOf([&] { engine.setTagSizeBits(0); }).empty());
    EXPECT_FALSE(messageOf([&] { engine.setTagSizeBits(-8); }).empty());
    EXPECT_EQ(engine.tagSizeBits(), 120);
    EXPECT_EQ(messageOf([&] { engine.setIVLength(17); }), "The length of the IV must be <= 16 bytes!");
    // With an IV length of 8, setIV requires exactly 8 characters.
    engine.setIVLength(8);
    EXPECT_EQ(messageOf([&] { engine.setIV(u"123"); }), "IV length incorrect, must be 8");

    // The default engine has no key, and kl128 needs 16 characters before encryption can run.
    engine.setKey(u"0123456789abcdef");
    const std::u16string sealed = engine.EncryptAndGenerate(u"x", u"");
    EXPECT_EQ(sealed.size(), 2 * (12 + 1 + 15u)); // a 15-byte tag
    std::u16string o;
    EXPECT_EQ(engine.DecryptAndVerify(sealed, u"", o), 0);
}

TEST(AesGcm, FilesKeepTheTagApart)
{
    // The folder name carries the process id, so test processes running side by side do not share
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("cryvault-gcm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 rng(3);
    const Bytes plain = random(rng, 100001);
    writeFile(dir / "plain", plain);
    writeFile(dir / "aad", {1, 2, 3});

    TAESGCM engine(TAESKeyLength::kl192, std::u16string(24, u'q'), 128, TConvertType::hexa, TUnicode::yesUni);
    std::vector<int> progress;
    engine.OnChange = [&](TCryptEngine& e) { progress.push_back(e.Progress()); };
    // The tag goes to its own file, and the encrypted file holds the 12-byte IV followed by cipher
    // text as long as the plain text.
    engine.EncryptAndGenerateFromFile(dir / "plain", dir / "plain.enc", dir / "aad", dir / "plain.tag");
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(std::filesystem::file_size(dir / "plain.enc"), 12u + plain.size());
    EXPECT_EQ(std::filesystem::file_size(dir / "plain.tag"), 16u);
    EXPECT_EQ(engine.DecryptAndVerifyFromFile(dir / "plain.enc", dir / "plain.dec", dir / "aad", dir / "plain.tag"), 0);
    EXPECT_EQ(readFile(dir / "plain.dec"), plain);

    // A tag of another encryption: -200, and the output still holds the text.
    engine.EncryptAndGenerateFromFile(dir / "aad", dir / "other.enc", "", dir / "other.tag");
    EXPECT_EQ(engine.DecryptAndVerifyFromFile(dir / "plain.enc", dir / "plain.dec", dir / "aad", dir / "other.tag"),
              -200);
    // The output file is overwritten with the decrypted text even though the check fails.
    EXPECT_EQ(readFile(dir / "plain.dec"), plain);
    // Without the AAD it does not verify either.
    EXPECT_EQ(engine.DecryptAndVerifyFromFile(dir / "plain.enc", dir / "plain.dec", "", dir / "plain.tag"), -200);
    // A truncated tag file never matches.
    writeFile(dir / "short.tag", {1, 2, 3});
    // A 3-byte tag file cannot match a tag of 16 bytes.
    EXPECT_EQ(engine.DecryptAndVerifyFromFile(dir / "plain.enc", dir / "plain.dec", dir / "aad", dir / "short.tag"),
              -200);
    // A missing tag file throws EFileError rather than returning a code.
    EXPECT_THROW(engine.DecryptAndVerifyFromFile(dir / "plain.enc", dir / "x", "", dir / "missing.tag"), EFileError);
    // Refused: the output is the input. The next call is refused because the output is the tag
    // file. Afterwards the plain file must still be intact.
    EXPECT_THROW(engine.EncryptAndGenerateFromFile(dir / "plain", dir / "plain", "", dir / "t"), EFileError);
    EXPECT_THROW(engine.EncryptAndGenerateFromFile(dir / "plain", dir / "o", "", dir / "o"), EFileError);
    EXPECT_EQ(readFile(dir / "plain"), plain);
    std::filesystem::remove_all(dir);
}
