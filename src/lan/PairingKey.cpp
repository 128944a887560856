/*
 * Wraps one CPace party. The constructor turns the password, both identifiers, both session ids
 * and this side's text into the party's inputs. share() gives what is sent, and complete() feeds
 * in the peer's share and text, then copies the first KeyBytes of the intermediate session key
 * into m_key. The password bytes and the scalar are wiped once the party has them, and the key is
 * wiped when it is replaced or destroyed.
 */
#include "PairingKey.h"

#include "PairingMessages.h"

#include "crypto/SecureWipe.h"
#include "crypto/pake/CPace.h"

#include <QRandomGenerator>

#include <array>
#include <span>

namespace lan {
namespace {

const QByteArray ChannelLabel = QByteArrayLiteral("cryvault-lan-3");

// Reinterprets Qt's bytes as unsigned bytes without copying; the span is valid only while its
// source lives.
std::span<const std::uint8_t> bytesOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())};
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        cryvault::secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

PairingKey::PairingKey(Role role, const QString& password, const Channel& channel, const QString& ownText,
                       QByteArrayView scalar)
{
    std::array<std::uint8_t, ScalarBytes> y{};
    // A scalar of any other length, including an empty one, is ignored and a random one is drawn.
    if (scalar.size() == ScalarBytes)
        std::copy(scalar.begin(), scalar.end(), y.begin());
    else
        QRandomGenerator::system()->generate(y.begin(), y.end());
    QByteArray prs = password.toUtf8();
    const QByteArray initiator = channel.initiatorIdentifier.toUtf8();
    const QByteArray listener = channel.listenerIdentifier.toUtf8();
    const cryvault::cpace::Bytes ci =
        cryvault::cpace::lvCat({bytesOf(ChannelLabel), bytesOf(initiator), bytesOf(listener)});
    // Initiator first, then listener, on both sides, so both feed CPace the same sid.
    const QByteArray sid = channel.initiatorSessionId + channel.listenerSessionId;
    const QByteArray ad = ownText.toUtf8();
    m_party = std::make_unique<cryvault::cpace::Party>(
        role == Role::Initiator ? cryvault::cpace::Party::Role::Initiator : cryvault::cpace::Party::Role::Responder,
        bytesOf(prs), ci, bytesOf(sid), bytesOf(ad), y);
    wipe(prs);
    cryvault::secureWipe(y.data(), y.size());
}

PairingKey::~PairingKey()
{
    wipe(m_key);
}

QByteArray PairingKey::share() const
{
    const auto& share = m_party->share();
    return QByteArray(reinterpret_cast<const char*>(share.data()), qsizetype(share.size()));
}

bool PairingKey::complete(QByteArrayView peerShare, const QString& peerText)
{
    const QByteArray ad = peerText.toUtf8();
    if (peerShare.size() != ShareBytes || !m_party->finish(bytesOf(peerShare), bytesOf(ad)))
        return false;
    const auto& isk = m_party->isk();
    // Wipes any earlier key before it is replaced, so no copy of it is left behind.
    wipe(m_key);
    m_key = QByteArray(reinterpret_cast<const char*>(isk.data()), KeyBytes);
    return true;
}

QByteArray PairingKey::freshSessionId()
{
    QByteArray id(SessionIdBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(id.begin(), id.end());
    return id;
}

} // namespace lan
