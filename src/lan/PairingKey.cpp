#include "PairingKey.h"

#include "crypto/SecureWipe.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace lan {
namespace {

const QByteArray SaltLabel = QByteArrayLiteral("cryvault-lan-psk");
const QByteArray HintPrefix = QByteArrayLiteral("cryvault-lan-1:");

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        cryvault::secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

PairingKey::PairingKey(const QString& password, const QByteArray& hint)
    : m_hint(hint), m_key(derive(password, hint))
{
}

PairingKey::~PairingKey()
{
    wipe(m_key);
}

QByteArray PairingKey::freshHint()
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return HintPrefix + salt.toHex();
}

QByteArray PairingKey::derive(const QString& password, const QByteArray& hint)
{
    QByteArray secret = password.toUtf8();
    QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret,
                                                        SaltLabel + hint, Iterations, KeyBytes);
    wipe(secret);
    return key;
}

} // namespace lan
