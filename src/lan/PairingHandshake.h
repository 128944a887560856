#pragma once

#include "PairingMessages.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace lan {

class PairingKey;

// The pairing messages of one connection without the socket
// (PairingProtocol.md): it takes each whole message that arrives and says
// what to send back and whether TLS may start under the agreed key.
class PairingHandshake {
public:
    enum class Role { Initiator, Listener };
    enum class Outcome {
        Continue,     // wait for the next message
        KeyReady,     // send, then start TLS under key()
        OtherVersion, // send (a listener's version answer), then end; see peerVersion()
        Malformed,
        OutOfTurn,
        UnusableKey, // the peer's share makes the shared secret zero
    };
    struct Step {
        Outcome outcome = Outcome::Continue;
        QByteArray send;
    };

    PairingHandshake(Role role, const QString& password, const QString& identifier, const QString& text);
    ~PairingHandshake();
    PairingHandshake(const PairingHandshake&) = delete;
    PairingHandshake& operator=(const PairingHandshake&) = delete;

    // The initiator's first message (the Offer).
    QByteArray offer();
    Step handle(const PairingHeader& header, const QByteArray& payload);

    bool offerSent() const { return !m_ownSessionId.isEmpty(); }
    // The identifier the peer paired under.
    const QString& peerIdentifier() const { return m_peerIdentifier; }
    quint8 peerVersion() const { return m_peerVersion; }
    // After KeyReady: the TLS pre-shared key.
    QByteArray key() const;

private:
    Step handleOffer(const QByteArray& payload);
    Step handleAnswer(const QByteArray& payload);
    Step handleFinish(const QByteArray& payload);

    Role m_role;
    QString m_password;
    QString m_identifier;
    QString m_text;
    QByteArray m_ownSessionId;
    QString m_peerIdentifier;
    quint8 m_peerVersion = 0;
    std::unique_ptr<PairingKey> m_key;
    bool m_keyReady = false;
};

} // namespace lan
