/*
 * Checks the charset conversions between UTF-8, UTF-16 and Windows-1252, comparing byte vectors
 * and UTF-16 strings against fixed expected results.
 */
#include "crypto/Charset.h"

#include <gtest/gtest.h>

using namespace cryvault;

TEST(Charset, MalformedUtf8BecomesReplacementCharacters)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {{0x41, 0xC3, 0xA9}, u"A\u00E9"},
        {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},
        {{0xC0, 0x80}, u"\uFFFD\uFFFD"},                         // overlong NUL
        {{0xE0, 0x80, 0x80}, u"\uFFFD\uFFFD\uFFFD"},             // overlong
        {{0xED, 0xA0, 0x80}, u"\uFFFD\uFFFD\uFFFD"},             // encoded surrogate
        {{0xF4, 0x90, 0x80, 0x80}, u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {{0xE2, 0x82}, u"\uFFFD"},                               // cut short at the end
        {{0xE2, 0x82, 0x41}, u"\uFFFDA"},                        // cut short before ASCII
        {{0x80, 0xBF}, u"\uFFFD\uFFFD"},                         // stray continuations
        {{0xFF}, u"\uFFFD"},
    };
    // Invalid lead bytes, overlong forms, encoded surrogates and values above U+10FFFF give one
    // U+FFFD per byte. A valid start that is cut short gives a single U+FFFD, and a following
    // ASCII byte is kept. The bytes are printed on failure.
    for (const Case& c : cases)
        EXPECT_EQ(charset::fromUtf8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
}

TEST(Charset, Utf8RoundTripsEveryScalarValueClass)
{
    // The text holds the boundary code points of each UTF-8 length and both sides of the surrogate
    // gap, so the encoded size must match utf8Length and decode back unchanged.
    const std::u16string text = u"a\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF";
    const std::string utf8 = charset::toUtf8(text);
    EXPECT_EQ(utf8.size(), charset::utf8Length(text));
    EXPECT_EQ(charset::fromUtf8(utf8), text);
}

TEST(Charset, Windows1252)
{
    // All 256 bytes must survive a round trip, including 0x81, which maps to the code point of the
    // same number.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(charset::toWindows1252(charset::fromWindows1252(static_cast<std::uint8_t>(b))), b) << b;
    EXPECT_EQ(charset::fromWindows1252(0x80), u'\u20AC');
    EXPECT_EQ(charset::fromWindows1252(0x9F), u'\u0178');
    EXPECT_EQ(charset::fromWindows1252(0x81), u'\u0081');
    EXPECT_EQ(charset::toWindows1252(u'\u2122'), 0x99);
    // A character with no Windows-1252 byte becomes '?'.
    EXPECT_EQ(charset::toWindows1252(u'\u0100'), '?');
}
