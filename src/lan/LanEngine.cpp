/*
 * Drives the network side. start builds a fresh throttle and removes stale receive files. When
 * incoming connections are accepted, it then opens the TCP listener and the UDP responder, which
 * announces the listener's actual port. Outgoing pairings live in m_pairings under the manager's
 * numbers; accepted connections live in m_accepted and, once paired, also in m_inbound. Each
 * session's transfer signals are forwarded by connectTransfers, and each arriving resource gets a
 * reception number that settle maps back to its session. forget drops a session from all three
 * containers and schedules its deletion.
 */
#include "LanEngine.h"

#include "ConnectionListener.h"
#include "DiscoveryResponder.h"
#include "DiscoveryRun.h"
#include "PeerSession.h"
#include "ReceiveTemporaries.h"

#include <QDir>
#include <QIODevice>

#include <memory>

namespace lan {

LanEngine::LanEngine(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
}

LanEngine::~LanEngine()
{
    stop();
}

LanEngine::Started LanEngine::start(const LanSettings& settings, const Hello& self)
{
    // Stopping first makes a second start replace the listener, responder and sessions instead of
    // adding to them. The throttle is rebuilt, so earlier failure counts are lost.
    stop();
    m_settings = settings;
    m_self = self;
    m_throttle =
        std::make_unique<FailureThrottle>(settings.freeFailedAttempts, settings.firstPenaltyMs, settings.maxPenaltyMs);
    m_running = true;
    Started started;
    // A send-only engine returns here with no error and both ports 0; it can still discover and
    // pair outward.
    if (!settings.acceptIncoming)
        return started;
    // What a copy that was killed left behind while receiving.
    ReceiveTemporaries::removeStale(settings.receiveFolder.isEmpty() ? QDir::tempPath() : settings.receiveFolder);

    m_listener = new ConnectionListener(this);
    connect(m_listener, &ConnectionListener::connectionArrived, this, &LanEngine::acceptConnection);
    if (!m_listener->listen(settings.listenAddress, settings.listenPort)) {
        started.error = m_listener->errorString();
        // Any bind failure tears down what was already opened, so the engine is not left half
        // started.
        stop();
        return started;
    }
    // The real port matters when listenPort is 0: the responder announces this value, so peers
    // connect to it.
    started.listenPort = m_listener->serverPort();

    m_responder = new DiscoveryResponder({self.managerIdentifier, self.managerText, started.listenPort}, this);
    const QString bindError = m_responder->bind(settings.announceAddress, settings.announcePort);
    if (!bindError.isEmpty()) {
        started.error = bindError;
        stop();
        return started;
    }
    started.announcePort = m_responder->port();
    return started;
}

void LanEngine::stop()
{
    // Sessions are closed before deletion. m_inbound owns nothing of its own, so only m_pairings
    // and m_accepted are deleted. m_throttle is kept, so an accepted session deleted before
    // settling is recorded as abandoned by its destroyed handler.
    for (PeerSession* session : std::as_const(m_pairings))
        session->close(true);
    for (PeerSession* session : std::as_const(m_accepted))
        session->close(true);
    qDeleteAll(m_pairings);
    qDeleteAll(m_accepted);
    m_pairings.clear();
    m_accepted.clear();
    m_inbound.clear();
    m_receptions.clear();
    delete m_listener;
    m_listener = nullptr;
    delete m_responder;
    m_responder = nullptr;
    m_running = false;
}

void LanEngine::setProfiles(const QStringList& profileTexts)
{
    m_self.profileTexts = profileTexts;
    for (PeerSession* session : std::as_const(m_pairings))
        session->setLocalProfiles(profileTexts);
    for (PeerSession* session : std::as_const(m_accepted))
        session->setLocalProfiles(profileTexts);
}

void LanEngine::discover(int timeoutMs)
{
    auto* run = new DiscoveryRun(m_self.managerIdentifier, this);
    // Each run deletes itself after reporting, so several searches can be under way at once and
    // each reports separately.
    connect(run, &DiscoveryRun::finished, this, [this, run](const QList<RemoteManager>& managers) {
        run->deleteLater();
        emit managersDiscovered(managers);
    });
    // An announcePort of 0 only means any free port when binding, so broadcasts go to
    // DefaultAnnouncePort instead.
    const QList<AnnounceTarget> targets = m_settings.announceTargets.isEmpty()
        ? DiscoveryRun::broadcastTargets(m_settings.announcePort ? m_settings.announcePort : DefaultAnnouncePort)
        : m_settings.announceTargets;
    run->start(targets, timeoutMs);
}

void LanEngine::pair(quint32 pairing, const RemoteManager& target, const QString& password)
{
    SessionSetup setup;
    setup.localHello = m_self;
    setup.receiveFolder = m_settings.receiveFolder;
    setup.handshakeTimeoutMs = m_settings.handshakeTimeoutMs;
    setup.keepAliveMs = m_settings.keepAliveMs;
    setup.password = password;

    auto* session = new PeerSession(PeerSession::Role::Initiator, std::move(setup), this);
    m_pairings.insert(pairing, session);
    // Identifier and text come from the peer's greeting, not the discovery answer, while address
    // and port stay those that were dialled.
    connect(session, &PeerSession::ready, this, [this, pairing, session, target] {
        RemoteManager manager = target;
        manager.identifier = session->remoteHello().managerIdentifier;
        manager.text = session->remoteHello().managerText;
        emit pairSucceeded(pairing, manager, session->remoteHello().profileTexts);
    });
    connect(session, &PeerSession::failed, this, [this, pairing, session](const QString& reason) {
        forget(session);
        emit pairFailed(pairing, reason);
    });
    connect(session, &PeerSession::closed, this, [this, pairing, session](const QString& reason) {
        forget(session);
        emit pairClosed(pairing, reason);
    });
    connectTransfers(session);
    session->connectTo(target.address, target.port);
}

void LanEngine::connectTransfers(PeerSession* session)
{
    connect(session, &PeerSession::transferFinished, this, &LanEngine::transferFinished);
    connect(session, &PeerSession::transferProgress, this, &LanEngine::transferProgress);
    connect(session, &PeerSession::incomingRefused, this, &LanEngine::incomingRefused);
    connect(session, &PeerSession::resourceArrived, this,
            [this, session](quint32 transfer, const QString& profileText, const QString& description,
                            const QString& path, qint64 size) {
                // Reception numbers start at 1 and are counted apart from transfer numbers. The
                // entry's QPointer becomes null if the session is deleted before settle.
                const quint32 reception = m_nextReception++;
                m_receptions.insert(reception, {session, transfer});
                emit resourceArrived(reception, profileText, session->remoteHello().managerIdentifier,
                                     session->remoteHello().managerText, description, path, size);
            });
}

PeerSession* LanEngine::sessionOf(quint32 pairing) const
{
    // Manager numbers are looked up first, then inbound ones, which start at InboundPairingBase.
    if (PeerSession* session = m_pairings.value(pairing))
        return session;
    return m_inbound.value(pairing);
}

void LanEngine::unpair(quint32 pairing)
{
    PeerSession* session = sessionOf(pairing);
    if (!session)
        return;
    session->close(false);
    forget(session);
}

void LanEngine::send(quint32 transfer, quint32 pairing, const QString& profileText, const QString& description,
                     QIODevice* stream)
{
    // Ownership is taken at once, so the stream is freed even on the early return.
    std::unique_ptr<QIODevice> owned(stream);
    PeerSession* session = sessionOf(pairing);
    if (!session || !session->isReady()) {
        emit transferFinished(transfer, false, tr("the peer is not connected"), {});
        return;
    }
    session->send(transfer, profileText, description, std::move(owned));
}

void LanEngine::cancel(quint32 transfer)
{
    // The first session that claims the transfer ends the search.
    for (PeerSession* session : std::as_const(m_pairings))
        if (session && session->cancel(transfer))
            return;
    for (PeerSession* session : std::as_const(m_accepted))
        if (session->cancel(transfer))
            return;
}

void LanEngine::settle(quint32 reception, bool saved, const QString& reason)
{
    // take removes the entry, so settling a reception twice reaches the session only once. An
    // unknown number yields an empty Reception whose session is null.
    const Reception found = m_receptions.take(reception);
    // A connection that went meanwhile has failed the transfer on both ends.
    if (found.session)
        found.session->settle(found.transfer, saved, reason);
}

void LanEngine::acceptConnection(qintptr socketDescriptor)
{
    SessionSetup setup;
    setup.localHello = m_self;
    setup.receiveFolder = m_settings.receiveFolder;
    setup.handshakeTimeoutMs = m_settings.handshakeTimeoutMs;
    setup.keepAliveMs = m_settings.keepAliveMs;
    setup.password = m_settings.password;

    // The session is created before the checks because only adopting the descriptor reveals the
    // peer address.
    auto* session = new PeerSession(PeerSession::Role::Acceptor, std::move(setup), this);
    // Counts accepted sessions still handshaking. With the default limit of 16, a seventeenth
    // simultaneous one is refused.
    const qsizetype handshaking =
        std::count_if(m_accepted.cbegin(), m_accepted.cend(), [](const PeerSession* s) { return !s->isReady(); });
    const QHostAddress peer = session->adopt(socketDescriptor) ? session->peerAddress() : QHostAddress();
    if (peer.isNull() || !m_throttle->admits(peer, m_clock.elapsed())
        || handshaking >= m_settings.maxPendingHandshakes) {
        delete session; // closes the connection before any handshake
        return;
    }
    m_accepted.append(session);
    m_throttle->recordStart(peer);
    // Shared by the handlers, this flag outlives the session, so the destroyed handler records an
    // abandonment only when neither ready nor failed ran.
    auto settled = std::make_shared<bool>(false);
    connect(session, &PeerSession::ready, this, [this, session, peer, settled] {
        *settled = true;
        m_throttle->recordSuccess(peer);
        const quint32 pairing = m_nextInbound++;
        m_inbound.insert(pairing, session);
        const Hello& hello = session->remoteHello();
        emit inboundPaired(pairing, {hello.managerIdentifier, hello.managerText, peer, session->peerPort()},
                           hello.profileTexts);
    });
    connect(session, &PeerSession::failed, this, [this, session, peer, settled](const QString& reason) {
        *settled = true;
        m_throttle->recordFailure(peer, m_clock.elapsed());
        emit inboundPairingFailed(session->peerName(), reason, session->failedOnPassword());
        forget(session);
    });
    connect(session, &PeerSession::closed, this, [this, session](const QString& reason) {
        // A session that never paired has no inbound number, so 0 comes back. Inbound numbers
        // never use 0, so no pairClosed is sent for such a session.
        const quint32 pairing = m_inbound.key(session, 0);
        forget(session);
        if (pairing != 0)
            emit pairClosed(pairing, reason);
    });
    connect(session, &QObject::destroyed, this, [this, peer, settled] {
        if (!*settled && m_throttle)
            m_throttle->recordAbandoned(peer);
    });
    connectTransfers(session);
    session->startAccepting();
}

void LanEngine::forget(PeerSession* session)
{
    m_accepted.removeOne(session);
    // For a session that is not inbound, this removes key 0, which no inbound pairing uses.
    m_inbound.remove(m_inbound.key(session, 0));
    for (auto it = m_pairings.begin(); it != m_pairings.end();) {
        if (it.value() == session)
            it = m_pairings.erase(it);
        else
            ++it;
    }
    // Deletion is deferred because forget runs inside the session's own signal handlers.
    session->deleteLater();
}

} // namespace lan
