#pragma once

#include "FailureThrottle.h"
#include "LanSettings.h"
#include "RemoteManager.h"
#include "WireFormat.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QIODevice;

namespace lan {

class ConnectionListener;
class DiscoveryResponder;
class PeerSession;

// The network side of a manager, living on the manager's worker thread:
// the listener, the discovery responder and searches, and one connection
// per pairing. Every method is called on that thread; results come back as
// signals, which the manager receives on its own thread.
class LanEngine : public QObject {
    Q_OBJECT
public:
    struct Started {
        QString error;
        quint16 listenPort = 0;
        quint16 announcePort = 0;
    };

    // Pairing numbers from here on are connections other managers opened.
    static constexpr quint32 InboundPairingBase = 0x80000000u;

    explicit LanEngine(QObject* parent = nullptr);
    ~LanEngine() override;

    Started start(const LanSettings& settings, const Hello& self);
    // Says goodbye to every peer and closes everything.
    void stop();
    void setProfiles(const QStringList& profileTexts);
    void discover(int timeoutMs);
    void pair(quint32 pairing, const lan::RemoteManager& target, const QString& password);
    void unpair(quint32 pairing);
    // Takes the stream over.
    void send(quint32 transfer, quint32 pairing, const QString& profileText, const QString& description,
              QIODevice* stream);
    // Stops an outgoing transfer on whichever connection carries it.
    void cancel(quint32 transfer);
    // What became of a resource resourceArrived reported: the sender hears
    // it as an acknowledgement or a refusal with the reason.
    void settle(quint32 reception, bool saved, const QString& reason);

signals:
    void managersDiscovered(const QList<lan::RemoteManager>& managers);
    void pairSucceeded(quint32 pairing, const lan::RemoteManager& manager, const QStringList& profileTexts);
    void pairFailed(quint32 pairing, const QString& reason);
    void pairClosed(quint32 pairing, const QString& reason);
    // A manager paired with this one: its connection serves both directions.
    void inboundPaired(quint32 pairing, const lan::RemoteManager& manager, const QStringList& profileTexts);
    // A manager tried to pair with this one and failed (wrong password...).
    void inboundPairingFailed(const QString& peer, const QString& reason, bool wrongPassword);
    void transferProgress(quint32 transfer, qint64 done, qint64 total);
    void incomingRefused(const QString& description, const QString& reason);
    // reception: this engine's number for the resource, for settle().
    void resourceArrived(quint32 reception, const QString& profileText, const QString& senderIdentifier,
                         const QString& senderText, const QString& description, const QString& path, qint64 size);
    // refusal: the receiver's reason when it refused the resource.
    void transferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal);

private:
    struct SetupFor;
    void acceptConnection(qintptr socketDescriptor);
    void forget(PeerSession* session);
    PeerSession* sessionOf(quint32 pairing) const;
    void connectTransfers(PeerSession* session);

    LanSettings m_settings;
    Hello m_self;
    bool m_running = false;
    ConnectionListener* m_listener = nullptr;
    DiscoveryResponder* m_responder = nullptr;
    QHash<quint32, PeerSession*> m_pairings;
    QList<PeerSession*> m_accepted;
    // Accepted sessions that completed pairing, by their pairing number (in
    // a range of their own, above the manager's numbers). They are owned
    // through m_accepted.
    QHash<quint32, PeerSession*> m_inbound;
    quint32 m_nextInbound = InboundPairingBase;
    struct Reception {
        QPointer<PeerSession> session;
        quint32 transfer = 0;
    };
    // Resources that arrived and wait for their outcome, by reception number.
    QHash<quint32, Reception> m_receptions;
    quint32 m_nextReception = 1;
    std::unique_ptr<FailureThrottle> m_throttle;
    QElapsedTimer m_clock;
};

} // namespace lan
