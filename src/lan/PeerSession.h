#pragma once

#include "PairingMessages.h"
#include "RemoteManager.h"
#include "WireFormat.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

class QIODevice;
class QTemporaryFile;

namespace lan {

class PairingHandshake;

// What a connection needs from its manager.
struct SessionSetup {
    Hello localHello;
    QString receiveFolder;
    int handshakeTimeoutMs = 10000;
    int keepAliveMs = 5000;
    // The pairing password this side runs CPace with.
    QString password;
};

// One connection between two managers: CPace in the clear agrees on a key
// (PairingMessages.h, PairingKey.h), the TLS-PSK handshake under that key
// (the accepting side is TLS's client) proves that both used the same
// pairing password, then both send their greeting, then
// resources travel as frames (WireFormat.h) in 1 MiB blocks. Outgoing streams
// are read block by block as the socket drains; incoming ones are written to
// a temporary file. Anything a peer sends that breaks the format ends this
// connection only.
class PeerSession : public QObject {
    Q_OBJECT
public:
    enum class Role { Initiator, Acceptor };

    PeerSession(Role role, SessionSetup setup, QObject* parent = nullptr);
    ~PeerSession() override;

    void connectTo(const QHostAddress& address, quint16 port);
    // The accepting side: takes the connection over, then starts the
    // handshake once the manager has decided to admit the peer.
    bool adopt(qintptr socketDescriptor);
    void startAccepting();

    Role role() const { return m_role; }
    bool isReady() const { return m_state == State::Ready; }
    // After failed: whether the TLS handshake broke on the keys, which with
    // a pre-shared key means the two sides hold different pairing passwords.
    bool failedOnPassword() const { return m_passwordMismatch; }
    // The peer's address as people read it (IPv4 without its IPv6 dress).
    QString peerName() const { return m_peerName; }
    const Hello& remoteHello() const { return m_remoteHello; }
    QHostAddress peerAddress() const { return m_socket->peerAddress(); }
    quint16 peerPort() const { return m_socket->peerPort(); }

    void setLocalProfiles(const QStringList& profileTexts);
    // Takes the stream over; it is read from its start.
    void send(quint32 transfer, const QString& profileText, const QString& description,
              std::unique_ptr<QIODevice> stream);
    // Tells the peer what became of a resource resourceArrived reported:
    // saved (acknowledged) or not, with the reason the sender shows. The
    // acknowledgement waits for this, so a sender never hears "done" for
    // something the receiver threw away. False when the transfer is not
    // waiting for its outcome (already settled, or the connection is gone).
    bool settle(quint32 transfer, bool saved, const QString& reason);
    // Stops an outgoing transfer: a queued one is dropped, the one under way
    // ends after its current block and the peer discards what it received.
    // False when this session does not carry the transfer.
    bool cancel(quint32 transfer);
    // Ends the connection; with sayBye the peer learns that this manager is
    // shutting down. Emits nothing.
    void close(bool sayBye);

signals:
    void ready();
    // Before ready: the handshake or the greeting failed.
    void failed(const QString& reason);
    // After ready: the connection ended (the peer shut down or was lost).
    void closed(const QString& reason);
    // The whole resource is in the temporary file at path; settle() follows.
    void resourceArrived(quint32 transfer, const QString& profileText, const QString& description, const QString& path,
                         qint64 size);
    // refusal: the receiver's reason when it refused the resource (or could
    // not save it), empty for every other failure.
    void transferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal);
    // Bytes of an outgoing stream handed to the connection so far.
    void transferProgress(quint32 transfer, qint64 done, qint64 total);
    // An incoming resource this side turned down (no room, cannot store it).
    void incomingRefused(const QString& description, const QString& reason);

private:
    // Pairing: the CPace messages; Connecting: the TLS handshake.
    enum class State { Pairing, Connecting, Greeting, Ready, Finished };

    struct Outgoing {
        quint32 transfer = 0;
        QString profileText;
        QString description;
        std::unique_ptr<QIODevice> stream;
        qint64 size = 0;
        qint64 remaining = 0;
        int percent = -1;     // last reported
        qint64 frameLeft = 0; // of the data frame being written
        bool refused = false;
        bool cancelled = false;
    };

    struct Incoming {
        quint32 transfer = 0;
        QString profileText;
        QString description;
        qint64 size = 0;
        qint64 remaining = 0;
        std::unique_ptr<QTemporaryFile> file; // null: refused, the bytes are skipped
    };

    void configureSocket();
    void onConnected();
    // Reads the next pairing message; false while it is incomplete.
    bool takePairingMessage(PairingHeader& header, QByteArray& payload);
    void onPairingReadyRead();
    void failOnVersion(const QString& theirs);
    void onEncrypted();
    void onReadyRead();
    void onSocketGone();
    void onKeepAlive();
    bool handleFrame(FrameType type, const QByteArray& payload);
    bool handleHello(const QByteArray& payload);
    bool handleBegin(const QByteArray& payload);
    bool startDataFrame(quint32 length);
    bool takeDataPiece();
    bool handleAck(const QByteArray& payload);
    bool handleRefused(const QByteArray& payload);
    bool handleCancelled(const QByteArray& payload);
    void completeIncoming();
    void refuseIncoming(const QString& reason);
    void sendRefusal(quint32 transfer, const QString& reason);
    void failTransfers(const QString& reason);
    void shutDownSocket(bool sayBye);
    void pump();
    bool sendDataPiece();
    void flushDeferredFrames();
    void writeRaw(QByteArrayView bytes);
    bool startNextOutgoing();
    void reportProgress();
    void writeFrame(FrameType type, QByteArrayView payload = {});
    void fail(const QString& reason);
    void finish(const QString& reason);

    Role m_role;
    SessionSetup m_setup;
    State m_state = State::Pairing;
    QSslSocket* m_socket;
    QTimer m_handshakeTimer;
    QTimer m_keepAliveTimer;
    QElapsedTimer m_sinceLastFrame;
    Hello m_remoteHello;
    QString m_peerName;
    std::unique_ptr<PairingHandshake> m_pairing;
    QByteArray m_pairingInbox;  // the pairing message being read
    bool m_keysOffered = false; // the handshake got as far as the keys
    bool m_passwordMismatch = false;

    std::deque<Outgoing> m_queue;
    std::optional<Outgoing> m_current;
    std::deque<quint32> m_awaitingAck;
    std::deque<quint32> m_unsettled; // received whole, the receiver has not said what became of it
    std::optional<Incoming> m_incoming;
    qint64 m_dataLeftInFrame = 0;
    QByteArray m_piece;          // reused for every piece read or written
    QByteArray m_deferredFrames; // control frames waiting for a data frame's end
};

} // namespace lan
