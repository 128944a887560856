#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cryvault {

// Error codes of the cipher core that the converter itself raises.
namespace ErrorCode {
constexpr std::int32_t NullPointer = -1;
constexpr std::int32_t OutOfMemory = -2;
constexpr std::int32_t FileOpen = -3;
constexpr std::int32_t RandomFailed = -12;
constexpr std::int32_t NotHex = -16;
constexpr std::int32_t RandomRetryFailed = -17;
constexpr std::int32_t NotBase64 = -18;
constexpr std::int32_t NotBase32 = -19;

// SHA-2 and its HMAC.
constexpr std::int32_t Sha2HmacMismatch = -106;
constexpr std::int32_t Sha1NotForNewData = -107;

// AES in its modes.
constexpr std::int32_t GcmTagMismatch = -200;
constexpr std::int32_t MacTagMismatch = -205;
constexpr std::int32_t AesKeySize = -206;
constexpr std::int32_t AesCipherNotWholeBlocks = -207;
constexpr std::int32_t AesBadPadding = -208;
constexpr std::int32_t AesBadMode = -209;
constexpr std::int32_t AesBlockNotWhole = -210;
constexpr std::int32_t AesPlainNotWholeBlocks = -211;
constexpr std::int32_t AesIvMissing = -212;

// RSA.
constexpr std::int32_t RsaBadModulusLength = -300;
constexpr std::int32_t RsaOutOfMemory = -302;
constexpr std::int32_t RsaBadPublicExponent = -304;
constexpr std::int32_t RsaPrimeGenerationFailed = -310;
constexpr std::int32_t RsaDecryptionFailed = -314;
constexpr std::int32_t RsaPssEncodingFailed = -315;
constexpr std::int32_t RsaSignatureInvalid = -316;
// "Message too long", one code per padding and key size, from the first to
// the last; PKCS#1 v1.5 and OAEP raise the two at the end.
constexpr std::int32_t RsaMessageTooLongLast = -318;
constexpr std::int32_t RsaPkcs1MessageTooLong = -326;
constexpr std::int32_t RsaOaepMessageTooLong = -327;
constexpr std::int32_t RsaMessageTooLongFirst = -327;

// Salsa20.
constexpr std::int32_t SalsaBadLength = -500;

// SPECK.
constexpr std::int32_t SpeckUnsupportedVariant = -600;
constexpr std::int32_t SpeckKeyLength = -604;
constexpr std::int32_t SpeckCipherNotWholeBlocks = -605;
constexpr std::int32_t SpeckBadPadding = -606;
constexpr std::int32_t SpeckBadMode = -607;
constexpr std::int32_t SpeckBlocksMissing = -608;
constexpr std::int32_t SpeckPlainNotWholeBlocks = -609;

// SHA-3 and its HMAC.
constexpr std::int32_t Sha3UnsupportedSize = -1004;
constexpr std::int32_t Sha3HmacMismatch = -1007;

// Raised with their own English text (a window shows its own words for
// them): a key or IV of the wrong length, a key or IV never set, ...
constexpr std::int32_t KeyLengthIncorrect = -20;
constexpr std::int32_t IvLengthIncorrect = -21;
constexpr std::int32_t KeyNotSet = -22;
constexpr std::int32_t IvNotSet = -23;
// An RSA key part left empty, or of the wrong length (FValue: the length).
constexpr std::int32_t ModulusEmpty = -24;
constexpr std::int32_t PublicExponentEmpty = -25;
constexpr std::int32_t PrivateExponentEmpty = -26;
constexpr std::int32_t KeyPartLengthIncorrect = -27;
constexpr std::int32_t SettingsFirst = -27;
constexpr std::int32_t SettingsLast = -20;

// A setting at fault (the codes above from KeyLengthIncorrect on, or a text
// without a code), not the data.
constexpr bool isSettingError(std::int32_t code)
{
    return code == 0 || (code >= SettingsFirst && code <= SettingsLast);
}
} // namespace ErrorCode

// The message the cipher core gives for a code: "error : " and the code's
// text, or "unknown error!" for a code it does not know.
std::string cryptoErrorMessage(std::int32_t code);

// The one exception of the cipher library. Made from a code, it carries that
// code in FCode and the code's message; made from a text, FCode is 0.
class ECryptoPack : public std::runtime_error {
public:
    static constexpr std::size_t MaxMessageBytes = 2000;

    explicit ECryptoPack(const std::string& errorMessag);
    explicit ECryptoPack(const char* errorMessag)
        : ECryptoPack(std::string(errorMessag))
    {
    }
    explicit ECryptoPack(std::int32_t Code);
    // A code with its own text, and the number the text names (a length).
    ECryptoPack(std::int32_t Code, const std::string& errorMessag, std::int64_t value = 0);

    std::int32_t FCode = 0;
    std::int64_t FValue = 0;
};

// A failed RSA decryption. OAEP and PKCS#1 v1.5 share the one code (callers
// test for it); the message names the scheme, which is public, so the choice
// tells nothing about the secret bytes.
ECryptoPack rsaDecryptionFailure(bool pkcs1v15);

// "Keylength incorrect, must be <expected>" and the IV's counterpart.
ECryptoPack keyLengthIncorrect(std::size_t expected);
ECryptoPack ivLengthIncorrect(std::size_t expected);

} // namespace cryvault
