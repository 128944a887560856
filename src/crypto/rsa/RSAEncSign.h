#pragma once

#include "crypto/ByteBuffer.h"
#include "crypto/CryptBase.h"
#include "crypto/TextForm.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cryvault {

class HashFunction;

enum class TRSAKeyLength { kl2048, kl3072, kl4096 };
enum class TRSAEncType { oaep, epkcs1_5 };
enum class TRSASignType { pss, spkcs1_5 };
enum class TRSAhashfunction { sha1, sha256, sha384, sha512 };
enum class TOpenSSLFileType { opensslpub, opensslpriv, opensslcert, opensslencpriv };
// How an exported key is written: PEM text or DER bytes.
enum class TKeyFileEncoding { pem, der };

// The RSA component: holds one key pair as text (each number little-endian,
// least significant byte first, encoded in outputFormat), generates key
// pairs, and encrypts, decrypts, signs and verifies texts with PKCS #1 v2.2.
class TRSAEncSign : public TCryptBase {
public:
    TRSAEncSign() = default;
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni, TRSAEncType encT);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni, TRSASignType signT);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni, TRSASignType signT,
                std::int32_t pssSLen);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni,
                bool CT);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni,
                bool CT, TRSAEncType encT);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni,
                bool CT, TRSASignType signT);
    TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni,
                bool CT, TRSASignType signT, std::int32_t pssSLen);
    // Unloads the OpenSSL library and overwrites the three keys.
    ~TRSAEncSign() override;
    TRSAEncSign(const TRSAEncSign&) = delete;
    TRSAEncSign& operator=(const TRSAEncSign&) = delete;

    TRSAKeyLength keyLength() const noexcept { return FKeyLength; }
    void setKeyLength(TRSAKeyLength value) noexcept;
    // Modulus size in bits.
    std::int32_t keyLengthBits() const noexcept { return FKeyLengthNum; }

    const std::u16string& modulus() const noexcept { return FModulus; }
    void setModulus(std::u16string_view value);
    const std::u16string& PublicExponent() const noexcept { return FPublicExponent; }
    void setPublicExponent(std::u16string_view value);
    const std::u16string& PrivateExponent() const noexcept { return FPrivateExponent; }
    void setPrivateExponent(std::u16string_view value);

    TRSAhashfunction hashFunction() const noexcept { return FHashFunction; }
    void setHashFunction(TRSAhashfunction value) noexcept { FHashFunction = value; }
    TConvertType outputFormat() const noexcept { return FOutputFormat; }
    void setOutputFormat(TConvertType value) noexcept { FOutputFormat = value; }
    TUnicode Unicode() const noexcept { return FUni; }
    void setUnicode(TUnicode value) noexcept { FUni = value; }
    const std::u16string& passwd() const noexcept { return Fpw; }
    bool withOpenSSL() const noexcept { return FwithOpenSSL; }
    // True loads the OpenSSL library; throws "Cannot open "OpenSSL" library"
    // and stays False when it cannot be loaded. False unloads it.
    void setWithOpenSSL(bool value);
    bool constantTime() const noexcept { return FConstantTime; }
    void setConstantTime(bool value) noexcept { FConstantTime = value; }
    TRSASignType signType() const noexcept { return FSignType; }
    void setSignType(TRSASignType value) noexcept { FSignType = value; }
    TRSAEncType encType() const noexcept { return FEncType; }
    void setEncType(TRSAEncType value) noexcept { FEncType = value; }
    // Salt length of PSS in bytes; 0 stands for 20 and becomes 20 at the
    // first Sign or Verify.
    std::int32_t pssSaltLen() const noexcept { return FPSSSaltLen; }
    void setPssSaltLen(std::int32_t value) noexcept { FPSSSaltLen = value; }

    // Replaces the three keys with a new key pair of keyLength bits.
    void GenerateKeys();
    // As GenerateKeys, and gives the CRT values (k/2 bytes each, same form).
    void GenerateKeysX509Compatible(std::u16string& p, std::u16string& q, std::u16string& dp, std::u16string& dq,
                                    std::u16string& inverseQ);

    std::u16string Encrypt(std::u16string_view text);
    std::u16string Decrypt(std::u16string_view cipherText);
    std::u16string Sign(std::u16string_view text);
    // 0 when the signature is valid, -316 when it is not.
    std::int32_t Verify(std::u16string_view text, std::u16string_view signature);
    // Sign and verify a file by its SHA-2 digest, read in chunks: the
    // signature is the one Sign gives for the file's bytes as message (and
    // the one `openssl dgst -sign` gives). SHA-1 is refused.
    std::u16string SignFile(const std::filesystem::path& filePath);
    std::int32_t VerifySignatureFile(const std::filesystem::path& filePath, std::u16string_view signature);

    // Key import, in the library's own code (no OpenSSL library needed):
    // PKCS #1 and SubjectPublicKeyInfo public keys, PKCS #1 and PKCS #8
    // private keys, encrypted PKCS #8 keys (PBES2, PBKDF2, AES-CBC) and the
    // public key of X.509 certificates. The texts of FromPublicKey,
    // FromPrivateKey and FromCertificate are base64 of DER; the ...String
    // texts are PEM; files may hold PEM, DER or base64 of DER. Each sets
    // keyLength from the modulus (2048, 3072 or 4096 bits, else "RSA Key
    // Length not supported") and the keys in the engine form of the current
    // outputFormat; a public key or certificate clears the private exponent.
    // A key of another algorithm gives "This is not a RSA public key" (or
    // "... private key"). The passphrase is used as its UTF-8 bytes and not
    // kept.
    void FromPublicKey(std::u16string_view key);
    void FromPublicKeyFile(const std::filesystem::path& fileName);
    void FromPrivateKey(std::u16string_view key);
    void FromPrivateKeyFile(const std::filesystem::path& fileName);
    void FromCertificate(std::u16string_view certificate);
    void FromCertificateFile(const std::filesystem::path& fileName);
    void FromOpenSSLPublicKey(const std::filesystem::path& fileName);
    void FromOpenSSLPrivateKey(const std::filesystem::path& fileName);
    void FromOpenSSLEncPrivateKey(const std::filesystem::path& fileName, std::u16string_view password);
    void FromOpenSSLCert(const std::filesystem::path& fileName);
    void FromOpenSSLPublicKeyString(std::u16string_view key);
    void FromOpenSSLPrivateKeyString(std::u16string_view key);
    void FromOpenSSLCertString(std::u16string_view certificate);
    // What a key file holds, from its PEM label or DER structure.
    TOpenSSLFileType OpenSSLTypeFile(const std::filesystem::path& fileName);
    // Any of the above from a file's bytes; says what the bytes held.
    TOpenSSLFileType ImportKey(std::span<const std::uint8_t> bytes,
                               std::optional<std::u16string_view> passphrase = std::nullopt);

    // Key export: the public key as SubjectPublicKeyInfo, the private key as
    // PKCS #8 with all CRT values (p and q recovered from n, e and d), and
    // with a passphrase as encrypted PKCS #8 (PBES2, PBKDF2-HMAC-SHA-256 of
    // 600 000 iterations and a random salt, AES-256-CBC). PEM text is the
    // bytes of its ASCII lines.
    ByteBuffer ExportPublicKey(TKeyFileEncoding encoding) const;
    ByteBuffer ExportPrivateKey(TKeyFileEncoding encoding,
                                std::optional<std::u16string_view> passphrase = std::nullopt) const;

private:
    void applyKeyed(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                    TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni);
    void importFrom(std::span<const std::uint8_t> bytes, std::optional<std::u16string_view> passphrase,
                    std::initializer_list<TOpenSSLFileType> accepted);
    std::size_t modulusBytes() const noexcept { return static_cast<std::size_t>(FKeyLengthNum) / 8; }
    void prepareSignature();
    std::u16string signDigest(const HashFunction& hash, std::span<const std::uint8_t> digest);
    std::int32_t verifyDigest(const HashFunction& hash, std::span<const std::uint8_t> digest,
                              std::u16string_view signature);

    std::int32_t FKeyLengthNum = 2048;
    TRSAKeyLength FKeyLength = TRSAKeyLength::kl2048;
    std::u16string FModulus;
    std::u16string FPublicExponent;
    std::u16string FPrivateExponent;
    TConvertType FOutputFormat = TConvertType::hexa;
    TUnicode FUni = TUnicode::yesUni;
    TRSAhashfunction FHashFunction = TRSAhashfunction::sha256;
    void* FSSLmodule = nullptr;
    std::u16string Fpw;
    bool FwithOpenSSL = false;
    bool FConstantTime = true;
    TRSAEncType FEncType = TRSAEncType::oaep;
    TRSASignType FSignType = TRSASignType::pss;
    std::int32_t FPSSSaltLen = 0;
};

namespace testhooks {
// The file names tried, in order, when withOpenSSL is set; tests point it at
// a name that does not exist.
void setOpenSSLLibraryNames(std::initializer_list<const char*> names);
void resetOpenSSLLibraryNames();
} // namespace testhooks

} // namespace cryvault
