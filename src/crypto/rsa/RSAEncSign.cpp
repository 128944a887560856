/*
 * Performs RSA encryption, decryption, signing and verification on keys held as text. TRSAEncSign
 * keeps the modulus and both exponents as strings in FOutputFormat, each the encoding of
 * little-endian bytes. The setters pad these strings and check their lengths against
 * modulusBytes(), so the key length and output format must be set first, as applyKeyed does. Each
 * operation decodes the strings into BigNum, checks them, pads the message with the rsa helpers,
 * exponentiates (Montgomery for public keys, rsa::privateOperation for private), and encodes k
 * bytes back. Key strings are wiped when replaced and in the destructor.
 */
#include "RSAEncSign.h"

#include "RsaKeyGeneration.h"
#include "RsaPadding.h"
#include "RsaPrivate.h"

#include "crypto/ByteStream.h"
#include "crypto/Charset.h"
#include "crypto/ConstantTime.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/SecureWipe.h"
#include "crypto/bignum/Montgomery.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha256.h"
#include "crypto/hash/Sha512.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace cryvault {

using bignum::BigNum;
using bignum::Montgomery;

namespace {

// Every stored public exponent is zero-extended to this many bytes. The 32 bytes also match the
// 256-bit upper bound enforced by publicExponentOf.
constexpr std::size_t PublicExponentBytes = 32;
constexpr std::size_t ShortestPublicExponentBytes = 3;
constexpr std::int32_t DefaultSaltLength = 20;

// The OpenSSL library under its usual file names, the classic Windows
// build first.
std::vector<std::string> defaultOpenSSLLibraryNames()
{
#if defined(_WIN32)
    return {"libeay32.dll", "libcrypto-3-x64.dll", "libcrypto-3.dll"};
#elif defined(__APPLE__)
    return {"libcrypto.3.dylib", "libcrypto.dylib"};
#else
    return {"libcrypto.so.3", "libcrypto.so.1.1", "libcrypto.so"};
#endif
}

// This list is a single static shared by every instance and by the test hooks. Reassigning it
// affects every later setWithOpenSSL call.
std::vector<std::string>& openSSLLibraryNames()
{
    static std::vector<std::string> names = defaultOpenSSLLibraryNames();
    return names;
}

void* loadLibrary(const std::string& name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(LoadLibraryA(name.c_str()));
#else
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void unloadLibrary(void* module)
{
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

// SHA-256 is both the listed case and the fallback, so any enum value not listed also gets Sha256.
std::unique_ptr<HashFunction> makeHash(TRSAhashfunction f)
{
    switch (f) {
    case TRSAhashfunction::sha1: return std::make_unique<Sha1>();
    case TRSAhashfunction::sha384: return std::make_unique<Sha512>(384);
    case TRSAhashfunction::sha512: return std::make_unique<Sha512>(512);
    case TRSAhashfunction::sha256: break;
    }
    return std::make_unique<Sha256>(256);
}

// Restores the "=" padding that users often leave off.
std::u16string withPadding(std::u16string_view text, TConvertType type)
{
    std::u16string padded(text);
    const std::size_t group = type == TConvertType::base32                  ? 8
        : (type == TConvertType::base64 || type == TConvertType::base64url) ? 4
                                                                            : 1;
    while (padded.size() % group != 0)
        padded.push_back(u'=');
    return padded;
}

void wipe(std::u16string& text)
{
    secureWipe(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

void replaceKey(std::u16string& key, std::u16string value)
{
    wipe(key);
    key = std::move(value);
}

// A key number from its engine form (little-endian bytes in `type`).
BigNum decodeNumber(const std::u16string& text, TConvertType type)
{
    ByteBuffer bytes = textform::decode(type, text);
    std::reverse(bytes.data(), bytes.data() + bytes.size());
    return BigNum::fromBytesBigEndian(bytes.bytes());
}

// The engine form of a number: `length` bytes, least significant first.
std::u16string encodeNumber(const BigNum& value, std::size_t length, TConvertType type)
{
    // The number is written big-endian at exactly `length` bytes and then reversed. For example, e
    // = 65537 at 32 bytes becomes 01 00 01 followed by 29 zero bytes.
    std::vector<std::uint8_t> bytes = value.toBytesBigEndian(length);
    std::reverse(bytes.begin(), bytes.end());
    std::u16string text = textform::encode(type, bytes);
    secureWipe(bytes.data(), bytes.size());
    return text;
}

// The message octet string of a text: noUni one byte per character; yesUni
// UTF-8 with each byte b >= 0x80 spread over 0x80 + (b mod 64), 0xC0 + (b div 64).
rsa::Bytes messageOf(std::u16string_view text, TUnicode uni)
{
    if (uni == TUnicode::noUni)
        return charset::toNoUni(text);
    const std::string utf8 = charset::toUtf8(text);
    rsa::Bytes m;
    // This reserves the worst case, in which every UTF-8 byte is spread into two.
    m.reserve(utf8.size() * 2);
    for (const char c : utf8) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            m.push_back(b);
        } else {
            m.push_back(static_cast<std::uint8_t>(0x80 + (b & 63)));
            m.push_back(static_cast<std::uint8_t>(0xC0 + (b >> 6)));
        }
    }
    return m;
}

// The text of a decrypted message: only the part after its last zero byte,
// with the yesUni spreading undone and decoded as UTF-8.
std::u16string textOf(std::span<const std::uint8_t> message, TUnicode uni)
{
    // The search runs backwards to just after the last zero byte. With no zero byte, start reaches
    // 0 and the whole message is kept.
    std::size_t start = message.size();
    while (start > 0 && message[start - 1] != 0)
        --start;
    const std::span<const std::uint8_t> tail = message.subspan(start);
    if (uni == TUnicode::noUni)
        return charset::bytesToUnits(tail);
    std::vector<std::uint8_t> utf8;
    utf8.reserve(tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const std::uint8_t b = tail[i];
        // Only a byte in 0x80..0xBF followed by a byte of 0xC0 or more is rejoined, and every
        // other byte is copied unchanged. For example, 0xA9 0xC3 gives 64*3 + 41 = 233, which is
        // 0xE9, the byte that messageOf spread.
        if (b >= 0x80 && b < 0xC0 && i + 1 < tail.size() && tail[i + 1] >= 0xC0) {
            utf8.push_back(static_cast<std::uint8_t>(64 * (tail[i + 1] - 0xC0) + (b - 0x80)));
            ++i;
        } else {
            utf8.push_back(b);
        }
    }
    std::u16string text = charset::fromUtf8(utf8);
    secureWipe(utf8.data(), utf8.size());
    return text;
}

// The modulus of an operation: present, odd, and of exactly k bytes.
BigNum operationModulus(const std::u16string& text, TConvertType type, std::size_t k)
{
    if (text.empty())
        throw ECryptoPack(ErrorCode::ModulusEmpty, "The modulus is empty!");
    BigNum n = decodeNumber(text, type);
    // A bit length above 8(k-1) and at most 8k means the top byte is not zero. For k = 256 that
    // allows 2041 to 2048 bits.
    if (!n.isOdd() || n.bitLength() <= 8 * (k - 1) || n.bitLength() > 8 * k)
        throw ECryptoPack(ErrorCode::RsaBadModulusLength);
    return n;
}

// The public exponent of an operation: odd and 2^16 < e < 2^256. An even e
// (say "10001" read with a stray nibble as 0x100010) has no inverse modulo
// lambda(n), so whatever it encrypts nobody could decrypt.
BigNum publicExponentOf(const std::u16string& text, TConvertType type)
{
    if (text.empty())
        throw ECryptoPack(ErrorCode::PublicExponentEmpty, "The public exponent is empty!");
    BigNum e = decodeNumber(text, type);
    if (!e.isOdd() || e.bitLength() <= 16 || e.bitLength() > 256)
        throw ECryptoPack(ErrorCode::RsaBadPublicExponent);
    return e;
}

// The public exponent when the key holds a readable one, for blinding the
// private operation; zero (no blinding) otherwise.
BigNum blindingExponentOf(const std::u16string& text, TConvertType type)
{
    if (text.empty())
        return {};
    // An unreadable public exponent does not stop a private operation. It only turns off blinding,
    // because zero is returned.
    try {
        return decodeNumber(text, type);
    } catch (const ECryptoPack&) {
        return {};
    }
}

BigNum privateExponentOf(const std::u16string& text, TConvertType type)
{
    if (text.empty())
        throw ECryptoPack(ErrorCode::PrivateExponentEmpty, "The private exponent is empty!");
    return decodeNumber(text, type);
}

} // namespace

namespace testhooks {
// Replaces the shared library name list. resetOpenSSLLibraryNames restores the platform defaults.
void setOpenSSLLibraryNames(std::initializer_list<const char*> names)
{
    openSSLLibraryNames().assign(names.begin(), names.end());
}
void resetOpenSSLLibraryNames()
{
    openSSLLibraryNames() = defaultOpenSSLLibraryNames();
}
} // namespace testhooks

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni)
{
    // The order inside applyKeyed matters: modulus and exponent lengths are checked against the
    // key length and output format set earlier in the same call.
    applyKeyed(keyLength, modulus, publicExp, hashF, outputFormat, uni);
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni, TRSAEncType encT)
    : TRSAEncSign(keyLength, modulus, publicExp, hashF, outputFormat, uni)
{
    // The encryption type is set after the delegated constructor has run, so it overrides whatever
    // default applyKeyed left.
    FEncType = encT;
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni, TRSASignType signT)
    : TRSAEncSign(keyLength, modulus, publicExp, hashF, outputFormat, uni)
{
    FSignType = signT;
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni, TRSASignType signT,
                         std::int32_t pssSLen)
    : TRSAEncSign(keyLength, modulus, publicExp, hashF, outputFormat, uni, signT)
{
    FPSSSaltLen = pssSLen;
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat,
                         TUnicode uni, bool CT)
    : TRSAEncSign(keyLength, modulus, publicExp, hashF, outputFormat, uni)
{
    // The private exponent is set after applyKeyed, so its length is checked against the key
    // length and format already stored. FConstantTime then overrides the true that applyKeyed set.
    setPrivateExponent(privateExp);
    FConstantTime = CT;
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat,
                         TUnicode uni, bool CT, TRSAEncType encT)
    : TRSAEncSign(keyLength, modulus, publicExp, privateExp, hashF, outputFormat, uni, CT)
{
    FEncType = encT;
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat,
                         TUnicode uni, bool CT, TRSASignType signT)
    : TRSAEncSign(keyLength, modulus, publicExp, privateExp, hashF, outputFormat, uni, CT)
{
    FSignType = signT;
}

TRSAEncSign::TRSAEncSign(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                         std::u16string_view privateExp, TRSAhashfunction hashF, TConvertType outputFormat,
                         TUnicode uni, bool CT, TRSASignType signT, std::int32_t pssSLen)
    : TRSAEncSign(keyLength, modulus, publicExp, privateExp, hashF, outputFormat, uni, CT, signT)
{
    FPSSSaltLen = pssSLen;
}

void TRSAEncSign::applyKeyed(TRSAKeyLength keyLength, std::u16string_view modulus, std::u16string_view publicExp,
                             TRSAhashfunction hashF, TConvertType outputFormat, TUnicode uni)
{
    // The key length must be set first, because modulusBytes(), which the setters below rely on,
    // depends on it. The output format must also come before setModulus, since the setters pad and
    // measure in that format.
    setKeyLength(keyLength);
    FOutputFormat = outputFormat;
    setModulus(modulus);
    setPublicExponent(publicExp);
    FUni = uni;
    FHashFunction = hashF;
    FConstantTime = true;
}

TRSAEncSign::~TRSAEncSign()
{
    if (FSSLmodule)
        unloadLibrary(FSSLmodule);
    // Always overwritten, whatever their length, since the length rule of
    // the stored form does not make a key any less secret.
    wipe(FModulus);
    wipe(FPrivateExponent);
    wipe(FPublicExponent);
    wipe(Fpw);
}

void TRSAEncSign::setKeyLength(TRSAKeyLength value) noexcept
{
    FKeyLength = value;
    // Any value other than kl4096 or kl3072 counts as 2048 bits.
    FKeyLengthNum = value == TRSAKeyLength::kl4096 ? 4096 : value == TRSAKeyLength::kl3072 ? 3072 : 2048;
}

void TRSAEncSign::setModulus(std::u16string_view value)
{
    // An empty value keeps the stored modulus unchanged rather than clearing it.
    if (value.empty())
        return;
    std::u16string padded = withPadding(value, FOutputFormat);
    const std::size_t expected = textform::encodedLength(FOutputFormat, modulusBytes());
    // The length is compared after padding, so base64 input with its "=" left off is still
    // accepted. A rejected copy is wiped before the throw.
    if (padded.size() != expected) {
        wipe(padded);
        throw ECryptoPack(ErrorCode::KeyPartLengthIncorrect,
                          "Modulus length incorrect, must be " + std::to_string(expected),
                          static_cast<std::int64_t>(expected));
    }
    replaceKey(FModulus, std::move(padded));
}

void TRSAEncSign::setPrivateExponent(std::u16string_view value)
{
    if (value.empty())
        return;
    std::u16string padded = withPadding(value, FOutputFormat);
    const std::size_t expected = textform::encodedLength(FOutputFormat, modulusBytes());
    if (padded.size() != expected) {
        wipe(padded);
        throw ECryptoPack(ErrorCode::KeyPartLengthIncorrect,
                          "Private exponent length incorrect, must be " + std::to_string(expected),
                          static_cast<std::int64_t>(expected));
    }
    replaceKey(FPrivateExponent, std::move(padded));
}

void TRSAEncSign::setPublicExponent(std::u16string_view value)
{
    if (value.empty())
        return;
    std::u16string padded = withPadding(value, FOutputFormat);
    // The length must lie between the encodings of 3 and 32 bytes. Shorter input, such as a
    // single-byte exponent, is refused before decoding.
    const std::size_t minimum = textform::encodedLength(FOutputFormat, ShortestPublicExponentBytes);
    const std::size_t maximum = textform::encodedLength(FOutputFormat, PublicExponentBytes);
    if (padded.size() < minimum)
        throw ECryptoPack(ErrorCode::KeyPartLengthIncorrect,
                          "Public exponent length incorrect, must be minimum " + std::to_string(minimum),
                          static_cast<std::int64_t>(minimum));
    if (padded.size() > maximum)
        throw ECryptoPack(ErrorCode::KeyPartLengthIncorrect,
                          "Public exponent length incorrect, must be maximum " + std::to_string(maximum),
                          static_cast<std::int64_t>(maximum));
    // Zero-extended to 32 bytes: appending adds high-order zero bytes, the
    // engine form being little-endian.
    TConvert convert(FOutputFormat);
    switch (FOutputFormat) {
    // In hexa, each byte is two characters, so a 6-character "010001" is padded to 64 with '0'. In
    // raw, each character is one byte.
    case TConvertType::hexa: padded.resize(2 * PublicExponentBytes, u'0'); break;
    case TConvertType::raw: padded.resize(PublicExponentBytes, u'\0'); break;
    default: {
        // For other forms, the text goes through hexa, because zero-extending the encoded text
        // directly would not add whole zero bytes.
        std::u16string hex = convert.ConvertForm(padded, FOutputFormat, TConvertType::hexa);
        hex.resize(2 * PublicExponentBytes, u'0');
        padded = convert.ConvertForm(hex, TConvertType::hexa, FOutputFormat);
        break;
    }
    }
    replaceKey(FPublicExponent, std::move(padded));
}

void TRSAEncSign::setWithOpenSSL(bool value)
{
    // Passing false unloads any loaded library and clears the flag. Passing true when a library is
    // already loaded keeps that library.
    if (!value) {
        if (FSSLmodule)
            unloadLibrary(FSSLmodule);
        FSSLmodule = nullptr;
        FwithOpenSSL = false;
        return;
    }
    if (FSSLmodule)
        return;
    // The first name that loads is kept. If none loads, FwithOpenSSL stays false and an exception
    // is thrown.
    for (const std::string& name : openSSLLibraryNames()) {
        if (void* module = loadLibrary(name)) {
            FSSLmodule = module;
            FwithOpenSSL = true;
            return;
        }
    }
    FwithOpenSSL = false;
    throw ECryptoPack("Cannot open \"OpenSSL\" library");
}

void TRSAEncSign::GenerateKeys()
{
    std::u16string p, q, dp, dq, inverseQ;
    GenerateKeysX509Compatible(p, q, dp, dq, inverseQ);
    // The CRT parts are produced only to be wiped here, so after this call the object holds just
    // n, d and e.
    for (std::u16string* crt : {&p, &q, &dp, &dq, &inverseQ})
        wipe(*crt);
}

void TRSAEncSign::GenerateKeysX509Compatible(std::u16string& p, std::u16string& q, std::u16string& dp,
                                             std::u16string& dq, std::u16string& inverseQ)
{
    const std::size_t k = modulusBytes();
    rsa::RsaKeyPair key;
    try {
        key = rsa::generateKeyPair(8 * k);
    } catch (const std::bad_alloc&) {
        throw ECryptoPack(ErrorCode::RsaOutOfMemory);
    }
    replaceKey(FModulus, encodeNumber(key.n, k, FOutputFormat));
    replaceKey(FPrivateExponent, encodeNumber(key.d, k, FOutputFormat));
    replaceKey(FPublicExponent, encodeNumber(key.e, PublicExponentBytes, FOutputFormat));
    // Each CRT value is encoded at k/2 bytes, half the modulus length.
    replaceKey(p, encodeNumber(key.p, k / 2, FOutputFormat));
    replaceKey(q, encodeNumber(key.q, k / 2, FOutputFormat));
    replaceKey(dp, encodeNumber(key.dp, k / 2, FOutputFormat));
    replaceKey(dq, encodeNumber(key.dq, k / 2, FOutputFormat));
    replaceKey(inverseQ, encodeNumber(key.qInv, k / 2, FOutputFormat));
}

std::u16string TRSAEncSign::Encrypt(std::u16string_view text)
{
    const auto hash = makeHash(FHashFunction);
    // SHA-1 is refused only for OAEP encryption. PKCS#1 v1.5 encryption ignores the hash.
    if (FEncType == TRSAEncType::oaep && FHashFunction == TRSAhashfunction::sha1)
        throw ECryptoPack(ErrorCode::Sha1NotForNewData);
    const std::size_t k = modulusBytes();
    const BigNum n = operationModulus(FModulus, FOutputFormat, k);
    const BigNum e = publicExponentOf(FPublicExponent, FOutputFormat);

    rsa::Bytes message = messageOf(text, FUni);
    rsa::Bytes encoded;
    if (FEncType == TRSAEncType::oaep) {
        // OAEP needs 2*hLen + 2 bytes of overhead; for k = 256 and SHA-256 that leaves at most 190
        // message bytes. The limit applies to the bytes after messageOf, so under yesUni each
        // non-ASCII UTF-8 byte counts twice.
        if (message.size() + 2 * hash->outputLength() + 2 > k)
            throw ECryptoPack(ErrorCode::RsaOaepMessageTooLong);
        encoded = rsa::encodeOaep(*hash, message, {}, k);
    } else {
        // PKCS#1 v1.5 needs 11 bytes of padding, so k = 256 allows at most 245 message bytes.
        if (message.size() + 11 > k)
            throw ECryptoPack(ErrorCode::RsaPkcs1MessageTooLong);
        encoded = rsa::encodePkcs1Encryption(message, k);
    }
    secureWipe(message.data(), message.size());
    const BigNum m = BigNum::fromBytesBigEndian(encoded);
    secureWipe(encoded.data(), encoded.size());
    const BigNum c = Montgomery(n).powerModPublic(m, e);
    // The ciphertext is always written at exactly k bytes, with leading zeros kept, so that
    // Decrypt's length check accepts it.
    return textform::encode(FOutputFormat, c.toBytesBigEndian(k));
}

std::u16string TRSAEncSign::Decrypt(std::u16string_view cipherText)
{
    const std::size_t k = modulusBytes();
    const BigNum n = operationModulus(FModulus, FOutputFormat, k);
    const BigNum d = privateExponentOf(FPrivateExponent, FOutputFormat);
    const ByteBuffer cipher = textform::decode(FOutputFormat, cipherText);
    // Wrong length, out-of-range value and bad padding all raise the same rsaDecryptionFailure.
    // Its argument depends only on FEncType.
    if (cipher.size() != k)
        throw rsaDecryptionFailure(FEncType == TRSAEncType::epkcs1_5);
    const BigNum c = BigNum::fromBytesBigEndian(cipher.bytes());
    if (!(c < n))
        throw rsaDecryptionFailure(FEncType == TRSAEncType::epkcs1_5);

    // Always in constant time: a private exponent never goes through the
    // variable-time public exponentiation, whatever constantTime() says.
    rsa::Bytes encoded = rsa::privateOperation(n, blindingExponentOf(FPublicExponent, FOutputFormat), d, c, k);
    ByteBuffer message;
    // The encoded block is wiped whether or not the padding check passed, and before the failure
    // is thrown.
    const bool ok = FEncType == TRSAEncType::oaep ? rsa::decodeOaep(*makeHash(FHashFunction), encoded, {}, message)
                                                  : rsa::decodePkcs1Encryption(encoded, message);
    secureWipe(encoded.data(), encoded.size());
    if (!ok)
        throw rsaDecryptionFailure(FEncType == TRSAEncType::epkcs1_5);
    return textOf(message.bytes(), FUni);
}

// The salt length rewrite, and the refusal of SHA-1 for new PSS signatures.
void TRSAEncSign::prepareSignature()
{
    // A stored 0 becomes 20 on the first sign or verify and stays 20, so a zero-length salt is
    // never used.
    if (FPSSSaltLen == 0)
        FPSSSaltLen = DefaultSaltLength;
}

std::u16string TRSAEncSign::Sign(std::u16string_view text)
{
    prepareSignature();
    // The key parts are checked for emptiness before any hashing. Their lengths and values are
    // checked later in signDigest.
    if (FModulus.empty())
        throw ECryptoPack(ErrorCode::ModulusEmpty, "The modulus is empty!");
    if (FPrivateExponent.empty())
        throw ECryptoPack(ErrorCode::PrivateExponentEmpty, "The private exponent is empty!");
    // Sign refuses SHA-1 only for PSS. PKCS#1 v1.5 signatures over text still accept it, unlike
    // SignFile.
    if (FSignType == TRSASignType::pss && FHashFunction == TRSAhashfunction::sha1)
        throw ECryptoPack(ErrorCode::Sha1NotForNewData);
    const auto hash = makeHash(FHashFunction);
    rsa::Bytes message = messageOf(text, FUni);
    const rsa::Bytes digest = rsa::digestOf(*hash, message);
    secureWipe(message.data(), message.size());
    return signDigest(*hash, digest);
}

// Returns 0 for a valid signature and RsaSignatureInvalid otherwise. A missing or malformed
// modulus or public exponent still throws, through verifyDigest.
std::int32_t TRSAEncSign::Verify(std::u16string_view text, std::u16string_view signature)
{
    prepareSignature();
    const auto hash = makeHash(FHashFunction);
    return verifyDigest(*hash, rsa::digestOf(*hash, messageOf(text, FUni)), signature);
}

namespace {
std::vector<std::uint8_t> fileDigest(const HashFunction& hash, const std::filesystem::path& filePath)
{
    // Read to the end, not to the size the file reports: a /proc file or a
    // pipe reports none, yet its bytes are what gets signed.
    const std::unique_ptr<ByteStream> file = openInputFile(filePath);
    // The hash is cloned and reset so that the caller's object is never fed file bytes. It is read
    // in 64 KiB chunks until read returns 0.
    const auto h = hash.clone();
    h->reset();
    std::vector<std::uint8_t> chunk(1 << 16);
    for (std::size_t got; (got = file->read(chunk.data(), chunk.size())) > 0;)
        h->update({chunk.data(), got});
    return h->final();
}

const char* const Sha1OnlyForCertificates = "sha1 is only supported for X509 certificate compatibility";
} // namespace

std::u16string TRSAEncSign::SignFile(const std::filesystem::path& filePath)
{
    prepareSignature();
    // Any SHA-1 request is refused here, whatever the signature type, before the key is even
    // looked at.
    if (FHashFunction == TRSAhashfunction::sha1)
        throw ECryptoPack(Sha1OnlyForCertificates);
    if (FModulus.empty())
        throw ECryptoPack(ErrorCode::ModulusEmpty, "The modulus is empty!");
    if (FPrivateExponent.empty())
        throw ECryptoPack(ErrorCode::PrivateExponentEmpty, "The private exponent is empty!");
    const auto hash = makeHash(FHashFunction);
    return signDigest(*hash, fileDigest(*hash, filePath));
}

std::int32_t TRSAEncSign::VerifySignatureFile(const std::filesystem::path& filePath, std::u16string_view signature)
{
    prepareSignature();
    if (FHashFunction == TRSAhashfunction::sha1)
        throw ECryptoPack(Sha1OnlyForCertificates);
    const auto hash = makeHash(FHashFunction);
    if (FModulus.empty())
        throw ECryptoPack(ErrorCode::ModulusEmpty, "The modulus is empty!");
    if (FPublicExponent.empty())
        throw ECryptoPack(ErrorCode::PublicExponentEmpty, "The public exponent is empty!");
    return verifyDigest(*hash, fileDigest(*hash, filePath), signature);
}

std::u16string TRSAEncSign::signDigest(const HashFunction& hash, std::span<const std::uint8_t> digest)
{
    const std::size_t k = modulusBytes();
    const BigNum n = operationModulus(FModulus, FOutputFormat, k);
    const BigNum d = privateExponentOf(FPrivateExponent, FOutputFormat);
    rsa::Bytes encoded;
    if (FSignType == TRSASignType::pss) {
        // A negative salt length is refused. An empty encoding from encodePssDigest is also
        // treated as failure.
        if (FPSSSaltLen < 0)
            throw ECryptoPack(ErrorCode::RsaPssEncodingFailed);
        // PSS encodes into modBits - 1 bits, so for a 2048-bit modulus emBits is 2047.
        encoded = rsa::encodePssDigest(hash, digest, static_cast<std::size_t>(FPSSSaltLen), n.bitLength() - 1);
        if (encoded.empty())
            throw ECryptoPack(ErrorCode::RsaPssEncodingFailed);
    } else {
        encoded = rsa::encodePkcs1SignatureDigest(hash, digest, k);
    }
    const BigNum m = BigNum::fromBytesBigEndian(encoded);
    // If the public exponent cannot be read, zero is passed and the private operation runs without
    // blinding.
    rsa::Bytes signature = rsa::privateOperation(n, blindingExponentOf(FPublicExponent, FOutputFormat), d, m, k);
    // The signature is public from here on.
    declassifyBytes(signature.data(), signature.size());
    return textform::encode(FOutputFormat, signature);
}

std::int32_t TRSAEncSign::verifyDigest(const HashFunction& hash, std::span<const std::uint8_t> digest,
                                       std::u16string_view signature)
{
    const std::size_t k = modulusBytes();
    const BigNum n = operationModulus(FModulus, FOutputFormat, k);
    const BigNum e = publicExponentOf(FPublicExponent, FOutputFormat);
    const ByteBuffer sig = textform::decode(FOutputFormat, signature);
    // A signature of the wrong length or out of range returns the invalid code instead of
    // throwing, unlike Decrypt.
    if (sig.size() != k)
        return ErrorCode::RsaSignatureInvalid;
    const BigNum s = BigNum::fromBytesBigEndian(sig.bytes());
    if (!(s < n))
        return ErrorCode::RsaSignatureInvalid;
    const BigNum m = Montgomery(n).powerModPublic(s, e);

    bool valid = false;
    if (FSignType == TRSASignType::pss) {
        const std::size_t emBits = n.bitLength() - 1;
        const std::size_t emLen = (emBits + 7) / 8;
        // For a 2048-bit n, emLen is 256. m must fit in emLen bytes before toBytesBigEndian(emLen)
        // is asked for it. A salt length of 0 or less never verifies.
        valid = FPSSSaltLen > 0 && m.bitLength() <= 8 * emLen
            && rsa::verifyPssDigest(hash, digest, m.toBytesBigEndian(emLen), static_cast<std::size_t>(FPSSSaltLen),
                                    emBits);
    } else {
        // The expected PKCS#1 v1.5 block is rebuilt from the digest and compared as a whole. An
        // empty encoding counts as invalid.
        const rsa::Bytes expected = rsa::encodePkcs1SignatureDigest(hash, digest, k);
        valid = !expected.empty() && expected == m.toBytesBigEndian(k);
    }
    return valid ? 0 : ErrorCode::RsaSignatureInvalid;
}

} // namespace cryvault
