#pragma once

#include "PackageKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The sealed manifest of a protected package: what its maker put in it (the
// information text, and the name, size and SHA3-256 digest of every other
// member) and how it is protected, sealed with AES-256-GCM under the package
// key. Its associated data binds the format version and the key member's
// name, so a manifest moved into another kind of package does not open.
// PackageFormat.md beside this file describes the bytes.
namespace PackageManifest {

inline const QString Member = QStringLiteral("W8754MAN.Txt.enc");
constexpr int Format = 2;
constexpr int DigestBytes = 32;

struct Entry {
    QString name;
    qint64 size = 0;
    QByteArray digest; // SHA3-256, DigestBytes raw bytes
    bool operator==(const Entry&) const = default;
};

struct Contents {
    PackageKey::Protection::Kind protection = PackageKey::Protection::Kind::Passphrase;
    QByteArray info; // the information text in its stored form
    QList<Entry> members;
};

// The plain text of a manifest, and back: nothing when the text is not a
// manifest of this format in every line.
QByteArray text(const Contents& contents);
std::optional<Contents> parse(const QByteArray& text);

// "Cryvault package manifest|2|<key member>", in UTF-8.
QByteArray associatedData(const QString& keyMember);

// The member's bytes: a fresh 12-byte nonce, the sealed text, the 16-byte
// tag. packageKey holds PackageKey::KeyBytes characters, one byte each.
// Raises ECryptoPack when the random source fails.
QByteArray seal(const Contents& contents, const QString& packageKey, const QString& keyMember);
// The contents, or nothing when the member was not sealed under this key
// for this key member, or was changed since.
std::optional<Contents> open(const QByteArray& sealed, const QString& packageKey, const QString& keyMember);

// SHA3-256 over a member's bytes, fed in pieces.
class Digest {
public:
    Digest();
    ~Digest();
    void add(const char* data, qint64 size);
    QByteArray result(); // and starts over
private:
    struct State;
    std::unique_ptr<State> m_state;
};

QByteArray digestOf(const QByteArray& bytes);

} // namespace PackageManifest
