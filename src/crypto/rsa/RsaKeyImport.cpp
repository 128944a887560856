// Key import and export of TRSAEncSign: between the engine form of the three
// key numbers and the standard key files.
#include "RSAEncSign.h"

#include "KeyEncryption.h"
#include "Pem.h"
#include "RsaKeyFile.h"

#include "crypto/ByteStream.h"
#include "crypto/Charset.h"
#include "crypto/CryptoError.h"
#include "crypto/SecureWipe.h"
#include "crypto/TextForm.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cryvault {

using bignum::BigNum;

namespace {

// The public exponent is always written in 32 bytes, which matches the 256-bit limit that readKey
// enforces.
constexpr std::size_t PublicExponentBytes = 32;
// Key files are a few kilobytes; certificate chains rarely more than tens.
constexpr std::size_t MaxKeyFileBytes = 1 << 20;

using Secret = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

void wipe(std::u16string& text)
{
    // The characters are overwritten before clear, because clear keeps the buffer and leaves its
    // contents.
    secureWipe(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

void replaceKey(std::u16string& key, std::u16string value)
{
    // The old key is wiped before the new string is moved in, so the earlier key does not linger
    // in the discarded buffer.
    wipe(key);
    key = std::move(value);
}

// The engine form of a number: `length` bytes, least significant first.
std::u16string engineForm(const BigNum& value, std::size_t length, TConvertType type)
{
    // The number is written big-endian into exactly length bytes and then reversed. For example,
    // 0x0102 in 4 bytes becomes 00 00 01 02, which reverses to 02 01 00 00.
    Secret bytes(length);
    value.toBytesBigEndian(bytes);
    std::reverse(bytes.begin(), bytes.end());
    return textform::encode(type, bytes);
}

BigNum numberOf(const std::u16string& text, TConvertType type)
{
    ByteBuffer bytes = textform::decode(type, text);
    // This reverses engineForm: the decoded bytes are turned back to big-endian. Padding zeros end
    // up at the top and do not change the value.
    std::reverse(bytes.data(), bytes.data() + bytes.size());
    return BigNum::fromBytesBigEndian(bytes.bytes());
}

Secret readKeyFile(const std::filesystem::path& fileName)
{
    const auto close = [](std::FILE* f) { std::fclose(f); };
    std::unique_ptr<std::FILE, decltype(close)> file(std::fopen(fileName.string().c_str(), "rb"), close);
    if (!file)
        throw EFileError("Cannot open file \"" + fileName.string() + "\". " + std::strerror(errno));
    Secret bytes;
    std::uint8_t chunk[4096];
    std::size_t got = 0;
    // The file is read in 4096-byte chunks, and reading stops once more than MaxKeyFileBytes have
    // been collected. At most 1 MiB plus one chunk is buffered before the file is refused.
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > MaxKeyFileBytes) {
            // The stack chunk held key bytes, so it is overwritten on both the error path and the
            // normal path.
            secureWipe(chunk, sizeof chunk);
            throw ECryptoPack("The file \"" + fileName.string() + "\" is too large to be a key");
        }
    }
    secureWipe(chunk, sizeof chunk);
    // fread returns 0 both at end of file and on error; ferror tells the two apart.
    if (std::ferror(file.get()))
        throw EFileError("Cannot read file \"" + fileName.string() + "\". " + std::strerror(errno));
    return bytes;
}

// The bytes of a text that holds PEM or base64 (8-bit characters kept as
// bytes, so that they are refused by the decoders rather than dropped).
Secret bytesOfText(std::u16string_view text)
{
    // A character above 0xFF becomes 0xFF rather than its low byte. For example, U+0141 would
    // otherwise read as 0x41, the letter 'A'.
    Secret bytes(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char16_t c) { return static_cast<std::uint8_t>(c > 0xFF ? 0xFF : c); });
    return bytes;
}

Secret utf8Of(std::u16string_view passphrase)
{
    // The intermediate std::string holds the passphrase, so it is overwritten before it is freed.
    std::string utf8 = charset::toUtf8(passphrase);
    Secret bytes(utf8.begin(), utf8.end());
    secureWipe(utf8.data(), utf8.size());
    return bytes;
}

TOpenSSLFileType typeOf(rsa::KeyFileKind kind)
{
    switch (kind) {
    case rsa::KeyFileKind::PublicKey: return TOpenSSLFileType::opensslpub;
    case rsa::KeyFileKind::PrivateKey: return TOpenSSLFileType::opensslpriv;
    case rsa::KeyFileKind::EncryptedPrivateKey: return TOpenSSLFileType::opensslencpriv;
    case rsa::KeyFileKind::Certificate: break;
    }
    return TOpenSSLFileType::opensslcert;
}

std::string nameOf(TOpenSSLFileType type)
{
    switch (type) {
    case TOpenSSLFileType::opensslpub: return "a public key";
    case TOpenSSLFileType::opensslpriv: return "a private key";
    case TOpenSSLFileType::opensslencpriv: return "an encrypted private key";
    case TOpenSSLFileType::opensslcert: break;
    }
    return "a certificate";
}

// These are the sets of kinds importFrom accepts. The first entry of each set is the one named in
// the mismatch message.
constexpr std::initializer_list<TOpenSSLFileType> PublicKeys = {TOpenSSLFileType::opensslpub};
constexpr std::initializer_list<TOpenSSLFileType> PrivateKeys = {TOpenSSLFileType::opensslpriv,
                                                                 TOpenSSLFileType::opensslencpriv};
constexpr std::initializer_list<TOpenSSLFileType> Certificates = {TOpenSSLFileType::opensslcert};

} // namespace

void TRSAEncSign::importFrom(std::span<const std::uint8_t> bytes, std::optional<std::u16string_view> passphrase,
                             std::initializer_list<TOpenSSLFileType> accepted)
{
    // The kind is checked before the passphrase is converted or the key is parsed. For example,
    // FromPublicKey on a private key file throws "This is a private key, not a public key".
    const TOpenSSLFileType found = typeOf(rsa::keyFileKind(bytes));
    if (std::find(accepted.begin(), accepted.end(), found) == accepted.end())
        throw ECryptoPack("This is " + nameOf(found) + ", not " + nameOf(*accepted.begin()));
    Secret pass;
    if (passphrase)
        pass = utf8Of(*passphrase);
    // readKey parses the bytes again from the start. An encrypted key imported without a
    // passphrase gets PassphraseNeeded.
    const rsa::KeyNumbers key =
        rsa::readKey(bytes, passphrase ? std::optional<std::span<const std::uint8_t>>(pass) : std::nullopt);

    const std::size_t k = (key.n.bitLength() + 7) / 8;
    // readKey has already limited k to 256, 384 or 512 bytes, so the kl2048 fallback is reached
    // only for 256.
    setKeyLength(k == 512 ? TRSAKeyLength::kl4096 : k == 384 ? TRSAKeyLength::kl3072 : TRSAKeyLength::kl2048);
    // The stored keys change only after every parse and check has passed, so a refused file leaves
    // the earlier keys in place.
    replaceKey(FModulus, engineForm(key.n, k, FOutputFormat));
    replaceKey(FPublicExponent, engineForm(key.e, PublicExponentBytes, FOutputFormat));
    // A public key or certificate wipes the private exponent of an earlier key, so the stored
    // exponents always belong to the same modulus.
    if (key.isPrivate())
        replaceKey(FPrivateExponent, engineForm(key.d, k, FOutputFormat));
    else
        wipe(FPrivateExponent);
}

TOpenSSLFileType TRSAEncSign::ImportKey(std::span<const std::uint8_t> bytes,
                                        std::optional<std::u16string_view> passphrase)
{
    // Whatever kind the bytes hold is passed as the only accepted kind, so any recognised key is
    // imported. keyFileKind therefore runs twice.
    const TOpenSSLFileType found = typeOf(rsa::keyFileKind(bytes));
    importFrom(bytes, passphrase, {found});
    return found;
}

TOpenSSLFileType TRSAEncSign::OpenSSLTypeFile(const std::filesystem::path& fileName)
{
    return typeOf(rsa::keyFileKind(readKeyFile(fileName)));
}

void TRSAEncSign::FromPublicKey(std::u16string_view key)
{
    importFrom(bytesOfText(key), std::nullopt, PublicKeys);
}
void TRSAEncSign::FromPublicKeyFile(const std::filesystem::path& fileName)
{
    importFrom(readKeyFile(fileName), std::nullopt, PublicKeys);
}
void TRSAEncSign::FromPrivateKey(std::u16string_view key)
{
    importFrom(bytesOfText(key), std::nullopt, PrivateKeys);
}
void TRSAEncSign::FromPrivateKeyFile(const std::filesystem::path& fileName)
{
    importFrom(readKeyFile(fileName), std::nullopt, PrivateKeys);
}
void TRSAEncSign::FromCertificate(std::u16string_view certificate)
{
    importFrom(bytesOfText(certificate), std::nullopt, Certificates);
}
void TRSAEncSign::FromCertificateFile(const std::filesystem::path& fileName)
{
    importFrom(readKeyFile(fileName), std::nullopt, Certificates);
}
void TRSAEncSign::FromOpenSSLPublicKey(const std::filesystem::path& fileName)
{
    FromPublicKeyFile(fileName);
}
void TRSAEncSign::FromOpenSSLPrivateKey(const std::filesystem::path& fileName)
{
    FromPrivateKeyFile(fileName);
}
void TRSAEncSign::FromOpenSSLEncPrivateKey(const std::filesystem::path& fileName, std::u16string_view password)
{
    // This is the only file import that passes a passphrase. An unencrypted private key is
    // accepted here too, and the password then goes unused.
    importFrom(readKeyFile(fileName), password, PrivateKeys);
}
void TRSAEncSign::FromOpenSSLCert(const std::filesystem::path& fileName)
{
    FromCertificateFile(fileName);
}
void TRSAEncSign::FromOpenSSLPublicKeyString(std::u16string_view key)
{
    FromPublicKey(key);
}
void TRSAEncSign::FromOpenSSLPrivateKeyString(std::u16string_view key)
{
    FromPrivateKey(key);
}
void TRSAEncSign::FromOpenSSLCertString(std::u16string_view certificate)
{
    FromCertificate(certificate);
}

ByteBuffer TRSAEncSign::ExportPublicKey(TKeyFileEncoding encoding) const
{
    if (FModulus.empty())
        throw ECryptoPack(ErrorCode::ModulusEmpty, "The modulus is empty!");
    if (FPublicExponent.empty())
        throw ECryptoPack(ErrorCode::PublicExponentEmpty, "The public exponent is empty!");
    const BigNum n = numberOf(FModulus, FOutputFormat);
    const BigNum e = numberOf(FPublicExponent, FOutputFormat);
    // The modulus must take exactly modulusBytes() bytes for the current keyLength. For example, a
    // 3072-bit modulus with kl2048 gives 384 ≠ 256 and is refused.
    if (!n.isOdd() || (n.bitLength() + 7) / 8 != modulusBytes())
        throw ECryptoPack(ErrorCode::RsaBadModulusLength);
    const der::Bytes info = rsa::publicKeyInfo(n, e);
    if (encoding == TKeyFileEncoding::der)
        return ByteBuffer(info);
    return ByteBuffer(pem::encode("PUBLIC KEY", info));
}

ByteBuffer TRSAEncSign::ExportPrivateKey(TKeyFileEncoding encoding, std::optional<std::u16string_view> passphrase) const
{
    if (FModulus.empty())
        throw ECryptoPack(ErrorCode::ModulusEmpty, "The modulus is empty!");
    if (FPublicExponent.empty())
        throw ECryptoPack(ErrorCode::PublicExponentEmpty, "The public exponent is empty!");
    if (FPrivateExponent.empty())
        throw ECryptoPack(ErrorCode::PrivateExponentEmpty, "The private exponent is empty!");
    // A passphrase that is present but empty is refused. An absent passphrase gives an unencrypted
    // export.
    if (passphrase && passphrase->empty())
        throw ECryptoPack("The passphrase is empty");
    const BigNum n = numberOf(FModulus, FOutputFormat);
    if (!n.isOdd() || (n.bitLength() + 7) / 8 != modulusBytes())
        throw ECryptoPack(ErrorCode::RsaBadModulusLength);
    // Only n, e and d are stored, so p, q and the CRT values are recovered by factoring n. A d
    // that does not fit throws InconsistentKey.
    const rsa::KeyNumbers key =
        rsa::completePrivateKey(n, numberOf(FPublicExponent, FOutputFormat), numberOf(FPrivateExponent, FOutputFormat));
    der::Bytes info = rsa::privateKeyInfo(key);
    const char* label = "PRIVATE KEY";
    // With a passphrase, the PrivateKeyInfo DER is replaced by its encrypted form, and the PEM
    // label changes to match.
    if (passphrase) {
        info = keyenc::encrypt(info, utf8Of(*passphrase));
        label = "ENCRYPTED PRIVATE KEY";
    }
    if (encoding == TKeyFileEncoding::der)
        return ByteBuffer(info);
    return ByteBuffer(pem::encode(label, info));
}

} // namespace cryvault
