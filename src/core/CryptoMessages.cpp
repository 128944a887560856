/*
 * Turns a cipher library exception into translated advice by its numeric code, checked in three
 * steps: the RSA message-too-long range, then failures shared across engines by their remainder
 * modulo 100, then exact codes. Anything unmatched falls back to the library's own English text,
 * which technicalText returns unchanged.
 */
#include "CryptoMessages.h"

#include "crypto/CryptoError.h"

#include <QCoreApplication>

namespace CryptoMessages {

namespace {

// Uses the context "CryptoMessages", so translations of these texts are looked up under that name.
QString tr(const char* text)
{
    return QCoreApplication::translate("CryptoMessages", text);
}

} // namespace

QString userText(const cryvault::ECryptoPack& error)
{
    namespace code = cryvault::ErrorCode;
    const std::int32_t value = error.FCode;
    // A zero code carries no category, so the library's message is shown as it is.
    if (value == 0)
        return QString::fromUtf8(error.what());
    // Every code of this inclusive range gets the same text, ahead of both switches.
    if (value >= code::RsaMessageTooLongFirst && value <= code::RsaMessageTooLongLast)
        return tr("The text is too long for this RSA key: encrypt a shorter text or use a longer key.");
    // The remainder names a failure any engine can meet.
    switch (value % 100) {
    case code::NullPointer: return tr("The operation failed inside the cipher library: try again.");
    case code::OutOfMemory:
        return tr("There is not enough memory for this operation: close other programs or use a smaller file.");
    case code::FileOpen:
        return tr("A file cannot be opened: check that it exists and that you may read and write there.");
    default: break;
    }
    // Exact codes, reached only when the remainder matched none of the three cases above.
    switch (value) {
    case code::KeyLengthIncorrect:
        // FValue carries the required length, which fills %1.
        return tr("The key must be %1 characters long: generate a key or choose the key length that fits it.")
            .arg(error.FValue);
    case code::IvLengthIncorrect:
        return tr("The IV must be %1 characters long: enter one of that length or choose a random IV.")
            .arg(error.FValue);
    case code::KeyNotSet:
    // Both codes mean no usable key was given, so they share the prompt to enter or generate one.
    case code::SpeckKeyLength: return tr("You must Enter or Generate a Key.");
    case code::ModulusEmpty: return tr("The public key (mod) is empty: generate keys or load a key first.");
    case code::PublicExponentEmpty: return tr("The public key (exp) is empty: generate keys or load a key first.");
    case code::PrivateExponentEmpty: return tr("The private key is empty: generate keys or load a key first.");
    case code::KeyPartLengthIncorrect:
        return tr("A key part does not fit the chosen key length: generate keys or enter the whole key.");
    case code::IvNotSet:
        return tr("The IV does not fit the word size: enter one of the right length or choose a random IV.");
    case code::RandomFailed:
    case code::RandomRetryFailed: return tr("The random number generator failed: try again.");
    case code::NotBase64:
    case code::NotBase32:
    // All three decoding failures point to a wrong format choice rather than a damaged text.
    case code::NotHex: return tr("The text is not in the chosen format: choose the format it was encrypted in.");
    case code::AesBadPadding:
    // A failed padding check after decryption is reported as a wrong text or key.
    case code::SpeckBadPadding: return tr("The text cannot be decrypted: the text or the key is wrong.");
    case code::AesCipherNotWholeBlocks:
    case code::AesBlockNotWhole:
    case code::AesIvMissing:
    case code::SalsaBadLength:
    case code::SpeckCipherNotWholeBlocks:
    case code::SpeckBlocksMissing:
        return tr("The encrypted text is incomplete or in another format: paste it whole and check the format.");
    case code::GcmTagMismatch: return tr("Authentication failed: the text, the tag or the key is wrong.");
    case code::MacTagMismatch:
    case code::Sha2HmacMismatch:
    case code::Sha3HmacMismatch: return tr("Authentication failed: the data or the key is wrong.");
    case code::AesKeySize: return tr("AES takes keys of 128, 192 or 256 bits: choose one of these key lengths.");
    case code::AesBadMode:
    case code::SpeckBadMode: return tr("The cipher does not offer this mode: choose one from the list.");
    case code::AesPlainNotWholeBlocks:
    case code::SpeckPlainNotWholeBlocks:
        return tr("Without padding the text must fill whole blocks: choose a padding or change the text's length.");
    case code::SpeckUnsupportedVariant:
        return tr("SPECK does not offer this word size with this key size: choose another pair.");
    case code::RsaDecryptionFailed:
        return tr("RSA decryption failed: the key does not belong to this text, or the text is damaged.");
    // Unknown codes still get a translated lead-in, with the library's text after it.
    default: return tr("The cipher library reported an error: %1").arg(QString::fromUtf8(error.what()));
    }
}

QString technicalText(const cryvault::ECryptoPack& error)
{
    // Unlike userText, no code is consulted: the library's message is passed through as UTF-8.
    return QString::fromUtf8(error.what());
}

} // namespace CryptoMessages
