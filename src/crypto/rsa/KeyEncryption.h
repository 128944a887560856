#pragma once

#include "Der.h"

#include <cstdint>
#include <span>

// Encrypted private keys (EncryptedPrivateKeyInfo of RFC 5958) under PBES2
// (RFC 8018): PBKDF2 with HMAC-SHA-1, -SHA-256, -SHA-384 or -SHA-512 and
// AES-128/192/256 in CBC mode.
namespace cryvault::keyenc {

// Iterations of keys we encrypt, and the most a key we read may ask for (a
// hostile file must not keep us busy for hours).
constexpr std::uint32_t DefaultIterations = 600000;
constexpr std::uint32_t MaxIterations = 10000000;

// The encryption of a PrivateKeyInfo under the passphrase: PBKDF2-HMAC-SHA-256
// with a random 16-byte salt, AES-256-CBC with a random IV. Throws
// ECryptoPack(ErrorCode::RandomFailed) when the random source fails.
der::Bytes encrypt(std::span<const std::uint8_t> privateKeyInfo, std::span<const std::uint8_t> passphrase,
                   std::uint32_t iterations = DefaultIterations);

// The PrivateKeyInfo inside an EncryptedPrivateKeyInfo. Throws ECryptoPack
// with WrongPassphrase when the padding does not come out right, with
// "Invalid key data: ..." for a damaged structure, and with
// UnsupportedEncryption for other schemes.
der::Bytes decrypt(std::span<const std::uint8_t> encryptedPrivateKeyInfo, std::span<const std::uint8_t> passphrase);

extern const char* const WrongPassphrase;
extern const char* const UnsupportedEncryption;

} // namespace cryvault::keyenc
