/*
 * Pins TConvert's behaviour in these areas: text-to-byte encodings with and without UTF-8; the
 * hex, base64, base64url, base32 and raw forms; conversions between forms; the byte-order swap for
 * RSA keys; base58 numbers; and random strings. Each test builds a TConvert with the form it needs
 * and compares the results, as byte vectors through bytesOf, with fixed expected values.
 * Conversions between forms must leave the object's own form as it was, also when they throw
 * ECryptoPack.
 */
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cryvault;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Copies the buffer's bytes into a vector so gtest can compare and print them.
Bytes bytesOf(const ByteBuffer& buffer)
{
    return buffer.toVector();
}
} // namespace

TEST(Convert, VersionIsFixed)
{
    EXPECT_EQ(TConvert().Version(), "4.3.1.0");
    EXPECT_EQ(TConvert().AType(), TConvertType::hexa);
    EXPECT_EQ(TConvert(TConvertType::base32).AType(), TConvertType::base32);
}

TEST(Convert, TextToBytesConversions)
{
    struct Case {
        std::u16string text;
        Bytes noUni;
        Bytes yesUni;
        int testUnicode;
    };
    const Case cases[] = {
        {u"", {}, {}, 0},
        {u"abc", {0x61, 0x62, 0x63}, {0x61, 0x62, 0x63}, 0},
        {u"\u00E9", {0xE9}, {0xC3, 0xA9}, 0},
        // Windows-1252 has a place for the euro sign but none for U+0100.
        {u"\u20AC", {0x80}, {0xE2, 0x82, 0xAC}, 1},
        {u"a\u0100b", {0x61, '?', 0x62}, {0x61, 0xC4, 0x80, 0x62}, 1},
        // noUni keeps one byte per code unit, also for a surrogate pair.
        {u"\U0001F600", {'?', '?'}, {0xF0, 0x9F, 0x98, 0x80}, 1},
        // An unpaired surrogate has no UTF-8 form; it becomes U+FFFD.
        {u"\xD800x", {'?', 'x'}, {0xEF, 0xBF, 0xBD, 'x'}, 1},
    };
    const TConvert convert;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(Bytes(c.yesUni)));
        // Starts at 99 so that a call which failed to set the length would be noticed.
        std::size_t length = 99;
        EXPECT_EQ(bytesOf(convert.StringToBuffer(c.text, TUnicode::noUni, length)), c.noUni);
        // The noUni length counts UTF-16 code units, so the emoji's surrogate pair gives 2.
        EXPECT_EQ(length, c.text.size());
        EXPECT_EQ(bytesOf(convert.StringToBuffer(c.text, TUnicode::yesUni, length)), c.yesUni);
        EXPECT_EQ(length, c.yesUni.size());
        EXPECT_EQ(bytesOf(convert.StringToBufferA(c.text, TUnicode::yesUni)), c.yesUni);
        EXPECT_EQ(bytesOf(convert.StringToPAnsiChar(c.text)), c.noUni);
        EXPECT_EQ(bytesOf(convert.UnicodeToPAnsiChar(c.text)), c.yesUni);
        EXPECT_EQ(convert.PAnsiCharFromUnicodeLength(c.text), c.yesUni.size());
        EXPECT_EQ(convert.StringToByteArray(c.text), c.noUni);
        // In these cases TestUnicode gives 1 for a code unit above U+00FF, even the euro sign that
        // Windows-1252 can hold, and 0 otherwise.
        EXPECT_EQ(convert.TestUnicode(c.text), c.testUnicode);
    }
}

TEST(Convert, StringToTBytesRefusesNonAscii)
{
    EXPECT_EQ(TConvert::StringToTBytes(u"abc"), (Bytes{0x61, 0x62, 0x63}));
    // Each text holds a unit above U+007F, so the check marks ASCII as the limit.
    for (const std::u16string text : {u"\u00E9", u"x\u0080", u"\u20AC"}) {
        try {
            TConvert::StringToTBytes(text);
            ADD_FAILURE() << "accepted a non-ASCII text";
        } catch (const ECryptoPack& e) {
            EXPECT_STREQ(e.what(), "Misuse of this function: Unicode characters are not accepted!");
        }
    }
    // Each byte becomes the code unit of the same value, NUL included, so the expected string is
    // built with an explicit length of 3.
    EXPECT_EQ(TConvert::TBytesToString(Bytes{0x00, 0x41, 0xFF}), std::u16string(u"\u0000A\u00FF", 3));
}

TEST(Convert, TextToTextConversions)
{
    TConvert convert;
    // The default form is uppercase hex, and each code unit goes through Windows-1252 first, so
    // the euro sign becomes 80.
    EXPECT_EQ(convert.StringToFormat(u"\u00E9\u20AC"), u"E980");
    EXPECT_EQ(convert.UnicodeStringToFormat(u"\u00E9"), u"C3A9");
    EXPECT_EQ(convert.FormatToString(u"41ff00"), std::u16string(u"A\u00FF\u0000", 3));
    EXPECT_EQ(convert.FormatToUnicodeString(u"C3A9E282AC"), u"\u00E9\u20AC");
    EXPECT_EQ(convert.StringToUnicode(u"\u00C3\u00A9"), u"\u00E9");
    // Bytes that are not UTF-8 come back as U+FFFD rather than being lost.
    EXPECT_EQ(convert.StringToUnicode(u"a\u00FFb"), u"a\uFFFDb");

    // Changing the form changes how FormatToString decodes; in raw form the text passes through
    // unchanged.
    convert.setAType(TConvertType::base64);
    EXPECT_EQ(convert.FormatToString(u"QUI="), u"AB");
    convert.setAType(TConvertType::raw);
    EXPECT_EQ(convert.FormatToString(u"\u20ACx"), u"\u20ACx");
}

TEST(Convert, FormToFormConversionsRestoreTheForm)
{
    using Conversion = std::u16string (TConvert::*)(std::u16string_view);
    struct Case {
        Conversion convert;
        std::u16string in;
        std::u16string out;
    };
    // "ABC" and the bytes FB FF in each form.
    const Case cases[] = {
        {&TConvert::Base64ToHexa, u"QUJD", u"414243"},        {&TConvert::HexaToBase64, u"fbff", u"+/8="},
        {&TConvert::Base64ToBase64url, u"+/8=", u"-_8="},     {&TConvert::Base64urlToBase64, u"-_8", u"+/8="},
        {&TConvert::Base64urlToHexa, u"-_8=", u"FBFF"},       {&TConvert::HexaToBase64url, u"FBFF", u"-_8="},
        {&TConvert::Base32ToHexa, u"IFBEG===", u"414243"},    {&TConvert::HexaToBase32, u"414243", u"IFBEG==="},
        {&TConvert::Base32ToBase64url, u"7P7Q====", u"-_8="}, {&TConvert::Base64urlToBase32, u"-_8=", u"7P7Q===="},
        {&TConvert::Base32ToBase64, u"IFBEG", u"QUJD"},       {&TConvert::Base64ToBase32, u"QUJD", u"IFBEG==="},
    };
    // Each conversion runs on a raw-form object and must leave that form in place. Lowercase hex
    // and missing padding are accepted as input, as in fbff, -_8 and IFBEG.
    for (const Case& c : cases) {
        TConvert convert(TConvertType::raw);
        EXPECT_EQ((convert.*c.convert)(c.in), c.out);
        EXPECT_EQ(convert.AType(), TConvertType::raw);
    }

    TConvert convert(TConvertType::base64url);
    // Both rejected inputs, lowercase base32 and a '|' inside base64, throw, yet the object stays
    // in base64url form.
    EXPECT_THROW(convert.Base32ToHexa(u"ie======"), ECryptoPack);
    EXPECT_EQ(convert.AType(), TConvertType::base64url);
    EXPECT_THROW(convert.Base64ToBase32(u"QU|D"), ECryptoPack);
    EXPECT_EQ(convert.AType(), TConvertType::base64url);
}

TEST(Convert, RsaKeyByteOrderIsReversed)
{
    struct Case {
        TConvertType form;
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {TConvertType::hexa, u"0A0B0C", u"0C0B0A"},       {TConvertType::hexa, u"", u""},
        {TConvertType::base64, u"CgsM", u"DAsK"},         {TConvertType::base64url, u"-_8=", u"__s="},
        {TConvertType::base32, u"BIFQY===", u"BQFQU==="}, {TConvertType::raw, u"\u000A\u000B", u""},
    };
    // Every form reverses the decoded bytes and re-encodes them, so hex 0A0B0C becomes 0C0B0A. Raw
    // input gives an empty result, and so does empty hex.
    for (const Case& c : cases) {
        TConvert convert(c.form);
        EXPECT_EQ(convert.KeyRSAOpenSSLToKeyTRSAEncSign(c.in), c.out) << int(c.form);
        EXPECT_EQ(convert.KeyTRSAEncSignToKeyRSAOpenSSL(c.in), c.out) << int(c.form);
        EXPECT_EQ(convert.AType(), c.form);
    }
}

TEST(Convert, Base58Numbers)
{
    struct Case {
        std::uint64_t value;
        std::u16string text;
    };
    // 58 is one digit of 58 followed by a zero digit, giving "21"; 58 * 58 gives "211".
    const Case cases[] = {{0, u"1"}, {1, u"2"}, {57, u"Z"}, {58, u"21"}, {58 * 58, u"211"}, {33, u"z"}, {34, u"A"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TConvert::Base58Encode(c.value), c.text);
        EXPECT_EQ(TConvert::Base58Decode(c.text), c.value);
    }
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(TConvert::Base58Decode(TConvert::Base58Encode(max)), max);
    // Leading "1"s are zero digits; longer texts wrap modulo 2^64.
    EXPECT_EQ(TConvert::Base58Decode(u"1121"), 58u);
    // Appending "1" multiplies by 58, so this checks that the result wraps modulo 2^64 rather than
    // raising an overflow error.
    EXPECT_EQ(TConvert::Base58Decode(TConvert::Base58Encode(max) + u"1"), max * 58u);
    // Characters outside the alphabet, a space and a non-ASCII letter all throw.
    for (const std::u16string bad : {u"0", u"O", u"I", u"l", u"2 1", u"\u0131"})
        EXPECT_THROW(TConvert::Base58Decode(bad), ECryptoPack);
}

TEST(Convert, RandomStringsComeFromTheSystemGenerator)
{
    const TConvert hexa;
    const std::u16string a = hexa.RandomString(32), b = hexa.RandomString(32);
    // 32 bytes in hex give 64 characters, and 16 bytes in base64 give 24 including padding.
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(TConvert(TConvertType::base64).RandomString(16).size(), 24u);
    EXPECT_EQ(hexa.RandomString(0), u"");

    // The hook makes the generator fail until it is switched off again at the end of the test, so
    // later tests see a working generator.
    testhooks::forceRandomFailure(true);
    try {
        hexa.RandomString(8);
        ADD_FAILURE() << "a failed generator went unnoticed";
    } catch (const ECryptoPack& e) {
        EXPECT_EQ(e.FCode, -12);
        EXPECT_STREQ(e.what(), "error : the generation of random int fails!");
    }
    std::uint8_t byte = 0;
    EXPECT_EQ(RandomBytes(&byte, 1), -12);
    testhooks::forceRandomFailure(false);
    EXPECT_EQ(RandomBytes(&byte, 1), 0);
}
