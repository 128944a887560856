/*
 * Checks that TConvert turns bytes into text and back in the hexa, base64, base64url, base32 and
 * raw forms. It also checks that the decoded length, the predicted output length and white-space
 * handling agree with the produced text, and that a form outside the enumeration is refused. Known
 * answers come from a vector file whose section name picks the form. Random inputs come from
 * seeded mt19937 generators, so every run sees the same bytes. When CRYVAULT_TEST_ORACLES is set,
 * base64 is also compared with OpenSSL's encoder.
 */
#include "support/VectorFile.h"

#include "crypto/Convert.h"
#include "crypto/CryptoError.h"

#include <gtest/gtest.h>
#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif

#include <random>

using namespace cryvault;

namespace {

// Maps a vector-file section name to a form; an unknown name throws, so a misspelt section fails
// the test instead of being tested under some default form.
TConvertType formOfSection(const std::string& section)
{
    if (section == "hexa")
        return TConvertType::hexa;
    if (section == "base64")
        return TConvertType::base64;
    if (section == "base64url")
        return TConvertType::base64url;
    if (section == "base32")
        return TConvertType::base32;
    if (section == "raw")
        return TConvertType::raw;
    throw std::runtime_error("unknown section " + section);
}

// Each byte is the low 8 bits of one generator output; with a fixed seed the same lengths always
// get the same bytes.
std::vector<std::uint8_t> randomBytes(std::mt19937& rng, std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

#if CRYVAULT_TEST_ORACLES
// Widens each char to one char16_t, which gives the right text only for ASCII input such as
// OpenSSL's base64 output.
std::u16string ascii(const std::string& s)
{
    return {s.begin(), s.end()};
}
#endif

} // namespace

TEST(TextForms, KnownAnswers)
{
    const auto vectors = readVectorFile("crypto/textforms.vec");
    // A lower bound on the record count, so a missing or truncated vector file fails here rather
    // than passing with nothing checked.
    ASSERT_GT(vectors.size(), 40u);
    for (const TestVector& v : vectors) {
        SCOPED_TRACE(v.where());
        const TConvert convert(formOfSection(v.section));
        // Three record kinds: with Text, both directions must match; with Error, decoding Input
        // must throw ECryptoPack carrying that code; otherwise Input must decode to Bytes in one
        // direction only.
        if (v.has("Text")) {
            const auto bytes = v.hex("Bytes");
            EXPECT_EQ(convert.CharToFormat(bytes), v.text("Text"));
            EXPECT_EQ(convert.FormatToChar(v.text("Text")).toVector(), bytes);
            // CharLength must give the decoded byte count from the text alone, equal to what
            // FormatToChar returns.
            EXPECT_EQ(convert.CharLength(v.text("Text")), bytes.size());
        } else if (v.has("Error")) {
            try {
                convert.FormatToChar(v.text("Input"));
                ADD_FAILURE() << "no error raised";
            } catch (const ECryptoPack& e) {
                EXPECT_EQ(e.FCode, v.number("Error"));
            }
        } else {
            const auto bytes = v.hex("Bytes");
            EXPECT_EQ(convert.FormatToChar(v.text("Input")).toVector(), bytes);
            EXPECT_EQ(convert.CharLength(v.text("Input")), bytes.size());
        }
    }
}

TEST(TextForms, DecodedBuffersEndInAZeroByte)
{
    for (auto form : {TConvertType::hexa, TConvertType::base64, TConvertType::base32, TConvertType::raw}) {
        const TConvert convert(form);
        const ByteBuffer buffer = convert.FormatToChar(convert.CharToFormat(std::vector<std::uint8_t>{1, 2, 3}));
        ASSERT_EQ(buffer.size(), 3u);
        // Reads the byte just after the three decoded ones, which must be zero.
        EXPECT_EQ(buffer.data()[3], 0);
    }
}

TEST(TextForms, OutputFormatLengthIsEncodedLengthPlusOne)
{
    struct Case {
        TConvertType form;
        std::size_t n;
        std::size_t expected;
    };
    // Each expectation is the encoded length plus one, for example base64 of 4 bytes gives 4*2 = 8
    // characters, so 9; base32 of 6 bytes gives 8*2 = 16, so 17; hexa of 16 bytes gives 32, so 33.
    const Case cases[] = {
        {TConvertType::hexa, 0, 1},     {TConvertType::hexa, 16, 33},      {TConvertType::base64, 0, 1},
        {TConvertType::base64, 1, 5},   {TConvertType::base64, 3, 5},      {TConvertType::base64, 4, 9},
        {TConvertType::base64, 16, 25}, {TConvertType::base64url, 16, 25}, {TConvertType::base32, 0, 1},
        {TConvertType::base32, 1, 9},   {TConvertType::base32, 5, 9},      {TConvertType::base32, 6, 17},
        {TConvertType::base32, 16, 33}, {TConvertType::raw, 16, 17},
    };
    for (const Case& c : cases) {
        const TConvert convert(c.form);
        EXPECT_EQ(convert.OutputFormatLength(c.n), c.expected) << int(c.form) << " n=" << c.n;
        // Callers cut a tag off a joined text with it, so it must match what is produced.
        EXPECT_EQ(convert.CharToFormat(std::vector<std::uint8_t>(c.n, 0xA5)).size() + 1, c.expected);
    }
}

#if CRYVAULT_TEST_ORACLES
// OpenSSL's base64 is an independent implementation of the same RFC.
TEST(TextForms, Base64AgreesWithOpenSsl)
{
    std::mt19937 rng(20261213);
    const TConvert convert(TConvertType::base64);
    for (std::size_t n = 0; n < 200; ++n) {
        const auto bytes = randomBytes(rng, n);
        // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a NUL, hence the
        // +1 (n=4: 4*2+1 = 9); the count it returns leaves out the NUL, so the resize drops it.
        std::string expected(4 * ((n + 2) / 3) + 1, '\0');
        const int written =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()), bytes.data(), static_cast<int>(n));
        expected.resize(static_cast<std::size_t>(written));
        ASSERT_EQ(convert.CharToFormat(bytes), ascii(expected)) << "n=" << n;
        ASSERT_EQ(convert.FormatToChar(ascii(expected)).toVector(), bytes) << "n=" << n;
    }
}
#endif

TEST(TextForms, EveryFormRoundTripsEveryLength)
{
    std::mt19937 rng(7);
    for (auto form :
         {TConvertType::hexa, TConvertType::base64, TConvertType::base64url, TConvertType::base32, TConvertType::raw}) {
        const TConvert convert(form);
        for (std::size_t n = 0; n < 70; ++n) {
            const auto bytes = randomBytes(rng, n);
            const std::u16string text = convert.CharToFormat(bytes);
            ASSERT_EQ(convert.FormatToChar(text).toVector(), bytes) << int(form) << " n=" << n;
            ASSERT_EQ(convert.CharLength(text), n);
        }
    }
}

// Texts pasted with line breaks or indentation decode to the bytes they stand for.
TEST(TextForms, WhiteSpaceAnywhereIsIgnoredByTheRadixForms)
{
    std::mt19937 rng(11);
    // The no-break space U+00A0 is among the noise, so it must be skipped like ASCII white space.
    const std::u16string noise[] = {u" ", u"\r\n", u"\t", u"\n  ", u"\u00A0"};
    for (auto form : {TConvertType::base64, TConvertType::base64url, TConvertType::base32}) {
        const TConvert convert(form);
        for (std::size_t n = 1; n < 40; ++n) {
            const auto bytes = randomBytes(rng, n);
            std::u16string text = convert.CharToFormat(bytes);
            // Three pieces of noise go in at random positions; size()+1 positions allow the very
            // start and the very end.
            for (int k = 0; k < 3; ++k)
                text.insert(rng() % (text.size() + 1), noise[rng() % std::size(noise)]);
            ASSERT_EQ(convert.FormatToChar(text).toVector(), bytes) << int(form) << " text=" << n;
            ASSERT_EQ(convert.CharLength(text), n);
        }
    }
}

TEST(TextForms, FormOutsideTheEnumerationIsRefused)
{
    // 7 is a value outside the enumeration; the message carries that number and the code is 0.
    const TConvert convert(static_cast<TConvertType>(7));
    try {
        convert.CharToFormat(std::vector<std::uint8_t>{1});
        ADD_FAILURE() << "no error raised";
    } catch (const ECryptoPack& e) {
        EXPECT_STREQ(e.what(), "Bad Type (7)");
        EXPECT_EQ(e.FCode, 0);
    }
    EXPECT_THROW(convert.FormatToChar(u"00"), ECryptoPack);
}
