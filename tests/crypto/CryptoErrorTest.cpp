/*
 * Pins the messages and fields of ECryptoPack. A numeric code picks an English message, the length
 * helpers add a value, and a plain text becomes the message with code 0. Each case builds the
 * error and compares what() and FCode.
 */
#include "crypto/CryptoError.h"

#include <gtest/gtest.h>

using namespace cryvault;

TEST(CryptoError, MessageOfEachKindOfCode)
{
    struct Case {
        std::int32_t code;
        const char* message;
    };
    // -201 and -1001 take the message of -1, while -102 and -203 take those of -2 and -3.
    // Unrelated codes such as -4 and -911 share one row, so a change in the lookup order shows up
    // here.
    const Case cases[] = {
        // Remainders -1, -2, -3 win over anything else.
        {-1, "error : a pointer is NULL!"},
        {-201, "error : a pointer is NULL!"},
        {-1001, "error : a pointer is NULL!"},
        {-102, "error : a malloc FAILS!"},
        {-203, "error : a file fails to open!"},
        // Shared rows and ranges.
        {-4, "error : a is less than b in subtraction!"},
        {-911, "error : a is less than b in subtraction!"},
        {-412, "error : can't decrement a because a == 0!"},
        {-1007, "error : The HMAC is not the right one!"},
        {-318, "error : in RSA, the message is too long!"},
        {-327, "error : in RSA, the message is too long!"},
        {-317, "error : in Convertchartointbase8_rsa, the length of M < len_m"},
        {-300, "error : the length of the RSA modulus must be 2048, 3072 or 4096 ! \n"},
        {-12, "error : the generation of random int fails!"},
        {-18, "error : the string is not a base64 string"},
        {-19, "error : the string is not a base32 string"},
        {-200, "error : in AES GCM, the tag is not the right one!"},
        {-609,
         "error : in SPECK with no padding, the length of the clear text must be a multiple of wordSizeBits/4 bytes!"},
        {-1006, "error : the rate is not the right !"},
        // Unknown codes, among them those of engines this library does not have.
        {-999, "unknown error!"},
        {-328, "unknown error!"},
        {-400, "unknown error!"},
        {0, "unknown error!"},
        {5, "unknown error!"},
    };
    for (const Case& c : cases) {
        // The error keeps the code it was built with, also for unknown codes.
        const ECryptoPack error(c.code);
        EXPECT_STREQ(error.what(), c.message) << c.code;
        EXPECT_EQ(error.FCode, c.code);
    }
}

// A length error keeps the English the command line prints, and carries a
// code and the length so that a window can say it in its own words.
TEST(CryptoError, LengthErrorsCarryTheirCodeAndLength)
{
    // The helper takes the required length, which ends the message and is stored in FValue next to
    // its own ErrorCode.
    const ECryptoPack key = keyLengthIncorrect(24);
    EXPECT_STREQ(key.what(), "Keylength incorrect, must be 24");
    EXPECT_EQ(key.FCode, ErrorCode::KeyLengthIncorrect);
    EXPECT_EQ(key.FValue, 24);
    const ECryptoPack iv = ivLengthIncorrect(16);
    EXPECT_STREQ(iv.what(), "IV length incorrect, must be 16");
    EXPECT_EQ(iv.FCode, ErrorCode::IvLengthIncorrect);
    EXPECT_EQ(iv.FValue, 16);
}

TEST(CryptoError, MessageTextsCarryNoCode)
{
    const ECryptoPack error("Bad key length");
    EXPECT_STREQ(error.what(), "Bad key length");
    // A text message sets FCode to 0.
    EXPECT_EQ(error.FCode, 0);
    // A 5000-character message is cut to exactly MaxMessageBytes.
    EXPECT_EQ(std::string(ECryptoPack(std::string(5000, 'x')).what()).size(), ECryptoPack::MaxMessageBytes);
}
