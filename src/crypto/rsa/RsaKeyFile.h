#pragma once

#include "Der.h"

#include "crypto/bignum/BigNum.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// RSA keys in the standard files: PKCS #1 and SubjectPublicKeyInfo public
// keys, PKCS #1 and PKCS #8 private keys, encrypted PKCS #8 private keys, and
// the public key of an X.509 certificate; each as PEM, DER, or base64 of DER.
namespace cryvault::rsa {

enum class KeyFileKind { PublicKey, PrivateKey, EncryptedPrivateKey, Certificate };

// The numbers of a key. A public key has only n and e.
struct KeyNumbers {
    bignum::BigNum n, e, d, p, q, dp, dq, qInv;
    bool isPrivate() const noexcept { return !d.isZero(); }
};

namespace message {
extern const char* const UnsupportedLength; // "RSA Key Length not supported"
extern const char* const NotRsaPublicKey;   // "This is not a RSA public key"
extern const char* const NotRsaPrivateKey;
extern const char* const PassphraseNeeded;
extern const char* const NotAKey;
extern const char* const InconsistentKey;
} // namespace message

// What the bytes hold: from the PEM label of the first key or certificate
// block, or from the shape of the DER structure. Throws ECryptoPack for
// anything else (NotRsaPublicKey or NotRsaPrivateKey for a PEM block of
// another algorithm).
KeyFileKind keyFileKind(std::span<const std::uint8_t> bytes);

// The key in the bytes (PEM, DER or base64 of DER). An encrypted private key
// needs the passphrase (its bytes, as typed). Checks that the algorithm is
// RSA, the modulus 2048, 3072 or 4096 bits, the public exponent odd and at
// most 32 bytes, and a private key consistent (n = p·q, e·d = 1 modulo p-1
// and q-1). Throws ECryptoPack with a message saying what is wrong.
KeyNumbers readKey(std::span<const std::uint8_t> bytes, std::optional<std::span<const std::uint8_t>> passphrase,
                   KeyFileKind* kind = nullptr);

// The full private key (p, q and the CRT values) from n, e and d, by the
// randomized factoring of n from a multiple of the group order (e·d - 1).
// Throws InconsistentKey when d does not fit n and e.
KeyNumbers completePrivateKey(const bignum::BigNum& n, const bignum::BigNum& e, const bignum::BigNum& d);

// SubjectPublicKeyInfo (rsaEncryption) of n and e.
der::Bytes publicKeyInfo(const bignum::BigNum& n, const bignum::BigNum& e);
// PrivateKeyInfo (PKCS #8, rsaEncryption) around the PKCS #1 RSAPrivateKey
// of a complete key.
der::Bytes privateKeyInfo(const KeyNumbers& key);

} // namespace cryvault::rsa
