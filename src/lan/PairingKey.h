#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace cryvault::cpace {
class Party;
}

namespace lan {

// The TLS pre-shared key of one connection, agreed by CPace (the CFRG's
// balanced PAKE, X25519 and SHA-512) before the handshake:
//   PRS  the pairing password as UTF-8
//   CI   lv_cat("cryvault-lan-3", initiator's identifier, listener's identifier)
//   sid  the initiator's session id || the listener's (16 fresh bytes each)
//   AD   each side's manager text
// The initiator takes CPace's role A. The key is the first 32 bytes of the
// intermediate session key. Whatever a side sends depends on the password
// only through a generator its peer cannot take apart without a discrete
// logarithm, so a peer without the password gets one guess per connection,
// which TLS's Finished messages then settle.
class PairingKey {
public:
    enum class Role { Initiator, Listener };
    static constexpr int KeyBytes = 32;
    static constexpr int ScalarBytes = 32;

    struct Channel {
        QByteArray initiatorSessionId;
        QByteArray listenerSessionId;
        QString initiatorIdentifier;
        QString listenerIdentifier;
    };

    // An empty scalar draws a fresh one from the system's generator (tests
    // pass their own).
    PairingKey(Role role, const QString& password, const Channel& channel, const QString& ownText,
               QByteArrayView scalar = {});
    ~PairingKey();
    PairingKey(const PairingKey&) = delete;
    PairingKey& operator=(const PairingKey&) = delete;

    // This side's CPace share, sent with its manager text.
    QByteArray share() const;
    // Takes the peer's share and text; false when the share is refused (it
    // makes the Diffie-Hellman result the neutral element).
    bool complete(QByteArrayView peerShare, const QString& peerText);
    // After complete: the TLS pre-shared key.
    const QByteArray& key() const { return m_key; }

    static QByteArray freshSessionId();

private:
    std::unique_ptr<cryvault::cpace::Party> m_party;
    QByteArray m_key;
};

} // namespace lan
