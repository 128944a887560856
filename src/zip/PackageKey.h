#pragma once

#include "crypto/TextForm.h"
#include "crypto/rsa/RSAEncSign.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class Scrambler;

// How a package carries the key of its information text.
//  - Open: the key, scrambled, in "W8754PNC.Txt": anyone holding the
//    package can open it.
//  - Passphrase: the key sealed with AES-256-GCM under a key derived from
//    the passphrase (PBKDF2-HMAC-SHA-256, a random salt per package).
//  - Recipient: the key encrypted with RSA-OAEP to the recipient's public
//    key; only the matching private key opens the package.
namespace PackageKey {

inline const QString OpenMember = QStringLiteral("W8754PNC.Txt");
inline const QString PassphraseMember = QStringLiteral("W8754PWD.Txt");
inline const QString RecipientMember = QStringLiteral("W8754RSA.Txt");

constexpr std::uint32_t DefaultIterations = 600000;
// Beyond this a package would keep the opener busy for many seconds per
// attempt; a package asking more is refused before any derivation.
constexpr std::uint32_t MaxIterations = 10000000;

// Package keys: 16 bytes in the first protected form, which sealed the
// information text with AES-128; 32 in the current one, whose manifest is
// sealed with AES-256-GCM.
constexpr int FirstFormKeyBytes = 16;
constexpr int KeyBytes = 32;

// An RSA key as the RSA panel holds it: each number in the engine's byte
// order and text form.
struct RsaKey {
    cryvault::TRSAKeyLength length = cryvault::TRSAKeyLength::kl2048;
    cryvault::TConvertType format = cryvault::TConvertType::hexa;
    QString modulus;
    QString exponent; // public to seal, private to open
};

struct Protection {
    enum class Kind { Open, Passphrase, Recipient };
    Kind kind = Kind::Open;
    QString passphrase;
    RsaKey rsa;
    std::uint32_t iterations = DefaultIterations;
};

// A fresh package key: 16 capital letters for an open package (as the AES
// panel's Generate button makes them), KeyBytes random bytes as characters
// for a protected one. Raises ECryptoPack when the random source fails.
QString newPackageKey(Protection::Kind kind);

QString memberName(Protection::Kind kind);

// Asked now and then during a passphrase's key derivation: true stops it.
using Stopped = std::function<bool()>;

// The stored form of the key member; nothing when stopped during the
// derivation. Raises when the key cannot be sealed.
std::optional<QByteArray> seal(const QString& packageKey, const Protection& protection, const Scrambler& scrambler,
                               const Stopped& stopped = {});

struct Unsealed {
    std::optional<QString> key;
    QString problem;        // why there is no key
    bool cancelled = false; // stopped during the derivation
};

// The package key from a key member: FirstFormKeyBytes or KeyBytes
// characters for a protected package (the caller decides which form it
// expects), 16 letters for an open one.
Unsealed unseal(const QString& member, const QByteArray& stored, const Protection& protection,
                const Scrambler& scrambler, const Stopped& stopped = {});

// The key length that fits a modulus in the given form; nothing when the
// modulus is not 2048, 3072 or 4096 bits long.
std::optional<cryvault::TRSAKeyLength> keyLengthOf(const QString& modulus, cryvault::TConvertType format);

} // namespace PackageKey
