/*
 * Checks TSPECKEncryption and SpeckCipher across the ten word and key-size pairs in Variants:
 * designer vectors, CBC and OFB rebuilt from single ECB blocks, the wide SPECK128 path against the
 * portable one, text, stream and file round trips, PKCS7 rules and the setters' refusals. Bytes
 * enter as one char16_t per byte through noUni engines built by engine() and leave as hex text
 * that decodeHex turns back into bytes through TConvert. onEveryPath repeats a body with all CPU
 * features masked, and messageOf reduces a thrown ECryptoPack to its message and code. Tests that
 * draw data seed their own generator, so runs repeat exactly.
 */
#include "crypto/ByteStream.h"
#include "crypto/Convert.h"
#include "crypto/CpuFeatures.h"
#include "crypto/CryptoError.h"
#include "crypto/speck/SPECKEncryption.h"
#include "crypto/speck/SpeckCipher.h"

#include "support/VectorFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace cryvault;

namespace {
using Bytes = std::vector<std::uint8_t>;

// n is the word size in bits and m the key length in words: a block is 2n bits, i.e. n / 4 bytes,
// and a key n * m bits, e.g. n = 64, m = 2 gives a 16-byte block and a 16-byte key.
struct Variant {
    TSPECKWordSizeBits w;
    TSPECKKeySizeWords k;
    int n, m;
};

// The ten pairs the setters' messages allow; index 0 has the 4-byte block, index 4 an 8-byte block
// with a 16-byte key, index 7 a 16-byte block with a 16-byte key.
const Variant Variants[] = {
    {TSPECKWordSizeBits::wsb16, TSPECKKeySizeWords::ksw4, 16, 4},
    {TSPECKWordSizeBits::wsb24, TSPECKKeySizeWords::ksw3, 24, 3},
    {TSPECKWordSizeBits::wsb24, TSPECKKeySizeWords::ksw4, 24, 4},
    {TSPECKWordSizeBits::wsb32, TSPECKKeySizeWords::ksw3, 32, 3},
    {TSPECKWordSizeBits::wsb32, TSPECKKeySizeWords::ksw4, 32, 4},
    {TSPECKWordSizeBits::wsb48, TSPECKKeySizeWords::ksw2, 48, 2},
    {TSPECKWordSizeBits::wsb48, TSPECKKeySizeWords::ksw3, 48, 3},
    {TSPECKWordSizeBits::wsb64, TSPECKKeySizeWords::ksw2, 64, 2},
    {TSPECKWordSizeBits::wsb64, TSPECKKeySizeWords::ksw3, 64, 3},
    {TSPECKWordSizeBits::wsb64, TSPECKKeySizeWords::ksw4, 64, 4},
};

// One char16_t per byte; under noUni the engine reads each unit back as that byte.
std::u16string units(const Bytes& bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

// Draws from the caller's generator, so successive calls continue one seeded sequence.
Bytes random(std::mt19937& rng, std::size_t n)
{
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// The engines' hex text back to bytes through TConvert.
Bytes decodeHex(const std::u16string& text)
{
    return TConvert(TConvertType::hexa).FormatToChar(text).toVector();
}
std::u16string encodeHex(const Bytes& bytes)
{
    return TConvert(TConvertType::hexa).CharToFormat(bytes);
}

// A raw-bytes engine for the variant: noUni text, hexa output.
TSPECKEncryption engine(const Variant& v, const Bytes& key, TSPECKType type,
                        TSPECKPaddingMode padding = TSPECKPaddingMode::PKCS7)
{
    TSPECKEncryption e;
    // Sizes go before the key because the key's length is judged by the sizes in force, e.g. 16
    // bytes by default but 12 for 48-bit words with two key words.
    e.setWordSizeBits(v.w);
    // setKeySizeWords checks the pair against the word size already set, so the word size goes
    // first.
    e.setKeySizeWords(v.k);
    e.setKey(units(key));
    e.setAType(type);
    e.setPaddingMode(padding);
    e.setUnicode(TUnicode::noUni);
    return e;
}

// Reduces a thrown ECryptoPack to message|FCode, or no error; other exception types pass through.
std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ECryptoPack& e) {
        return std::string(e.what()) + "|" + std::to_string(e.FCode);
    }
    return "no error";
}

template<typename Body>
void onEveryPath(Body body)
{
    {
        SCOPED_TRACE("fast paths");
        body();
    }
    // Masked until return, so only the second pass is forced onto the portable code.
    cpu::ScopedDisable portable(cpu::parseFeatureNames("all"));
    SCOPED_TRACE("portable path");
    body();
}

// Maps a section name to its row: the digits after the first five characters are the block bits
// and those after the slash the key bits, so 64/128 gives n = 32, m = 4.
const Variant& variantOf(const std::string& section)
{
    const auto slash = section.find('/');
    const int block = std::stoi(section.substr(5, slash - 5)), keyBits = std::stoi(section.substr(slash + 1));
    for (const Variant& v : Variants)
        if (2 * v.n == block && v.n * v.m == keyBits)
            return v;
    // A section matching no row stops the test instead of being skipped.
    throw std::runtime_error("no variant " + section);
}

} // namespace

TEST(SPECKEncryption, DesignersVectorsHoldByteForByte)
{
    const auto vectors = readVectorFile("crypto/speck.vec");
    // One vector per variant.
    ASSERT_EQ(vectors.size(), 10u);
    onEveryPath([&] {
        for (const TestVector& v : vectors) {
            SCOPED_TRACE(v.where());
            // ECB without padding maps one block to one block, so the designers' bytes compare
            // directly.
            TSPECKEncryption e =
                engine(variantOf(v.section), v.hex("Key"), TSPECKType::stECB, TSPECKPaddingMode::nopadding);
            EXPECT_EQ(decodeHex(e.Encrypt(units(v.hex("Plain")))), v.hex("Cipher"));
            EXPECT_EQ(e.Decrypt(encodeHex(v.hex("Cipher"))), units(v.hex("Plain")));
        }
    });
}

// CBC and OFB chaining checked block by block against single-block ECB calls.
TEST(SPECKEncryption, ChainingModesFollowTheirDefinitions)
{
    // The generator lives outside the lambda, so the portable pass draws new keys and data rather
    // than repeating the first pass's.
    std::mt19937 rng(5);
    onEveryPath([&] {
        for (const Variant& v : Variants) {
            // Traces the variant as n * 100 + m, e.g. 6402.
            SCOPED_TRACE(v.n * 100 + v.m);
            const std::size_t bs = static_cast<std::size_t>(v.n / 4);
            const Bytes key = random(rng, static_cast<std::size_t>(v.n * v.m / 8)), iv = random(rng, bs);
            const Bytes plain = random(rng, bs * 40);
            TSPECKEncryption ecb = engine(v, key, TSPECKType::stECB, TSPECKPaddingMode::nopadding);
            // One ECB call on one block is the bare block cipher.
            auto block = [&](const Bytes& in) { return decodeHex(ecb.Encrypt(units(in))); };
            Bytes cbc, ofb, chainCbc = iv, chainOfb = iv;
            // CBC: each cipher block is E(plain xor previous cipher block), starting from the IV;
            // OFB: each keystream block is E(previous keystream block), starting from the IV, and
            // the cipher is plain xor keystream.
            for (std::size_t i = 0; i < plain.size(); i += bs) {
                Bytes p(plain.begin() + long(i), plain.begin() + long(i + bs));
                Bytes x = p;
                for (std::size_t j = 0; j < bs; ++j)
                    x[j] ^= chainCbc[j];
                chainCbc = block(x);
                cbc.insert(cbc.end(), chainCbc.begin(), chainCbc.end());
                chainOfb = block(chainOfb);
                for (std::size_t j = 0; j < bs; ++j)
                    ofb.push_back(p[j] ^ chainOfb[j]);
            }
            for (auto [type, expected] : {std::pair{TSPECKType::stCBC, cbc}, std::pair{TSPECKType::stOFB, ofb}}) {
                TSPECKEncryption e = engine(v, key, type, TSPECKPaddingMode::nopadding);
                // A user-defined IV is not written in front of the output, so the result compares
                // with the bare chained blocks.
                e.setIVMode(TSPECKIVMode::userdefined);
                e.setIV(units(iv));
                EXPECT_EQ(decodeHex(e.Encrypt(units(plain))), expected);
                EXPECT_EQ(e.Decrypt(encodeHex(expected)), units(plain));
            }
        }
    });
}

// Many blocks, so that SPECK128's wide path runs next to the block-wise one,
// also in place and from an odd starting point in the buffer.
TEST(SPECKEncryption, WidePathEqualsPortablePath)
{
    std::mt19937 rng(9);
    // One extra byte lets the input start at offset 1, off the buffer's own alignment.
    const Bytes key = random(rng, 32), iv = random(rng, 16), data = random(rng, 16 * 203 + 1);
    for (int m : {2, 3, 4}) {
        // 64-bit words, i.e. SPECK128, with the first 8 * m key bytes.
        auto cipher = SpeckCipher::create(64, m, std::span(key.data(), static_cast<std::size_t>(8 * m)));
        const std::uint8_t* in = data.data() + 1;
        const std::size_t blocks = 203;
        // Returns the output followed by the chain, so the portable run must also end in the same
        // chain state; ECB leaves the chain at the IV.
        auto run = [&](int op) {
            Bytes out(16 * blocks), chain = iv;
            if (op == 0) {
                cipher->encryptEcb(in, out.data(), blocks);
            } else if (op == 1) {
                cipher->decryptEcb(in, out.data(), blocks);
            } else {
                // Two calls: the chain must carry from one to the next.
                cipher->decryptCbc(in, out.data(), 70, chain.data());
                // The remaining 133 blocks resume from the chain left by the first 70.
                cipher->decryptCbc(in + 16 * 70, out.data() + 16 * 70, blocks - 70, chain.data());
            }
            // The same operation in place on a copy of the input must give the same bytes.
            Bytes inPlace(in, in + 16 * blocks), chain2 = iv;
            if (op == 0) {
                cipher->encryptEcb(inPlace.data(), inPlace.data(), blocks);
            } else if (op == 1) {
                cipher->decryptEcb(inPlace.data(), inPlace.data(), blocks);
            } else {
                cipher->decryptCbc(inPlace.data(), inPlace.data(), blocks, chain2.data());
            }
            EXPECT_EQ(inPlace, out);
            if (op == 2) {
                // One in-place call over all 203 blocks must end in the same chain as the two
                // split calls.
                EXPECT_EQ(chain2, chain);
            }
            out.insert(out.end(), chain.begin(), chain.end());
            return out;
        };
        for (int op = 0; op < 3; ++op) {
            const Bytes fast = run(op);
            // The fast result is taken first, then the mask forces the portable one; it lifts
            // before the next op.
            cpu::ScopedDisable portable(cpu::parseFeatureNames("all"));
            EXPECT_EQ(run(op), fast) << "m " << m << " op " << op;
        }
    }
}

TEST(SPECKEncryption, RoundTripsInEveryVariantModeAndLayout)
{
    std::mt19937 rng(21);
    // 10 variants, 3 modes, 2 paddings and 2 IV modes: 120 cases.
    for (const Variant& v : Variants) {
        const std::size_t bs = static_cast<std::size_t>(v.n / 4);
        const Bytes key = random(rng, static_cast<std::size_t>(v.n * v.m / 8));
        for (TSPECKType type : {TSPECKType::stECB, TSPECKType::stCBC, TSPECKType::stOFB})
            for (TSPECKPaddingMode padding : {TSPECKPaddingMode::PKCS7, TSPECKPaddingMode::nopadding})
                for (TSPECKIVMode ivMode : {TSPECKIVMode::rand, TSPECKIVMode::userdefined}) {
                    SCOPED_TRACE(::testing::Message() << v.n << "/" << v.m << " mode " << int(type) << " pad "
                                                      << int(padding) << " iv " << int(ivMode));
                    TSPECKEncryption e = engine(v, key, type, padding);
                    e.setIVMode(ivMode);
                    e.setIV(units(random(rng, bs)));
                    // From 0 to five blocks minus one byte; without padding it is cut down to
                    // whole blocks, possibly 0.
                    std::size_t length = rng() % (5 * bs);
                    if (padding == TSPECKPaddingMode::nopadding)
                        length -= length % bs;
                    const Bytes plain = random(rng, length);
                    const Bytes cipher = decodeHex(e.Encrypt(units(plain)));
                    // Only a random IV is written in front, and ECB uses none.
                    const std::size_t ivBytes = type != TSPECKType::stECB && ivMode == TSPECKIVMode::rand ? bs : 0;
                    // PKCS7 always adds 1 to bs bytes, e.g. 16 bytes with bs = 8 become 24.
                    const std::size_t padded = padding == TSPECKPaddingMode::PKCS7 ? bs * (length / bs + 1) : length;
                    EXPECT_EQ(cipher.size(), ivBytes + padded);
                    EXPECT_EQ(e.Decrypt(encodeHex(cipher)), units(plain));

                    // The stream form deciphers the text form's bytes and the other way round.
                    MemoryStream in(cipher), out;
                    e.DecryptStream(in, out);
                    EXPECT_EQ(out.bytes(), plain);
                    MemoryStream plainIn(plain), cipherOut;
                    e.EncryptStream(plainIn, cipherOut);
                    EXPECT_EQ(e.Decrypt(encodeHex(cipherOut.bytes())), units(plain));
                    // Without a random IV encryption is deterministic, so both forms must give
                    // identical bytes.
                    if (ivBytes == 0) {
                        EXPECT_EQ(cipherOut.bytes(), cipher);
                    }
                }
    }
}

TEST(SPECKEncryption, DefaultLayoutAndFreshIvs)
{
    // Defaults: an 8-byte block, a 16-byte key, a random IV written in front, PKCS7, hex text and
    // UTF-8 input.
    TSPECKEncryption e;
    e.setKey(u"0123456789abcdef");
    // Empty text still gets a full padding block: 8 IV bytes plus 8 pad bytes, 32 hex digits.
    EXPECT_EQ(e.Encrypt(u"").size(), 32u);
    EXPECT_EQ(e.Encrypt(u"abc").size(), 32u);
    EXPECT_EQ(e.Encrypt(u"\u00E9\u00E9\u00E9\u00E9").size(), 48u); // 8 UTF-8 bytes: a whole padding block
    const std::u16string a = e.Encrypt(u"Grüße"), b = e.Encrypt(u"Grüße");
    // A fresh random IV on each call makes equal texts encrypt differently.
    EXPECT_NE(a, b);
    EXPECT_EQ(e.Decrypt(a), u"Grüße");
    EXPECT_EQ(e.Decrypt(b), u"Grüße");
    // No IV, or an IV and no block to hold the padding: refused, as in AES.
    EXPECT_EQ(messageOf([&] { e.Decrypt(u""); }), "error : in SPECK, the blocks have not the right length!|-608");
    // Eight bytes are only an IV, leaving no block to carry the padding.
    EXPECT_EQ(messageOf([&] { e.Decrypt(u"0011223344556677"); }),
              "error : in SPECK, the cipher text cannot be decrypted because the padding is not correct!|-606");
    e.setAType(TSPECKType::stECB);
    EXPECT_EQ(e.Encrypt(u"same"), e.Encrypt(u"same"));
    // ECB has no IV: 4 bytes pad to one 8-byte block, 16 hex digits.
    EXPECT_EQ(e.Encrypt(u"same").size(), 16u);
    e.setAType(TSPECKType::stOFB);
    EXPECT_EQ(e.Encrypt(u"12345").size(), 32u); // OFB is padded too
}

TEST(SPECKEncryption, PaddingRules)
{
    const Variant& v = Variants[4]; // SPECK64/128
    const Bytes key(16, 0x42);
    // raw writes chosen final blocks, and padded shows how PKCS7 removal judges them.
    TSPECKEncryption raw = engine(v, key, TSPECKType::stECB, TSPECKPaddingMode::nopadding);
    TSPECKEncryption padded = engine(v, key, TSPECKType::stECB);
    const std::string badPadding =
        "error : in SPECK, the cipher text cannot be decrypted because the padding is not correct!|-606";
    // Every pad byte is compared and a pad of 0 is refused.
    struct Case {
        std::u16string block;
        std::u16string plain; // u"!" for refused
    };
    // The last byte k must be 1 to 8 and the last k bytes must all equal k: 07 02 fails because
    // the byte before the final 02 is 07, 09 exceeds the block, and eight 08 bytes are all pad,
    // leaving nothing.
    const Case cases[] = {
        {u"abcdef\x07\x02", u"!"},
        {u"abcdef\x02\x02", u"abcdef"},
        {u"abcdefg\x01", u"abcdefg"},
        {std::u16string(u"abcdefg\0", 8), u"!"},
        {u"abcdefg\x09", u"!"},
        {u"a\x07\x07\x07\x07\x07\x07\x07", u"a"},
        {u"a\x06\x07\x07\x07\x07\x07\x07", u"!"},
        {u"\x08\x08\x08\x08\x08\x08\x08\x08", u""},
    };
    for (const Case& c : cases) {
        const std::u16string cipher = raw.Encrypt(c.block);
        if (c.plain == u"!")
            EXPECT_EQ(messageOf([&] { padded.Decrypt(cipher); }), badPadding) << cipher.size();
        else
            EXPECT_EQ(padded.Decrypt(cipher), c.plain);
    }
    // A whole block of 08 bytes after 8 data bytes is stripped entirely.
    EXPECT_EQ(padded.Decrypt(raw.Encrypt(u"12345678\x08\x08\x08\x08\x08\x08\x08\x08")), u"12345678");
    EXPECT_EQ(messageOf([&] { raw.Encrypt(u"1234567"); }),
              "error : in SPECK with no padding, the length of the clear text must be a multiple of wordSizeBits/4 "
              "bytes!|-609");
    // Seven bytes are not whole 8-byte blocks and fail the length check with -605 before padding
    // is looked at.
    EXPECT_EQ(messageOf([&] { padded.Decrypt(u"00112233445566"); }),
              "error : in SPECK, the length of the cipher must be a multiple of wordSizeBits/4!|-605");
    // ECB with padding and no block at all; without padding nothing is nothing.
    EXPECT_EQ(messageOf([&] { padded.Decrypt(u""); }), badPadding);
    EXPECT_EQ(raw.Decrypt(u""), u"");
    // The stream form refuses the same way and writes nothing.
    MemoryStream empty(Bytes{}), out;
    EXPECT_EQ(messageOf([&] { padded.DecryptStream(empty, out); }), badPadding);
    EXPECT_EQ(out.size(), 0u);

    // The smallest block (SPECK32, 4 bytes) and the largest (SPECK128, 16).
    for (const Variant* small : {&Variants[0], &Variants[7]}) {
        const auto bs = static_cast<std::size_t>(small->n / 4);
        const Bytes smallKey(static_cast<std::size_t>(small->n * small->m / 8), 1);
        TSPECKEncryption r = engine(*small, smallKey, TSPECKType::stCBC, TSPECKPaddingMode::nopadding);
        TSPECKEncryption p = engine(*small, smallKey, TSPECKType::stCBC);
        // bs - 2 data units and two pad bytes of 2 decrypt to the data alone.
        std::u16string good(bs - 2, u'x');
        good += std::u16string(2, char16_t(2));
        EXPECT_EQ(p.Decrypt(r.Encrypt(good)), std::u16string(bs - 2, u'x'));
        // Making the first pad byte 3 breaks the run of 2s, so the pad is refused at both block
        // sizes.
        good[bs - 2] = 3;
        EXPECT_EQ(messageOf([&] { p.Decrypt(r.Encrypt(good)); }), badPadding);
    }
}

TEST(SPECKEncryption, SettersRefuseWithTheirMessages)
{
    TSPECKEncryption e;
    // The default engine needs a 16-byte key and an 8-byte IV.
    EXPECT_EQ(messageOf([&] { e.setKey(u"123456789012345"); }), "Keylength incorrect, must be 16|-20");
    e.setKey(u"1234567890123456");
    // An empty key leaves the previous one in place.
    e.setKey(u"");
    EXPECT_EQ(e.key(), u"1234567890123456");
    EXPECT_EQ(messageOf([&] { e.setIV(u"1234567"); }), "IV length incorrect, must be 8|-21");
    // Two key words are refused with the default 32-bit words.
    EXPECT_EQ(messageOf([&] { e.setKeySizeWords(TSPECKKeySizeWords::ksw2); }),
              "KeySizeWords = 2 can be used only with wordSizeBits = 48 or wordSizeBits = 64|0");
    // The refused value shows, the word count in use stays.
    EXPECT_EQ(e.keySizeWords(), TSPECKKeySizeWords::ksw2);
    EXPECT_EQ(e.keyWords(), 4);
    // The engine still runs on the four-word key.
    EXPECT_EQ(e.Decrypt(e.Encrypt(u"still works")), u"still works");

    e.setWordSizeBits(TSPECKWordSizeBits::wsb16);
    EXPECT_EQ(messageOf([&] { e.setKeySizeWords(TSPECKKeySizeWords::ksw3); }),
              "KeySizeWords = 3 can be used only with wordSizeBits = 24 or wordSizeBits = 32 or wordSizeBits = 48 "
              "or wordSizeBits = 64|0");
    e.setWordSizeBits(TSPECKWordSizeBits::wsb48);
    EXPECT_EQ(messageOf([&] { e.setKeySizeWords(TSPECKKeySizeWords::ksw4); }),
              "KeySizeWords = 4 can be used only with wordSizeBits = 16 or wordSizeBits = 24 or wordSizeBits = 32 "
              "or wordSizeBits = 64|0");

    // A later word size change is not checked at once; the operation refuses.
    TSPECKEncryption f;
    f.setWordSizeBits(TSPECKWordSizeBits::wsb64);
    f.setKeySizeWords(TSPECKKeySizeWords::ksw2);
    f.setKey(u"1234567890123456");
    // Accepted without checking against the two key words; Encrypt then raises -600.
    f.setWordSizeBits(TSPECKWordSizeBits::wsb16);
    EXPECT_EQ(messageOf([&] { f.Encrypt(u"x"); }),
              "error : in SPECK, wordSizeBits and/or keySizeBytes are not supported by the algorithm!|-600");
    // A key that no longer fits, or a missing IV, is refused before any byte is read.
    f.setWordSizeBits(TSPECKWordSizeBits::wsb48);
    // 48-bit words with two key words is an allowed pair, but it takes a 12-byte key, so the
    // 16-byte key is refused.
    EXPECT_EQ(messageOf([&] { f.Encrypt(u"x"); }).substr(0, 28), "The key is not set or its le");
    TSPECKEncryption g;
    g.setKey(u"1234567890123456");
    g.setIVMode(TSPECKIVMode::userdefined);
    EXPECT_EQ(messageOf([&] { g.Encrypt(u"x"); }).substr(0, 27), "The IV is not set or its le");
    TSPECKEncryption noKey;
    // With no key at all, some error is raised.
    EXPECT_NE(messageOf([&] { noKey.Encrypt(u"x"); }), "no error");
}

TEST(SPECKEncryption, FilesHoldBackTheLastChunkAndKeepWhatWasWritten)
{
    // The process id keeps parallel runs apart; the directory is removed at the end.
    const auto dir = std::filesystem::temp_directory_path() / ("speck_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 rng(4);
    const Bytes plain = random(rng, 160000); // exactly 10000 SPECK128 blocks
    std::ofstream(dir / "plain", std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), long(plain.size()));

    // 16-byte blocks and a 16-byte key, CBC, PKCS7 and a random IV.
    TSPECKEncryption e = engine(Variants[7], Bytes(16, 7), TSPECKType::stCBC);
    std::vector<int> seen;
    e.OnChange = [&](TCryptEngine& sender) { seen.push_back(sender.Progress()); };
    e.EncryptFileW(dir / "plain", dir / "enc");
    // 16 IV bytes, the 160000 data bytes, and a whole padding block because the data is whole
    // blocks.
    EXPECT_EQ(std::filesystem::file_size(dir / "enc"), 16u + 160000u + 16u);
    // The last progress report is 100.
    EXPECT_EQ(seen.back(), 100);
    e.DecryptFileW(dir / "enc", dir / "dec");
    std::ifstream dec(dir / "dec", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(dec), {}), plain);

    // The file form equals the text form for the same IV.
    e.setIVMode(TSPECKIVMode::userdefined);
    // Sixteen units, one block's worth, as the IV.
    e.setIV(u"0123456789ABCDEF");
    e.EncryptFileW(dir / "plain", dir / "enc2");
    std::ifstream enc2(dir / "enc2", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(enc2), {}), decodeHex(e.Encrypt(units(plain))));

    // Make the last block's pad byte 0xFF under ECB: everything before it is
    // written, then -606 is raised and the output stays.
    TSPECKEncryption ecb = engine(Variants[7], Bytes(16, 7), TSPECKType::stECB, TSPECKPaddingMode::nopadding);
    Bytes bad = plain;
    // Encrypted without padding, the last block decrypts to a pad byte of 0xFF, above 16, so PKCS7
    // refuses it.
    bad.back() = 0xFF;
    MemoryStream badIn(bad), badCipher;
    ecb.EncryptStream(badIn, badCipher);
    ecb.setPaddingMode(TSPECKPaddingMode::PKCS7);
    MemoryStream cipherIn(badCipher.bytes()), out;
    EXPECT_EQ(messageOf([&] { ecb.DecryptStream(cipherIn, out); }).substr(0, 20), "error : in SPECK, th");
    // Every block but the last, 159984 bytes, was written before the refusal.
    EXPECT_EQ(out.bytes(), Bytes(plain.begin(), plain.end() - 16));

    // Without padding, a plaintext that is not whole blocks writes nothing.
    TSPECKEncryption nopad = engine(Variants[7], Bytes(16, 7), TSPECKType::stCBC, TSPECKPaddingMode::nopadding);
    MemoryStream odd(Bytes(17, 1)), none;
    // 17 bytes are not whole 16-byte blocks, so encryption is refused before anything is written.
    EXPECT_EQ(messageOf([&] { nopad.EncryptStream(odd, none); }).substr(0, 28), "error : in SPECK with no pad");
    EXPECT_EQ(none.size(), 0u);
    // A missing input file raises EFileError.
    EXPECT_THROW(e.EncryptFileW(dir / "missing", dir / "x"), EFileError);
    dec.close(), enc2.close(); // Windows removes no file that is open
    std::filesystem::remove_all(dir);
}
