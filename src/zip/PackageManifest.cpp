/*
 * Writes and reads the plain-text manifest of a protected package and seals it with AES-256-GCM
 * under the package key. text and parse are inverses. The text has four fixed lines (heading,
 * format, protection, base64 information text), then one member line per entry, each ending in LF.
 * seal authenticates that text together with associatedData for the key member's name. open
 * reverses it, and returns contents only when the tag verifies and parse accepts every line.
 * Digest and digestOf give the SHA3-256 values that member lines carry.
 */
#include "PackageManifest.h"

#include "crypto/ByteStream.h"
#include "crypto/SecureWipe.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/sha3/Sha3Function.h"

#include <QList>

#include <string>
#include <vector>

namespace PackageManifest {
namespace {

// These exact byte strings are matched by parse and folded into the associated data. Changing any
// of them makes manifests written before the change unreadable.
const QByteArray Heading = QByteArrayLiteral("Cryvault package manifest");
const QByteArray FormatLabel = QByteArrayLiteral("format ");
const QByteArray ProtectionLabel = QByteArrayLiteral("protection ");
const QByteArray InfoLabel = QByteArrayLiteral("info ");
const QByteArray MemberLabel = QByteArrayLiteral("member ");
constexpr std::size_t TagBytes = 16;

// Only two names exist, so any kind other than Recipient, Open included, is written as passphrase.
QByteArray kindName(PackageKey::Protection::Kind kind)
{
    return kind == PackageKey::Protection::Kind::Recipient ? QByteArrayLiteral("recipient")
                                                           : QByteArrayLiteral("passphrase");
}

std::optional<PackageKey::Protection::Kind> kindNamed(const QByteArray& name)
{
    if (name == "passphrase")
        return PackageKey::Protection::Kind::Passphrase;
    if (name == "recipient")
        return PackageKey::Protection::Kind::Recipient;
    return std::nullopt;
}

// A decimal number of the form the writer makes: digits only, no leading
// zero, no sign.
std::optional<qint64> sizeIn(const QByteArray& digits)
{
    // At most 18 digits keeps value * 10 + digit inside qint64, since 999,999,999,999,999,999 is
    // below 2^63. A leading zero is refused so each size has one spelling: "0" passes, "07" does
    // not.
    if (digits.isEmpty() || digits.size() > 18 || (digits.size() > 1 && digits.startsWith('0')))
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Only lowercase hex of exactly 64 characters passes, the form toHex writes, so each digest has
// one spelling.
std::optional<QByteArray> digestIn(const QByteArray& hex)
{
    if (hex.size() != 2 * DigestBytes)
        return std::nullopt;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    return QByteArray::fromHex(hex);
}

std::vector<std::uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size()};
}

QByteArray arrayOf(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// The package key's characters go to the engine as UTF-16 units. For the 256-bit key the caller
// supplies KeyBytes characters, each holding one byte value.
cryvault::TAESGCM gcmFor(const QString& packageKey)
{
    cryvault::TAESGCM gcm;
    gcm.setKeyLength(cryvault::TAESKeyLength::kl256);
    std::u16string key(reinterpret_cast<const char16_t*>(packageKey.utf16()),
                       static_cast<std::size_t>(packageKey.size()));
    gcm.setKey(key);
    cryvault::secureWipe(key.data(), key.size() * sizeof(char16_t));
    gcm.setTagSizeBits(static_cast<int>(TagBytes * 8));
    gcm.setIVMode(cryvault::TIVMode::rand);
    return gcm;
}

} // namespace

// Entries are written in list order. Names are UTF-8 and everything else is ASCII, and every line,
// the last included, ends in LF.
QByteArray text(const Contents& contents)
{
    QByteArray out = Heading + '\n';
    out += FormatLabel + QByteArray::number(Format) + '\n';
    out += ProtectionLabel + kindName(contents.protection) + '\n';
    out += InfoLabel + contents.info.toBase64() + '\n';
    for (const Entry& e : contents.members)
        out += MemberLabel + QByteArray::number(e.size) + ' ' + e.digest.toHex() + ' ' + e.name.toUtf8() + '\n';
    return out;
}

std::optional<Contents> parse(const QByteArray& text)
{
    // Requiring a final LF and cutting it before the split gives exactly one element per line. An
    // extra empty line would fail the member-line check.
    if (!text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    if (lines.size() < 4 || lines[0] != Heading || lines[1] != FormatLabel + QByteArray::number(Format)
        || !lines[2].startsWith(ProtectionLabel) || !lines[3].startsWith(InfoLabel))
        return std::nullopt;
    Contents contents;
    const auto kind = kindNamed(lines[2].mid(ProtectionLabel.size()));
    const auto info =
        QByteArray::fromBase64Encoding(lines[3].mid(InfoLabel.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!kind || !info)
        return std::nullopt;
    contents.protection = *kind;
    contents.info = *info;
    // Member lines split at their first two spaces only, so a name may contain spaces: "member 5
    // <64 hex> my file.txt" gives size 5 and the name "my file.txt".
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!line.startsWith(MemberLabel))
            return std::nullopt;
        const qsizetype sizeEnd = line.indexOf(' ', MemberLabel.size());
        const qsizetype digestEnd = sizeEnd < 0 ? -1 : line.indexOf(' ', sizeEnd + 1);
        if (digestEnd < 0)
            return std::nullopt;
        const auto size = sizeIn(line.mid(MemberLabel.size(), sizeEnd - MemberLabel.size()));
        const auto digest = digestIn(line.mid(sizeEnd + 1, digestEnd - sizeEnd - 1));
        const QByteArray name = line.mid(digestEnd + 1);
        // The UTF-8 round-trip rejects names that are not valid UTF-8, so a listed name is exactly
        // the bytes the writer produced.
        if (!size || !digest || name.isEmpty() || QString::fromUtf8(name).toUtf8() != name)
            return std::nullopt;
        contents.members.append({QString::fromUtf8(name), *size, *digest});
    }
    return contents;
}

QByteArray associatedData(const QString& keyMember)
{
    return Heading + '|' + QByteArray::number(Format) + '|' + keyMember.toUtf8();
}

// The plaintext copy is wiped once it is in the stream. The result is the engine's output followed
// by the 16-byte tag, which open splits off again by length.
QByteArray seal(const Contents& contents, const QString& packageKey, const QString& keyMember)
{
    auto gcm = gcmFor(packageKey);
    QByteArray plain = text(contents);
    cryvault::MemoryStream in(bytesOf(plain)), out, tag, aad(bytesOf(associatedData(keyMember)));
    cryvault::secureWipe(plain.data(), static_cast<std::size_t>(plain.size()));
    gcm.EncryptAndGenerateFromStream(in, out, &aad, tag);
    return arrayOf(out.bytes()) + arrayOf(tag.bytes());
}

std::optional<Contents> open(const QByteArray& sealed, const QString& packageKey, const QString& keyMember)
{
    // Anything shorter than a nonce plus a tag cannot be a sealed manifest, so it is rejected
    // before the engine is set up.
    if (static_cast<std::size_t>(sealed.size()) < cryvault::TAESGCM::RandomIVSize + TagBytes)
        return std::nullopt;
    try {
        auto gcm = gcmFor(packageKey);
        cryvault::MemoryStream in(bytesOf(sealed.left(sealed.size() - static_cast<qsizetype>(TagBytes)))), out,
            tag(bytesOf(sealed.right(static_cast<qsizetype>(TagBytes)))), aad(bytesOf(associatedData(keyMember)));
        // A wrong key, changed bytes, or a different key member name in the associated data all
        // fail here.
        if (gcm.DecryptAndVerifyFromStream(in, out, &aad, tag) != 0)
            return std::nullopt;
        // The decrypted stream is read back from its start into a buffer, which is wiped after
        // parsing whatever parse returns.
        QByteArray plain(static_cast<qsizetype>(out.size()), '\0');
        out.seek(0);
        out.read(reinterpret_cast<std::uint8_t*>(plain.data()), static_cast<std::size_t>(plain.size()));
        auto contents = parse(plain);
        cryvault::secureWipe(plain.data(), static_cast<std::size_t>(plain.size()));
        return contents;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The SHA-3 object lives behind Digest for the Digest's whole lifetime, so the header needs no
// SHA-3 include.
struct Digest::State {
    std::unique_ptr<cryvault::Sha3Function> sha3 = cryvault::Sha3Function::sha3(256);
};

Digest::Digest()
    : m_state(std::make_unique<State>())
{
}

Digest::~Digest() = default;

void Digest::add(const char* data, qint64 size)
{
    m_state->sha3->update(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)));
}

QByteArray Digest::result()
{
    return arrayOf(m_state->sha3->final());
}

QByteArray digestOf(const QByteArray& bytes)
{
    Digest d;
    d.add(bytes.constData(), bytes.size());
    return d.result();
}

} // namespace PackageManifest
