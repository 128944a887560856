#pragma once

#include "crypto/ByteBuffer.h"
#include "crypto/hash/HashFunction.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The encoding methods of PKCS #1 v2.2 (RFC 8017) on octet strings. Random
// seeds and salts come from the operating system's generator; a failure
// throws ECryptoPack(ErrorCode::RandomFailed). The decoders for decryption run in constant time
// and fail the same way, whatever check fails.
namespace cryvault::rsa {

using Bytes = std::vector<std::uint8_t>;

// hLen random bytes with the first bit set, so that the seed read as a
// number has exactly 8·hLen bits.
Bytes randomSeed(std::size_t length);

// EME-OAEP (7.1.1) into k bytes; the caller has checked the message length.
Bytes encodeOaep(const HashFunction& hash, std::span<const std::uint8_t> message, std::span<const std::uint8_t> label,
                 std::size_t k);
// EME-OAEP decoding (7.1.2) of k bytes; false on any decoding error.
bool decodeOaep(const HashFunction& hash, std::span<const std::uint8_t> encoded, std::span<const std::uint8_t> label,
                ByteBuffer& message);

// EME-PKCS1-v1_5 (7.2.1) into k bytes, padding of nonzero random bytes.
Bytes encodePkcs1Encryption(std::span<const std::uint8_t> message, std::size_t k);
bool decodePkcs1Encryption(std::span<const std::uint8_t> encoded, ByteBuffer& message);

// Hash of a whole message, the first step of both signature encodings; the
// ...Digest forms below take it ready made (a file's digest, say).
Bytes digestOf(const HashFunction& hash, std::span<const std::uint8_t> message);

// EMSA-PSS (9.1.1) for emBits; empty when emLen < hLen + saltLength + 2.
Bytes encodePss(const HashFunction& hash, std::span<const std::uint8_t> message, std::size_t saltLength,
                std::size_t emBits);
Bytes encodePssDigest(const HashFunction& hash, std::span<const std::uint8_t> messageHash, std::size_t saltLength,
                      std::size_t emBits);
bool verifyPss(const HashFunction& hash, std::span<const std::uint8_t> message, std::span<const std::uint8_t> encoded,
               std::size_t saltLength, std::size_t emBits);
bool verifyPssDigest(const HashFunction& hash, std::span<const std::uint8_t> messageHash,
                     std::span<const std::uint8_t> encoded, std::size_t saltLength, std::size_t emBits);

// EMSA-PKCS1-v1_5 (9.2) into k bytes with the DigestInfo of the hash (SHA-1
// or SHA-2, by its output length); empty when k is too short.
Bytes encodePkcs1Signature(const HashFunction& hash, std::span<const std::uint8_t> message, std::size_t k);
Bytes encodePkcs1SignatureDigest(const HashFunction& hash, std::span<const std::uint8_t> messageHash, std::size_t k);

} // namespace cryvault::rsa
