/*
 * Turns a package key into the stored key member and back, in one of three forms chosen by
 * Protection::Kind. For an open package the key is scrambled with the caller's Scrambler and
 * stored as one line. For a passphrase it is sealed with AES-256-GCM under a PBKDF2 key derived
 * with a fresh salt, and stored as five lines: scheme, rounds, salt, ciphertext and tag. For a
 * recipient it is hex-encoded, RSA-OAEP encrypted and stored as two lines. Every stored form
 * passes through InfoTextForm, and key bytes in between sit in Wiped buffers, which erase them
 * when they leave scope.
 */
#include "PackageKey.h"

#include "InfoTextForm.h"
#include "Scrambler.h"

#include "crypto/ByteStream.h"
#include "crypto/Convert.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"
#include "crypto/CryptoError.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/hash/Pbkdf2.h"
#include "crypto/hash/Sha256.h"

#include <QObject>
#include <QStringList>

#include <cctype>

#include <vector>

namespace PackageKey {
namespace {

// The first line of each sealed form names its scheme, and unsealing compares it exactly. Changing
// either text makes existing packages read as damaged.
const QString PassphraseScheme = QStringLiteral("PBKDF2-HMAC-SHA256 AES-256-GCM");
const QString RecipientScheme = QStringLiteral("RSA-OAEP-SHA256");
constexpr std::size_t SaltBytes = 16;
constexpr std::size_t KekBytes = 32;
constexpr int OpenKeyChars = 16;

// Only the two lengths a protected package key may have pass. Any other decrypted length is
// treated as a wrong key, not as a key.
bool isProtectedKeyLength(std::size_t bytes)
{
    return bytes == static_cast<std::size_t>(FirstFormKeyBytes) || bytes == static_cast<std::size_t>(KeyBytes);
}

// Reinterprets the QString's UTF-16 units without conversion, for the engine's std::u16string
// interface.
std::u16string toU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

QString fromU16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// A nonzero return from the random source becomes ECryptoPack with RandomFailed, so a caller never
// receives bytes that were left unfilled.
std::vector<std::uint8_t> randomBytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    if (cryvault::RandomBytes(bytes.data(), n) != 0)
        throw cryvault::ECryptoPack(cryvault::ErrorCode::RandomFailed);
    return bytes;
}

QString hex(const std::vector<std::uint8_t>& bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
}

// Every character left after trimming must be a hex digit, so a stray space or sign rejects the
// text instead of being skipped. An expected size of 0 accepts any length; otherwise the decoded
// size must match, e.g. a 16-byte salt needs exactly 32 hex digits.
std::optional<std::vector<std::uint8_t>> unhex(const QString& text, std::size_t expected)
{
    const QByteArray latin = text.trimmed().toLatin1();
    for (char c : latin)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const QByteArray raw = QByteArray::fromHex(latin);
    if (expected != 0 && static_cast<std::size_t>(raw.size()) != expected)
        return std::nullopt;
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// The package key's characters as bytes: one byte each.
std::vector<std::uint8_t> keyBytes(const QString& key)
{
    std::vector<std::uint8_t> bytes;
    // Only the low byte of each UTF-16 unit is kept. The conversion round-trips with keyOfBytes
    // only for characters below U+0100, which is what newPackageKey makes.
    for (QChar c : key)
        bytes.push_back(static_cast<std::uint8_t>(c.unicode()));
    return bytes;
}

// Inverse of keyBytes: each byte 0 to 255 becomes the character with that code.
QString keyOfBytes(const std::vector<std::uint8_t>& bytes)
{
    QString key;
    for (std::uint8_t b : bytes)
        key += QChar(b);
    return key;
}

// Holds secret bytes and erases them in its destructor, so every return and every exception path
// clears a derived key or a plaintext key.
struct Wiped {
    std::vector<std::uint8_t> bytes;
    ~Wiped() { cryvault::secureWipe(bytes.data(), bytes.size()); }
};

// AES-256-GCM with a 128-bit tag and a random IV. The engine takes its key as UTF-16 units, so
// each byte is widened to one char16_t, and that temporary copy is wiped after setKey.
cryvault::TAESGCM gcmFor(const std::vector<std::uint8_t>& key)
{
    cryvault::TAESGCM gcm;
    gcm.setKeyLength(cryvault::TAESKeyLength::kl256);
    std::u16string k(key.begin(), key.end());
    gcm.setKey(k);
    cryvault::secureWipe(k.data(), k.size() * sizeof(char16_t));
    gcm.setTagSizeBits(128);
    gcm.setIVMode(cryvault::TIVMode::rand);
    return gcm;
}

// The key that seals the package key; nothing when stopped.
std::optional<Wiped> derive(const QString& passphrase, const std::vector<std::uint8_t>& salt, std::uint32_t iterations,
                            const Stopped& stopped)
{
    // The passphrase enters PBKDF2 as UTF-8, and that copy is wiped whether or not the derivation
    // finished. A false result from pbkdf2 is the stopped case.
    QByteArray utf8 = passphrase.toUtf8();
    Wiped key{std::vector<std::uint8_t>(KekBytes)};
    const bool done =
        cryvault::pbkdf2(cryvault::Sha256(256),
                         std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.constData()),
                                                       static_cast<std::size_t>(utf8.size())),
                         salt, iterations, key.bytes, stopped);
    cryvault::secureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (!done)
        return std::nullopt;
    return key;
}

// Each sealing draws a new 16-byte salt, so sealing one key twice under one passphrase gives
// different members. The five lines come in the order unsealWithPassphrase reads them: scheme,
// rounds in decimal, salt hex, ciphertext hex, tag hex.
std::optional<QByteArray> sealWithPassphrase(const QString& packageKey, const Protection& p, const Stopped& stopped)
{
    const auto salt = randomBytes(SaltBytes);
    const auto kek = derive(p.passphrase, salt, p.iterations, stopped);
    if (!kek)
        return std::nullopt;
    auto gcm = gcmFor(kek->bytes);
    const Wiped plain{keyBytes(packageKey)};
    cryvault::MemoryStream in(plain.bytes), out, tag;
    gcm.EncryptAndGenerateFromStream(in, out, nullptr, tag);
    return InfoTextForm::encode(
        {PassphraseScheme, QString::number(p.iterations), hex(salt), hex(out.bytes()), hex(tag.bytes())});
}

Unsealed failed(const QString& problem)
{
    Unsealed u;
    u.problem = problem;
    return u;
}

// The checks run cheapest first. The shape of the five lines comes first, then the rounds against
// both limits, then the protection supplied, and only then the costly derivation. A member with
// any other line count reads as damaged, because every parse then yields nothing or leaves ok
// false.
Unsealed unsealWithPassphrase(const QStringList& lines, const Protection& p, const Stopped& stopped)
{
    bool ok = false;
    const uint iterations = lines.size() == 5 ? lines[1].toUInt(&ok) : 0;
    const auto salt = lines.size() == 5 ? unhex(lines[2], SaltBytes) : std::nullopt;
    const auto sealed = lines.size() == 5 ? unhex(lines[3], 0) : std::nullopt;
    const auto tag = lines.size() == 5 ? unhex(lines[4], 16) : std::nullopt;
    if (lines.value(0) != PassphraseScheme || !ok || !salt || !sealed || !tag)
        return failed(QObject::tr("The package's key is damaged."));
    // The limit is checked before any derivation, so a crafted package cannot stall the opener. A
    // count of 20000000, for example, is refused at once.
    if (iterations > MaxIterations)
        return failed(QObject::tr("The package asks for %1 rounds of key derivation; more than %2 are refused, "
                                  "as every attempt would keep this computer busy for a long time.")
                          .arg(iterations)
                          .arg(MaxIterations));
    // A count below DefaultIterations is refused, so a package cannot lower the work needed to
    // guess its passphrase.
    if (iterations < DefaultIterations)
        return failed(QObject::tr("The package's key uses a key derivation this program does not accept."));
    if (p.kind != Protection::Kind::Passphrase || p.passphrase.isEmpty())
        return failed(QObject::tr("This package is protected with a passphrase."));
    const auto kek = derive(p.passphrase, *salt, iterations, stopped);
    // derive yields nothing only when stopped. The result is marked cancelled so the caller can
    // tell it apart from a wrong passphrase.
    if (!kek) {
        Unsealed u = failed(QObject::tr("Cancelled."));
        u.cancelled = true;
        return u;
    }
    auto gcm = gcmFor(kek->bytes);
    cryvault::MemoryStream in(*sealed), out, tagStream(*tag);
    // A failed tag check and a plaintext of the wrong length both report a wrong passphrase.
    if (gcm.DecryptAndVerifyFromStream(in, out, nullptr, tagStream) != 0 || !isProtectedKeyLength(out.size()))
        return failed(QObject::tr("The passphrase does not open this package."));
    const Wiped plain{out.bytes()};
    Unsealed u;
    u.key = keyOfBytes(plain.bytes);
    return u;
}

// Both directions use OAEP with SHA-256 on UTF-16 text. forSealing decides whether key.exponent is
// installed as the public or the private exponent; the caller supplies the matching number.
void setUpRsa(cryvault::TRSAEncSign& rsa, const RsaKey& key, bool forSealing)
{
    rsa.setKeyLength(key.length);
    rsa.setOutputFormat(key.format);
    rsa.setEncType(cryvault::TRSAEncType::oaep);
    rsa.setHashFunction(cryvault::TRSAhashfunction::sha256);
    rsa.setUnicode(cryvault::TUnicode::yesUni);
    rsa.setModulus(toU16(key.modulus));
    if (forSealing)
        rsa.setPublicExponent(toU16(key.exponent));
    else
        rsa.setPrivateExponent(toU16(key.exponent));
}

// The key's bytes become hex before encryption, e.g. 32 bytes become 64 hex digits, and the hex
// copy is wiped after Encrypt. The engine's output, in the key's own text form, is converted to
// hex, so the stored second line is always hex.
QByteArray sealForRecipient(const QString& packageKey, const Protection& p)
{
    cryvault::TRSAEncSign rsa;
    setUpRsa(rsa, p.rsa, true);
    // The key travels as hex text, so its bytes need no text conversion.
    const Wiped raw{keyBytes(packageKey)};
    QString keyHex = hex(raw.bytes);
    const std::u16string sealed = rsa.Encrypt(toU16(keyHex));
    cryvault::secureWipe(keyHex.data(), static_cast<std::size_t>(keyHex.size()) * sizeof(QChar));
    cryvault::TConvert convert(p.rsa.format);
    const std::u16string sealedHex = convert.ConvertForm(sealed, p.rsa.format, cryvault::TConvertType::hexa);
    return InfoTextForm::encode({RecipientScheme, fromU16(sealedHex)});
}

// The second line must be valid hex before any key is touched. An engine exception in conversion
// or decryption gives the same wrong-key message as a result that is not hex or not a protected
// key length.
Unsealed unsealForRecipient(const QStringList& lines, const Protection& p)
{
    if (lines.size() != 2 || lines[0] != RecipientScheme || !unhex(lines[1], 0))
        return failed(QObject::tr("The package's key is damaged."));
    if (p.kind != Protection::Kind::Recipient || p.rsa.modulus.isEmpty() || p.rsa.exponent.isEmpty())
        return failed(QObject::tr("This package is protected for a recipient's RSA key: a private key is needed."));
    const QString wrong = QObject::tr("The private key does not open this package.");
    try {
        cryvault::TRSAEncSign rsa;
        setUpRsa(rsa, p.rsa, false);
        cryvault::TConvert convert(p.rsa.format);
        const std::u16string sealed =
            convert.ConvertForm(toU16(lines[1].trimmed()), cryvault::TConvertType::hexa, p.rsa.format);
        std::u16string opened = rsa.Decrypt(sealed);
        const auto raw = unhex(fromU16(opened), 0);
        cryvault::secureWipe(opened.data(), opened.size() * sizeof(char16_t));
        if (!raw || !isProtectedKeyLength(raw->size()))
            return failed(wrong);
        const Wiped bytes{*raw};
        Unsealed u;
        u.key = keyOfBytes(bytes.bytes);
        return u;
    } catch (const std::exception&) {
        return failed(wrong);
    }
}

} // namespace

// An open key is 16 capital letters. A protected key is KeyBytes random bytes, each kept as one
// character below U+0100.
QString newPackageKey(Protection::Kind kind)
{
    const Wiped bytes{randomBytes(kind == Protection::Kind::Open ? OpenKeyChars : KeyBytes)};
    QString key;
    for (std::uint8_t b : bytes.bytes) {
        if (kind == Protection::Kind::Open) {
            // Rejection sampling keeps the 26 letters equally likely.
            std::uint8_t v = b;
            // 26 × 9 = 234, so bytes 0 to 233 reach each letter exactly nine times through v % 26,
            // and a byte of 234 or more is redrawn. For example 27 gives 'B', while 240 is
            // discarded.
            while (v >= 26 * 9) {
                const auto more = randomBytes(1);
                v = more[0];
            }
            key += QChar(u'A' + v % 26);
        } else {
            key += QChar(b);
        }
    }
    return key;
}

QString memberName(Protection::Kind kind)
{
    switch (kind) {
    case Protection::Kind::Open: return OpenMember;
    case Protection::Kind::Passphrase: return PassphraseMember;
    case Protection::Kind::Recipient: return RecipientMember;
    }
    // Reached only for a value outside the enum; it falls back to the open member.
    return OpenMember;
}

std::optional<QByteArray> seal(const QString& packageKey, const Protection& protection, const Scrambler& scrambler,
                               const Stopped& stopped)
{
    // An exception from the random source or the engines passes through to the caller. stopped
    // only affects the passphrase form.
    switch (protection.kind) {
    case Protection::Kind::Open: return InfoTextForm::encode({scrambler.ScrambleText(packageKey)});
    case Protection::Kind::Passphrase: return sealWithPassphrase(packageKey, protection, stopped);
    case Protection::Kind::Recipient: return sealForRecipient(packageKey, protection);
    }
    return QByteArray();
}

Unsealed unseal(const QString& member, const QByteArray& stored, const Protection& protection,
                const Scrambler& scrambler, const Stopped& stopped)
{
    // The member name, not the protection passed in, picks the form. Any name other than the open
    // and passphrase members is read as a recipient member.
    const QStringList lines = InfoTextForm::decode(stored);
    if (member == OpenMember) {
        if (lines.isEmpty())
            return failed(QObject::tr("The package's key is damaged."));
        Unsealed u;
        // Only the first line is used. Characters outside the tables are dropped, so a different
        // table pair yields a different key rather than an error.
        u.key = scrambler.UnscrambleText(lines[0]);
        return u;
    }
    if (member == PassphraseMember)
        return unsealWithPassphrase(lines, protection, stopped);
    return unsealForRecipient(lines, protection);
}

// The modulus is converted from its text form and its character count picks the length: 256 gives
// kl2048, 384 gives kl3072, 512 gives kl4096, and any other count gives nothing.
std::optional<cryvault::TRSAKeyLength> keyLengthOf(const QString& modulus, cryvault::TConvertType format)
{
    cryvault::TConvert convert(format);
    switch (convert.FormatToChar(toU16(modulus)).size()) {
    case 256: return cryvault::TRSAKeyLength::kl2048;
    case 384: return cryvault::TRSAKeyLength::kl3072;
    case 512: return cryvault::TRSAKeyLength::kl4096;
    default: return std::nullopt;
    }
}

} // namespace PackageKey
