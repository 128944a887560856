/*
 * Helpers shared by the AES tests: conversions between byte vectors and the one-byte-per-character
 * strings the engines take, random and hex inputs, PKCS#7 padding, and, only when
 * CRYVAULT_TEST_ORACLES is set, OpenSSL EVP encryptions used as the independent answer. Each EVP
 * helper makes and frees its own context, so calls share no state. evpCipher and evpGcm choose the
 * cipher from the key length, and the encryption helpers pass the whole input in one update.
 */
#pragma once

// Helpers of the AES tests: byte/text conversions as the engines take them,
// and OpenSSL's EVP as the independent reference where the build has it
// (CRYVAULT_TEST_ORACLES).
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/Convert.h"

#if CRYVAULT_TEST_ORACLES
#include <openssl/evp.h>
#endif

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace aestest {

using Bytes = std::vector<std::uint8_t>;

// Keys, IVs and noUni texts carry one byte per character.
inline std::u16string chars(const Bytes& bytes)
{
    // Each byte widens to one char16_t. bytesOf keeps only the low byte of each char, so text with
    // chars above 0xFF does not round-trip.
    return {bytes.begin(), bytes.end()};
}
inline Bytes bytesOf(const std::u16string& text)
{
    return {text.begin(), text.end()};
}

inline Bytes random(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

inline Bytes fromHex(const std::u16string& hex)
{
    Bytes out;
    // Reads two digits per byte and drops an odd trailing digit: "abc" gives the single byte 0xAB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string{char(hex[i]), char(hex[i + 1])}, nullptr, 16)));
    return out;
}

inline cryvault::TAESKeyLength keyLengthOf(std::size_t keyBytes)
{
    // Any size other than 16 or 24 maps to kl256.
    return keyBytes == 16 ? cryvault::TAESKeyLength::kl128
        : keyBytes == 24  ? cryvault::TAESKeyLength::kl192
                          : cryvault::TAESKeyLength::kl256;
}

inline Bytes pkcs7(Bytes b)
{
    // Always adds 1 to 16 bytes. A 16-byte input gains a whole block of 0x10; a 5-byte one gains
    // eleven bytes of 0x0B.
    const std::size_t p = 16 - b.size() % 16;
    b.insert(b.end(), p, static_cast<std::uint8_t>(p));
    return b;
}

#if CRYVAULT_TEST_ORACLES
inline const EVP_CIPHER* evpCipher(cryvault::TAESType mode, std::size_t keyBytes)
{
    using cryvault::TAESType;
    // Key sizes other than 16 and 24 fall to the 256-bit ciphers, and modes other than ECB, CBC
    // and OFB fall to CTR.
    const int k = keyBytes == 16 ? 0 : keyBytes == 24 ? 1 : 2;
    switch (mode) {
    case TAESType::atECB: return k == 0 ? EVP_aes_128_ecb() : k == 1 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case TAESType::atCBC: return k == 0 ? EVP_aes_128_cbc() : k == 1 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case TAESType::atOFB: return k == 0 ? EVP_aes_128_ofb() : k == 1 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    default: return k == 0 ? EVP_aes_128_ctr() : k == 1 ? EVP_aes_192_ctr() : EVP_aes_256_ctr();
    }
}

// Raw encryption without padding (callers pad themselves when they want to).
inline Bytes evpEncrypt(cryvault::TAESType mode, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // An empty IV is passed as null, as ECB takes none.
    EVP_EncryptInit_ex(ctx, evpCipher(mode, key.size()), nullptr, key.data(), iv.empty() ? nullptr : iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // Spare room past the input; the vector is trimmed to the n + m bytes actually written.
    Bytes out(in.size() + 32);
    int n = 0, m = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

inline const EVP_CIPHER* evpGcm(std::size_t keyBytes)
{
    return keyBytes == 16 ? EVP_aes_128_gcm() : keyBytes == 24 ? EVP_aes_192_gcm() : EVP_aes_256_gcm();
}

// GCM encryption: cipher text followed by the full 16-byte tag.
inline Bytes evpGcmEncrypt(const Bytes& key, const Bytes& iv, const Bytes& aad, const Bytes& plain)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The IV length is set before the key and IV are given, so IVs other than 12 bytes take
    // effect; the second init supplies them.
    EVP_EncryptInit_ex(ctx, evpGcm(key.size()), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data());
    int n = 0;
    // AAD goes in with a null output buffer. Empty AAD or empty plain text skips its update.
    if (!aad.empty())
        EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size()));
    Bytes out(plain.size() + 16);
    if (!plain.empty())
        EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + plain.size(), &n);
    // The tag fills the last 16 bytes, after the cipher text.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}
#endif

} // namespace aestest
