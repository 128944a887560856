#pragma once

#include <QByteArray>
#include <QString>

namespace lan {

// The TLS pre-shared key both ends derive from the pairing password and the
// listener's salt (sent as the PSK identity hint). PBKDF2 makes every guess
// at a captured handshake cost the same slow derivation; the fresh salt of
// every listener makes precomputed tables useless.
class PairingKey {
public:
    static constexpr int Iterations = 100000;
    static constexpr int KeyBytes = 32;
    static constexpr int SaltBytes = 16;
    static constexpr int MaxHintBytes = 128;

    PairingKey(const QString& password, const QByteArray& hint);
    ~PairingKey();
    PairingKey(const PairingKey&) = delete;
    PairingKey& operator=(const PairingKey&) = delete;

    const QByteArray& hint() const { return m_hint; }
    const QByteArray& key() const { return m_key; }

    // A listener's hint: the protocol's label and a fresh random salt.
    static QByteArray freshHint();
    // PBKDF2-HMAC-SHA256(password as UTF-8, "cryvault-lan-psk" + hint).
    static QByteArray derive(const QString& password, const QByteArray& hint);

private:
    QByteArray m_hint;
    QByteArray m_key;
};

} // namespace lan
