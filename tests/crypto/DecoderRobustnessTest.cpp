// Decoders fed hostile text: whatever comes in, they either raise the
// library's error or return exactly CharLength bytes, and never touch memory
// outside their buffers (this suite also runs under the sanitizers).
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace cryvault;
using namespace std::string_literals;

namespace {

// Characters a decoder must be ready for: its own alphabets, padding,
// white space, characters near the error boundaries, 8-bit and wide units.
const std::u16string Palette = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/-_="
                               u" \t\r\n\u0000!\"[\\]{|}~\u007F\u0080\u00A0\u00FF\u0100\u0141\u20AC\xD800\xDC00\uFFFF"s;

// About one unit in four is an arbitrary 16-bit value and the rest come from Palette, so alphabet
// characters mix with stray units, surrogates included.
std::u16string randomText(std::mt19937& rng, std::size_t length)
{
    std::u16string text(length, u'A');
    for (auto& c : text)
        c = (rng() % 4 == 0) ? static_cast<char16_t>(rng()) : Palette[rng() % Palette.size()];
    return text;
}

} // namespace

TEST(DecoderRobustness, RandomTextInEveryForm)
{
    // Fixed seeds make any failing round reproducible.
    std::mt19937 rng(424242);
    for (auto form :
         {TConvertType::hexa, TConvertType::base64, TConvertType::base64url, TConvertType::base32, TConvertType::raw}) {
        const TConvert convert(form);
        for (int round = 0; round < 4000; ++round) {
            const std::u16string text = randomText(rng, rng() % 90);
            try {
                // The decoder either returns exactly CharLength bytes followed by a zero byte past
                // the end, or throws with -18 or -19, the codes whose messages name bad base64 and
                // base32.
                const ByteBuffer bytes = convert.FormatToChar(text);
                ASSERT_EQ(bytes.size(), convert.CharLength(text));
                ASSERT_EQ(bytes.data()[bytes.size()], 0);
            } catch (const ECryptoPack& e) {
                ASSERT_TRUE(e.FCode == -18 || e.FCode == -19) << e.FCode;
            }
        }
    }
}

TEST(DecoderRobustness, PaddingOnlyAndDegenerateTexts)
{
    const std::u16string texts[] = {u"=",
                                    u"==",
                                    u"====",
                                    u"========",
                                    u"=========",
                                    u"A",
                                    u"A=======",
                                    u"==A=",
                                    u" ",
                                    u"\r\n\r\n",
                                    std::u16string(1000, u'='),
                                    std::u16string(1001, u'\n')};
    for (auto form : {TConvertType::hexa, TConvertType::base64, TConvertType::base64url, TConvertType::base32}) {
        const TConvert convert(form);
        for (const auto& text : texts) {
            // These inputs must decode without throwing in all four coded forms, since an uncaught
            // ECryptoPack fails the test.
            const ByteBuffer bytes = convert.FormatToChar(text);
            EXPECT_EQ(bytes.size(), convert.CharLength(text));
        }
    }
}

TEST(DecoderRobustness, FormConversionsOfRandomText)
{
    std::mt19937 rng(99);
    TConvert convert;
    // Any of the conversions may throw, but none may change the object's hexa form, whether it
    // throws or not.
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = randomText(rng, rng() % 60);
        try {
            convert.Base64ToBase32(text);
            convert.Base32ToBase64url(text);
            convert.KeyRSAOpenSSLToKeyTRSAEncSign(text);
        } catch (const ECryptoPack&) {
        }
        ASSERT_EQ(convert.AType(), TConvertType::hexa);
    }
}
