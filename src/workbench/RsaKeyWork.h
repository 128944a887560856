#pragma once

#include "crypto/ByteBuffer.h"
#include "crypto/Convert.h"
#include "crypto/rsa/RSAEncSign.h"

#include <QMetaType>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

// The RSA panel's key work without a window: key generation, import and
// export, the rewriting of the key fields in another encoding, and the text
// operations. Keys travel in the standard byte order the key fields show.
//
// The private exponent is a secret: every engine that receives it here is a
// scratch engine whose destructor overwrites its keys, so the window's engine
// never holds it; the texts below are overwritten when they are freed.
namespace RsaKeyWork {

// The three numbers of a key pair as the key fields show them (standard
// byte order, the panel's encoding). A public key has no private exponent.
struct KeyTexts {
    KeyTexts() = default;
    KeyTexts(const KeyTexts&) = delete;
    KeyTexts& operator=(const KeyTexts&) = delete;
    KeyTexts(KeyTexts&&) noexcept = default; // the moved-from strings are left empty
    ~KeyTexts();

    cryvault::TRSAKeyLength keyLength = cryvault::TRSAKeyLength::kl2048;
    std::u16string modulus;
    std::u16string privateExponent;
    std::u16string publicExponent;
};
using SharedKeyTexts = std::shared_ptr<KeyTexts>;

// A new key pair of keyLength bits in format. `abandoned` is looked at once
// the pair exists: the generation itself cannot stop half-way, but an
// abandoned pair is thrown away (overwritten) before it leaves this call,
// which then throws cryvault::EOperationCancelled.
SharedKeyTexts generate(cryvault::TRSAKeyLength keyLength, cryvault::TConvertType format,
                        const std::atomic<bool>* abandoned = nullptr);

// The key in a key file's bytes (PEM or DER; public, private, encrypted
// private key or certificate), in format. Throws ECryptoPack with the
// library's message for anything that is not an RSA key of a supported size.
SharedKeyTexts import(std::span<const std::uint8_t> bytes, std::optional<std::u16string_view> passphrase,
                      cryvault::TConvertType format);

// Whether the bytes hold an encrypted private key (which needs a passphrase).
// Throws like import for bytes that hold no key at all.
bool isEncryptedPrivateKey(std::span<const std::uint8_t> bytes);

// The PEM file of a key given in the key fields' form: the public key as
// SubjectPublicKeyInfo, or the private key as PKCS #8, encrypted when a
// passphrase is given.
enum class ExportKind { PublicKey, PrivateKey };
cryvault::ByteBuffer exportPem(const KeyTexts& keys, cryvault::TConvertType format, ExportKind kind,
                               std::optional<std::u16string_view> passphrase);

// The key length of a modulus in the key fields' form (2048, 3072 or 4096
// bits), or nothing for another size.
std::optional<cryvault::TRSAKeyLength> keyLengthOfModulus(std::u16string_view modulus, cryvault::TConvertType format);

// The key-field conversion from the encoding at position `from` of the
// format selector into the one at `to` (0 hexa, 1 base64, 2 base64url,
// other base32), by the converter's named conversions; the same position
// gives the text unchanged.
std::u16string reencode(cryvault::TConvert& convert, int from, int to, std::u16string_view text);

// The text operations on a scratch engine with the settings of `settings`
// (key length, encoding, paddings, hash, salt length) and the keys taken
// from the key fields. `settings` receives the salt length rewrite of the
// signing operations, as if it had run them itself.
std::u16string encrypt(const cryvault::TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view text);
std::u16string decrypt(const cryvault::TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view cipherText);
std::u16string sign(cryvault::TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view text);
std::int32_t verify(cryvault::TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view text,
                    std::u16string_view signature);

// Overwrites a text that held a secret and empties it.
void wipe(std::u16string& text) noexcept;

} // namespace RsaKeyWork

Q_DECLARE_METATYPE(RsaKeyWork::SharedKeyTexts)
