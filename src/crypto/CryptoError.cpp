/*
 * Maps the library's numeric error codes to messages and builds the ECryptoPack exceptions that
 * carry them. knownMessage tries three lookups in turn: generic failures by remainder, then the
 * range of RSA message-too-long codes, then the table of specific codes. cryptoErrorMessage
 * prefixes the text it finds. Each constructor either takes a code and derives the message, or
 * takes a caller's message cut to MaxMessageBytes. The factory functions at the end fill in code,
 * text and value for recurring failures.
 */
#include "CryptoError.h"

#include <array>
#include <utility>

namespace cryvault {
namespace {

struct CodeMessage {
    std::int32_t code;
    const char* text;
};

// Codes whose remainder modulo 100 names a generic failure, whatever the
// engine that raised them.
constexpr std::array<CodeMessage, 3> GenericByRemainder{{
    {-1, "a pointer is NULL!"},
    {-2, "a malloc FAILS!"},
    {-3, "a file fails to open!"},
}};

// Searched linearly and the first match wins; several codes share one text, such as -4, -411 and
// -911.
constexpr CodeMessage Messages[] = {
    {-4, "a is less than b in subtraction!"},
    {-411, "a is less than b in subtraction!"},
    {-911, "a is less than b in subtraction!"},
    {-5, "can't decrement a because a == 0!"},
    {-412, "can't decrement a because a == 0!"},
    {-912, "can't decrement a because a == 0!"},
    {-7, "division by zero !"},
    {-8, "a modulus is equal to zero!"},
    {-9, "in Montgomery, m' is not equal to -m^(-1) mod 2^16 !"},
    {-413, "in Montgomery, m' is not equal to -m^(-1) mod 2^16 !"},
    {-913, "in Montgomery, m' is not equal to -m^(-1) mod 2^16 !"},
    {-10, "the gcd of a and mod is not 1 so it's impossible to compute the inverse of Mod(a, mod)"},
    {-11, "in Barrett reduction, the element x is too long!"},
    {ErrorCode::RandomFailed, "the generation of random int fails!"},
    {-13, "the second operand is too little in division!"},
    {-14, "the divisor is greater than the dividend in division!"},
    {-15, "in Montgomery, the operands x and y are too big compared to m!"},
    {ErrorCode::NotHex, "the input of HexaToChar is not hexa!"},
    {ErrorCode::RandomRetryFailed, "the generation of random int 2 fails!"},
    {ErrorCode::NotBase64, "the string is not a base64 string"},
    {ErrorCode::NotBase32, "the string is not a base32 string"},
    {-100, "in SHA 2, the operands must be 32-bit elements or 64-bit elements!"},
    {-104, "SHA 2 versions are 256, 384 or 512!"},
    {-105, "in SHA 2, the message to hash is too long !"},
    {ErrorCode::Sha2HmacMismatch, "The HMAC is not the right one!"},
    {ErrorCode::Sha3HmacMismatch, "The HMAC is not the right one!"},
    {ErrorCode::Sha1NotForNewData, "sha-1 is supported only for signature verification and decryption"},
    {ErrorCode::GcmTagMismatch, "in AES GCM, the tag is not the right one!"},
    {-204, "in AES, the length of the tag T must be < 128 bits!"},
    {ErrorCode::MacTagMismatch, "in AES MAC, the tag is not the right one!"},
    {ErrorCode::AesKeySize, "AES uses key size 128, 192 or 256 bits!"},
    {ErrorCode::AesCipherNotWholeBlocks, "in AES, the cipher text must have a length multiple of 128 bits!"},
    {ErrorCode::AesBadPadding, "in AES, the cipher text cannot be decrypted because the padding is not correct!"},
    {ErrorCode::AesBadMode, "in AES, the mode must be ECB, CBC, OFB CTR, MAC or GCM!"},
    {ErrorCode::AesBlockNotWhole, "in AES, the length of the block is not a multiple of 16!"},
    {ErrorCode::AesPlainNotWholeBlocks,
     "in AES with no padding, the length of the clear text must be a multiple of 16 bytes!"},
    {ErrorCode::AesIvMissing, "in AES with IV in cipher text, the cipher text must have a length minimum 16 bytes!"},
    {ErrorCode::RsaBadModulusLength, "the length of the RSA modulus must be 2048, 3072 or 4096 ! \n"},
    {ErrorCode::RsaBadPublicExponent, "in RSA, the parameter e must be odd and 2^16 < e < 2^256"},
    {-307, "in RSA, the length of the seed is not good!"},
    {-309, "the generation of the provable primes fails"},
    {ErrorCode::RsaPrimeGenerationFailed, "the generation of a random prime fails"},
    {-313, "in RSA OAEP, the label is too long!"},
    {ErrorCode::RsaDecryptionFailed, "in RSA OAEP, the decryption fails!"},
    {ErrorCode::RsaPssEncodingFailed, "in RSA PSS, the encoding fails!"},
    {ErrorCode::RsaSignatureInvalid, "in RSA PSS, the signature is inconsistent!"},
    {-317, "in Convertchartointbase8_rsa, the length of M < len_m"},
    {ErrorCode::SalsaBadLength, "in Salsa, the input of the function has a bad length!"},
    {ErrorCode::SpeckUnsupportedVariant,
     "in SPECK, wordSizeBits and/or keySizeBytes are not supported by the algorithm!"},
    {ErrorCode::SpeckKeyLength, "in SPECK, the length of the key words must be wordSizeBits*keySizeBytes/16!"},
    {ErrorCode::SpeckCipherNotWholeBlocks, "in SPECK, the length of the cipher must be a multiple of wordSizeBits/4!"},
    {ErrorCode::SpeckBadPadding, "in SPECK, the cipher text cannot be decrypted because the padding is not correct!"},
    {ErrorCode::SpeckBadMode, "in SPECK, the mode must be ECB, CBC or OFB!"},
    {ErrorCode::SpeckBlocksMissing, "in SPECK, the blocks have not the right length!"},
    {ErrorCode::SpeckPlainNotWholeBlocks,
     "in SPECK with no padding, the length of the clear text must be a multiple of wordSizeBits/4 bytes!"},
    {ErrorCode::Sha3UnsupportedSize,
     "the length of the output is not supported by these SHA-3 basic functions. Please use SHA3XOF instead."},
    {-1005,
     "the version is not supported by these SHA-3 Extendable-Output functions. Please use version = 256 or version = "
     "512."},
    {-1006, "the rate is not the right !"},
};

constexpr const char* Pkcs1DecryptionFails = "in RSA PKCS#1 v1.5, the decryption fails!";

constexpr const char* RsaMessageTooLong = "in RSA, the message is too long!";

const char* knownMessage(std::int32_t code)
{
    // A negative code keeps a negative remainder, so -201 gives -1 and reads as the NULL pointer
    // message, and -303 gives -3. Positive codes never match these entries.
    const std::int32_t remainder = code % 100; // truncates toward zero
    // This check runs first, so any code ending in -01, -02 or -03 takes the generic text even if
    // Messages also lists it.
    for (const auto& entry : GenericByRemainder)
        if (entry.code == remainder)
            return entry.text;
    // A whole range of codes shares one message, tested before the table.
    if (code >= ErrorCode::RsaMessageTooLongFirst && code <= ErrorCode::RsaMessageTooLongLast)
        return RsaMessageTooLong;
    for (const auto& entry : Messages)
        if (entry.code == code)
            return entry.text;
    // Unlisted codes yield nullptr, which cryptoErrorMessage turns into "unknown error!".
    return nullptr;
}

std::string limited(std::string text)
{
    // Cuts at MaxMessageBytes bytes; shorter texts pass unchanged.
    if (text.size() > ECryptoPack::MaxMessageBytes)
        text.resize(ECryptoPack::MaxMessageBytes);
    return text;
}

} // namespace

std::string cryptoErrorMessage(std::int32_t code)
{
    const char* text = knownMessage(code);
    // Known texts get the "error : " prefix; the unknown text does not.
    return text ? std::string("error : ") + text : std::string("unknown error!");
}

// Message only; FCode keeps whatever default the class gives it.
ECryptoPack::ECryptoPack(const std::string& errorMessag)
    : std::runtime_error(limited(errorMessag))
{
}

ECryptoPack::ECryptoPack(std::int32_t Code)
    : std::runtime_error(cryptoErrorMessage(Code)),
      FCode(Code)
{
}

// FValue carries a number that belongs with the error, such as the expected length in the helpers
// below.
ECryptoPack::ECryptoPack(std::int32_t Code, const std::string& errorMessag, std::int64_t value)
    : std::runtime_error(limited(errorMessag)),
      FCode(Code),
      FValue(value)
{
}

ECryptoPack keyLengthIncorrect(std::size_t expected)
{
    // For expected = 32 the message is "Keylength incorrect, must be 32" and FValue is 32.
    return ECryptoPack(ErrorCode::KeyLengthIncorrect, "Keylength incorrect, must be " + std::to_string(expected),
                       static_cast<std::int64_t>(expected));
}

ECryptoPack ivLengthIncorrect(std::size_t expected)
{
    return ECryptoPack(ErrorCode::IvLengthIncorrect, "IV length incorrect, must be " + std::to_string(expected),
                       static_cast<std::int64_t>(expected));
}

ECryptoPack rsaDecryptionFailure(bool pkcs1v15)
{
    // Both paddings report the same code, RsaDecryptionFailed; only the message text differs.
    if (!pkcs1v15)
        return ECryptoPack(ErrorCode::RsaDecryptionFailed);
    // The string constructor takes no code, so the PKCS#1 text gets the same "error : " prefix
    // that cryptoErrorMessage uses, and FCode is set afterwards.
    ECryptoPack failure(std::string("error : ") + Pkcs1DecryptionFails);
    failure.FCode = ErrorCode::RsaDecryptionFailed;
    return failure;
}

} // namespace cryvault
