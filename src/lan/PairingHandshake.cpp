/*
 * Runs one connection's pairing as a state machine fed whole messages. The initiator calls offer()
 * once connected, then hands the listener's Answer to handle(), which builds and completes a
 * PairingKey and returns a Finish with KeyReady. The listener answers an Offer by creating its key
 * and sending its share, and completes when the Finish arrives. The branch handle() takes depends
 * only on the role, offerSent(), whether m_key exists and m_keyReady, so a message in any other
 * order yields OutOfTurn.
 */
#include "PairingHandshake.h"

#include "PairingKey.h"
#include "WireFormat.h"

namespace lan {

PairingHandshake::PairingHandshake(Role role, const QString& password, const QString& identifier, const QString& text)
    : m_role(role),
      m_password(password),
      m_identifier(identifier),
      m_text(text)
{
}

PairingHandshake::~PairingHandshake() = default;

QByteArray PairingHandshake::offer()
{
    // A fresh session id for each offer; once it is set, offerSent() is true and an Answer may be
    // accepted.
    m_ownSessionId = PairingKey::freshSessionId();
    return pairingMessage(PairingMessageType::Offer, PairingOffer{m_ownSessionId, m_identifier}.encode(),
                          ProtocolVersion);
}

QByteArray PairingHandshake::key() const
{
    // Empty until complete() has succeeded, so a TLS callback that asks earlier gets no key.
    return m_keyReady ? m_key->key() : QByteArray();
}

PairingHandshake::Step PairingHandshake::handle(const PairingHeader& header, const QByteArray& payload)
{
    // Checked before the turn rules, so a peer of another version gets OtherVersion rather than
    // Malformed or OutOfTurn.
    if (header.version != ProtocolVersion) {
        m_peerVersion = header.version;
        // A listener says which version it speaks, in the header alone.
        const bool answer = m_role == Role::Listener && header.type == PairingMessageType::Offer;
        return {Outcome::OtherVersion,
                answer ? pairingMessage(PairingMessageType::Answer, {}, ProtocolVersion) : QByteArray()};
    }
    if (m_keyReady)
        return {Outcome::OutOfTurn, {}};
    // A null m_key means no Offer has been handled yet; a second Offer finds m_key set and falls
    // through to OutOfTurn.
    if (m_role == Role::Listener && !m_key && header.type == PairingMessageType::Offer)
        return handleOffer(payload);
    if (m_role == Role::Initiator && offerSent() && !m_key && header.type == PairingMessageType::Answer)
        return handleAnswer(payload);
    if (m_role == Role::Listener && m_key && header.type == PairingMessageType::Finish)
        return handleFinish(payload);
    return {Outcome::OutOfTurn, {}};
}

PairingHandshake::Step PairingHandshake::handleOffer(const QByteArray& payload)
{
    const std::optional<PairingOffer> offer = PairingOffer::decode(payload);
    if (!offer)
        return {Outcome::Malformed, {}};
    m_peerIdentifier = offer->identifier;
    // CPace's sid is the initiator's id followed by the listener's, so both sides build the
    // Channel with the same fields in the same order.
    m_ownSessionId = PairingKey::freshSessionId();
    m_key = std::make_unique<PairingKey>(
        PairingKey::Role::Listener, m_password,
        PairingKey::Channel{offer->sessionId, m_ownSessionId, offer->identifier, m_identifier}, m_text);
    const PairingAnswer answer{m_ownSessionId, m_identifier, m_key->share(), m_text};
    return {Outcome::Continue, pairingMessage(PairingMessageType::Answer, answer.encode(), ProtocolVersion)};
}

PairingHandshake::Step PairingHandshake::handleAnswer(const QByteArray& payload)
{
    const std::optional<PairingAnswer> answer = PairingAnswer::decode(payload);
    if (!answer)
        return {Outcome::Malformed, {}};
    m_peerIdentifier = answer->identifier;
    m_key = std::make_unique<PairingKey>(
        PairingKey::Role::Initiator, m_password,
        PairingKey::Channel{m_ownSessionId, answer->sessionId, m_identifier, answer->identifier}, m_text);
    if (!m_key->complete(answer->share, answer->text))
        return {Outcome::UnusableKey, {}};
    m_keyReady = true;
    const PairingFinish finish{m_key->share(), m_text};
    // The Finish comes back with KeyReady: the caller must write it before starting TLS.
    return {Outcome::KeyReady, pairingMessage(PairingMessageType::Finish, finish.encode(), ProtocolVersion)};
}

PairingHandshake::Step PairingHandshake::handleFinish(const QByteArray& payload)
{
    const std::optional<PairingFinish> finish = PairingFinish::decode(payload);
    if (!finish)
        return {Outcome::Malformed, {}};
    if (!m_key->complete(finish->share, finish->text))
        return {Outcome::UnusableKey, {}};
    m_keyReady = true;
    return {Outcome::KeyReady, {}};
}

} // namespace lan
