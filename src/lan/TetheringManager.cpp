/*
 * Runs a LanEngine on its own thread and keeps the pairings, outgoing transfers and local profiles
 * on the caller's thread. Public calls post lambdas to the engine. The engine's signals come back
 * through the on… slots, which update m_pairings and emit to listeners or to the owning profile. A
 * pairing counts only once it is ready and listed; when several connections reach one manager,
 * only one is listed, and another takes over when it closes. Enabling starts the engine with a
 * fresh identifier and blocks until ports or an error come back.
 */
#include "TetheringManager.h"

#include "LanEngine.h"
#include "TetheringAppProfile.h"
#include "WireFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QUuid>

namespace lan {

TetheringManager::TetheringManager(QObject* parent)
    : QObject(parent)
{
    // Registered so these types can travel in queued signals from the engine's thread.
    qRegisterMetaType<RemoteManager>();
    qRegisterMetaType<RemoteProfile>();
    qRegisterMetaType<ReceivedResource>();
    qRegisterMetaType<QList<RemoteManager>>();
    qRegisterMetaType<QList<RemoteProfile>>();

    m_engine = new LanEngine;
    // Created without a parent, since an object with a parent cannot be moved to another thread;
    // deleteLater on the thread's finish frees it there.
    m_engine->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
    connect(m_engine, &LanEngine::managersDiscovered, this, &TetheringManager::endManagersDiscovery);
    connect(m_engine, &LanEngine::pairSucceeded, this, &TetheringManager::onPairSucceeded);
    connect(m_engine, &LanEngine::pairFailed, this, &TetheringManager::onPairFailed);
    connect(m_engine, &LanEngine::pairClosed, this, &TetheringManager::onPairClosed);
    connect(m_engine, &LanEngine::resourceArrived, this, &TetheringManager::onResourceArrived);
    connect(m_engine, &LanEngine::transferFinished, this, &TetheringManager::onTransferFinished);
    connect(m_engine, &LanEngine::inboundPaired, this, &TetheringManager::onInboundPaired);
    connect(m_engine, &LanEngine::transferProgress, this, &TetheringManager::onTransferProgress);
    connect(m_engine, &LanEngine::incomingRefused, this, &TetheringManager::onIncomingRefused);
    connect(m_engine, &LanEngine::inboundPairingFailed, this,
            [this](const QString& peer, const QString& reason, bool wrongPassword) {
                // Connections that never got as far as the keys (scanners,
                // throttled guesses) are no news for the user.
                if (wrongPassword)
                    emit pairingRefused(peer, reason);
            });
    m_thread.setObjectName(QStringLiteral("LAN sharing"));
    m_thread.start();
}

TetheringManager::~TetheringManager()
{
    // The engine is stopped with a blocking call before the thread quits, so its stop runs while
    // its event loop still turns.
    stopEngine();
    m_thread.quit();
    m_thread.wait();
    // Resources that arrived while the engine stopped are still queued for
    // this manager: taken now, with nobody to hand them to, so that their
    // files go with them.
    m_closing = true;
    // With m_closing set, each posted onResourceArrived skips opening its file and removes it, and
    // settleReception posts nothing.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The profiles are children that ~QObject deletes after this body; clearing their pointer
    // keeps their destructors from calling removeProfile on a manager already torn down.
    for (TetheringAppProfile* profile : std::as_const(m_profiles))
        profile->m_manager = nullptr;
}

void TetheringManager::stopEngine()
{
    // The blocking connection waits until stop has finished on the engine's thread; a call from
    // that same thread would deadlock.
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine] { engine->stop(); }, Qt::BlockingQueuedConnection);
    m_pairings.clear();
}

bool TetheringManager::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return true;
    if (!enabled) {
        stopEngine();
        m_enabled = false;
        return true;
    }
    // A fresh identifier on every enable is what onPairSucceeded and onInboundPaired compare
    // against to drop connections to this copy itself.
    m_identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Hello self{m_identifier, m_text, localProfileTexts()};
    LanEngine::Started started;
    // started is captured by reference; the blocking call returns only after the lambda has
    // written it.
    QMetaObject::invokeMethod(
        m_engine, [&, engine = m_engine] { started = engine->start(m_settings, self); }, Qt::BlockingQueuedConnection);
    m_error = started.error;
    // On error the manager stays disabled, and errorString carries the engine's message.
    if (!m_error.isEmpty())
        return false;
    m_listenPort = started.listenPort;
    m_announcePort = started.announcePort;
    m_enabled = true;
    return true;
}

void TetheringManager::DiscoverManagers(int timeoutMs)
{
    if (!m_enabled) {
        // Queued even when disabled, so listeners always get endManagersDiscovery after this call
        // returns, here with an empty list.
        QMetaObject::invokeMethod(
            this, [this] { emit endManagersDiscovery({}); }, Qt::QueuedConnection);
        return;
    }
    // A negative timeout picks the settings' default; 0 is passed through as it is.
    const int timeout = timeoutMs >= 0 ? timeoutMs : m_settings.discoveryTimeoutMs;
    QMetaObject::invokeMethod(m_engine, [engine = m_engine, timeout] { engine->discover(timeout); });
}

void TetheringManager::PairManager(const RemoteManager& manager)
{
    if (!m_enabled) {
        QMetaObject::invokeMethod(
            this, [this, manager] { emit pairingFailed(manager, tr("sharing is not enabled")); }, Qt::QueuedConnection);
        return;
    }
    // A manager without an identifier skips this check and always starts a new pairing.
    if (!manager.identifier.isEmpty() && pairingOf(manager.identifier) != 0) {
        // Already paired: the profiles are known, report them again.
        QMetaObject::invokeMethod(
            this, [this] { emit endProfilesDiscovery(RemoteProfiles()); }, Qt::QueuedConnection);
        return;
    }
    QString password = m_settings.password;
    // The password is read only after this emit returns, so the pair call gets whatever it holds
    // then, starting from the settings' password.
    emit requestManagerPassword(manager.identifier, password);
    const quint32 pairing = m_nextPairing++;
    // Entered as neither ready nor listed, so it counts nowhere until onPairSucceeded fills it in;
    // a failure before then just erases it.
    m_pairings.insert(pairing, {manager, {}, false, false});
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, pairing, manager, password] { engine->pair(pairing, manager, password); });
}

void TetheringManager::UnPairManager(const RemoteManager& manager)
{
    for (auto it = m_pairings.begin(); it != m_pairings.end();) {
        const RemoteManager& paired = it->manager;
        // With no identifier, address and port pick the pairings; otherwise every pairing with
        // that identifier goes, listed or not.
        const bool same = manager.identifier.isEmpty()
            ? paired.address == manager.address && paired.port == manager.port
            : paired.identifier == manager.identifier;
        if (!same) {
            ++it;
            continue;
        }
        const quint32 pairing = it.key();
        QMetaObject::invokeMethod(m_engine, [engine = m_engine, pairing] { engine->unpair(pairing); });
        // Erased at once, so a later pairSucceeded or pairClosed for this number finds nothing and
        // is ignored.
        it = m_pairings.erase(it);
    }
}

QList<RemoteManager> TetheringManager::PairedManagers() const
{
    QList<RemoteManager> managers;
    for (const Pairing& pairing : m_pairings) {
        // Unlisted duplicate connections are left out, so each manager appears once.
        if (pairing.ready && pairing.listed)
            managers.append(pairing.manager);
    }
    return managers;
}

QList<RemoteProfile> TetheringManager::RemoteProfiles() const
{
    QList<RemoteProfile> profiles;
    for (const Pairing& pairing : m_pairings) {
        if (!pairing.ready || !pairing.listed)
            continue;
        for (const QString& text : pairing.profileTexts)
            profiles.append({pairing.manager.identifier, text});
    }
    return profiles;
}

bool TetheringManager::isReachable(const RemoteProfile& profile) const
{
    const quint32 pairing = pairingOf(profile.managerIdentifier);
    // On a const QHash, operator[] returns a value without inserting; pairing is nonzero here, so
    // the entry exists.
    return pairing != 0 && m_pairings[pairing].profileTexts.contains(profile.text);
}

quint32 TetheringManager::pairingOf(const QString& managerIdentifier) const
{
    for (auto it = m_pairings.cbegin(); it != m_pairings.cend(); ++it) {
        // Only ready, listed pairings count, so 0 means not yet paired, failed, or only an
        // unlisted duplicate.
        if (it->ready && it->listed && it->manager.identifier == managerIdentifier)
            return it.key();
    }
    return 0;
}

void TetheringManager::addProfile(TetheringAppProfile* profile)
{
    // No profilesChanged here: a new profile starts disabled, so the advertised list stays the
    // same until its setEnabled.
    m_profiles.append(profile);
}

void TetheringManager::removeProfile(TetheringAppProfile* profile)
{
    m_profiles.removeOne(profile);
    profilesChanged();
}

QStringList TetheringManager::localProfileTexts() const
{
    QStringList texts;
    for (const TetheringAppProfile* profile : m_profiles) {
        // Only enabled profiles are advertised, in registration order, duplicates included.
        if (profile->enabled())
            texts.append(profile->text());
    }
    return texts;
}

void TetheringManager::profilesChanged()
{
    // The list is built here and captured by value, so the engine's thread never reads m_profiles.
    QMetaObject::invokeMethod(m_engine,
                              [engine = m_engine, texts = localProfileTexts()] { engine->setProfiles(texts); });
}

quint32 TetheringManager::sendStream(TetheringAppProfile* sender, const RemoteProfile& target,
                                     const QString& description, std::unique_ptr<QIODevice> stream, QString& error)
{
    const quint32 pairing = pairingOf(target.managerIdentifier);
    if (!m_enabled || pairing == 0 || !m_pairings[pairing].profileTexts.contains(target.text)) {
        error = tr("the peer is not connected");
        return 0;
    }
    // The limit counts UTF-8 bytes, not characters, so non-ASCII text reaches it sooner.
    if (description.toUtf8().size() > MaxDescriptionBytes) {
        error = tr("the description is too long");
        return 0;
    }
    // Sequential devices are refused because a restart at the start needs random access; the seek
    // also puts a partly read file back at its start.
    if (!stream || !stream->isReadable() || stream->isSequential() || !stream->seek(0)) {
        error = tr("the stream cannot be read from its start");
        return 0;
    }
    // moveToThread fails for an object with a parent, and the device must live on the engine's
    // thread, where send reads it.
    stream->setParent(nullptr);
    stream->moveToThread(&m_thread);
    // Recorded before the post, so progress and finish signals for this number find their profile.
    const quint32 transfer = m_nextTransfer++;
    m_transfers.insert(transfer, sender);
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, transfer, pairing, text = target.text, description, device = stream.release()] {
            engine->send(transfer, pairing, text, description, device);
        });
    return transfer;
}

void TetheringManager::cancelStream(quint32 transfer)
{
    // Transfers already finished, or not started by this manager, are ignored here.
    if (!m_transfers.contains(transfer))
        return;
    QMetaObject::invokeMethod(m_engine, [engine = m_engine, transfer] { engine->cancel(transfer); });
}

void TetheringManager::onPairSucceeded(quint32 pairing, const RemoteManager& manager, const QStringList& profileTexts)
{
    auto it = m_pairings.find(pairing);
    if (it == m_pairings.end())
        return; // unpaired meanwhile
    // The discovered manager turned out to be this copy: the connection is dropped, and listeners
    // get the unchanged list.
    if (manager.identifier == m_identifier) {
        QMetaObject::invokeMethod(m_engine, [engine = m_engine, pairing] { engine->unpair(pairing); });
        m_pairings.erase(it);
        emit endProfilesDiscovery(RemoteProfiles());
        return;
    }
    // Checked before this entry is marked ready, so it can only find another connection; if one is
    // listed, this one stays unlisted as a standby.
    const bool known = pairingOf(manager.identifier) != 0;
    it->manager = manager;
    it->profileTexts = profileTexts;
    it->ready = true;
    it->listed = !known;
    emit endProfilesDiscovery(RemoteProfiles());
}

void TetheringManager::onPairFailed(quint32 pairing, const QString& reason)
{
    const auto it = m_pairings.find(pairing);
    if (it == m_pairings.end())
        return;
    const RemoteManager manager = it->manager;
    m_pairings.erase(it);
    emit pairingFailed(manager, reason);
}

void TetheringManager::onPairClosed(quint32 pairing, const QString&)
{
    const auto it = m_pairings.find(pairing);
    if (it == m_pairings.end())
        return;
    const QString identifier = it->manager.identifier;
    const bool wasListed = it->listed;
    m_pairings.erase(it);
    if (!wasListed)
        return;
    for (Pairing& other : m_pairings) {
        if (other.ready && other.manager.identifier == identifier) {
            // The other connection to the same manager takes over.
            other.listed = true;
            emit endProfilesDiscovery(RemoteProfiles());
            return;
        }
    }
    // No connection to that manager is left, so listeners hear that it shut down.
    emit remoteManagerShutdown(identifier);
}

void TetheringManager::onInboundPaired(quint32 pairing, const RemoteManager& manager, const QStringList& profileTexts)
{
    // Inbound connections are ignored while disabled, or when this copy reached itself.
    if (!m_enabled || manager.identifier == m_identifier)
        return;
    const bool known = pairingOf(manager.identifier) != 0;
    // Inbound pairings arrive ready; a duplicate of a known manager is kept unlisted and produces
    // no new list.
    m_pairings.insert(pairing, {manager, profileTexts, true, !known});
    if (!known)
        emit endProfilesDiscovery(RemoteProfiles());
}

void TetheringManager::onTransferProgress(quint32 transfer, qint64 done, qint64 total)
{
    // An unknown transfer number gives a null pointer, and its progress is dropped.
    if (const QPointer<TetheringAppProfile> profile = m_transfers.value(transfer))
        emit profile->sendProgress(transfer, done, total);
}

void TetheringManager::onIncomingRefused(const QString& description, const QString& reason)
{
    for (TetheringAppProfile* profile : std::as_const(m_profiles)) {
        if (profile->enabled())
            emit profile->resourceRefused(description, reason);
    }
}

void TetheringManager::onResourceArrived(quint32 reception, const QString& profileText, const QString& senderIdentifier,
                                         const QString& senderText, const QString& description, const QString& path,
                                         qint64 size)
{
    ReceivedResource resource{
        description, senderIdentifier, senderText, size, m_closing ? nullptr : ReceivedResource::openReceivedFile(path),
        nullptr};
    if (!resource.stream) {
        // Removed here as well, which covers the closing case, where no ReceivedFile was ever made
        // for it.
        QFile::remove(path);
        if (!m_closing)
            settleReception(reception, false, tr("cannot store the resource"));
        return;
    }
    for (TetheringAppProfile* profile : std::as_const(m_profiles)) {
        // The first enabled profile whose text matches takes the resource; later ones with the
        // same text never see it.
        if (!profile->enabled() || profile->text() != profileText)
            continue;
        if (!profile->confirmsReceptions()) {
            // Settled as saved before the signal, whatever the listener then does with the
            // resource.
            settleReception(reception, true, {});
            emit profile->resourceReceived(resource);
            return;
        }
        // Settled from the manager's thread whichever thread the receiver
        // finishes on; a manager that is gone has no connection to tell.
        resource.outcome = std::make_shared<ReceptionOutcome>(
            [manager = QPointer<TetheringManager>(this), reception](bool saved, const QString& reason) {
                if (manager)
                    QMetaObject::invokeMethod(manager, [manager, reception, saved, reason] {
                        if (manager)
                            manager->settleReception(reception, saved, reason);
                    });
            });
        // Listeners that keep a copy keep the stream and the shared outcome alive with it.
        emit profile->resourceReceived(resource);
        return;
    }
    // No enabled profile carries the addressed text, so the sender is refused; the file goes when
    // resource leaves scope.
    settleReception(reception, false, tr("no such profile"));
}

void TetheringManager::settleReception(quint32 reception, bool saved, const QString& reason)
{
    // After a disable or during destruction the engine is stopped, so late outcomes, such as a
    // save after sharing was turned off, are dropped.
    if (!m_enabled || m_closing)
        return;
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, reception, saved, reason] { engine->settle(reception, saved, reason); });
}

void TetheringManager::onTransferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal)
{
    // take removes the entry, so a second finish for the same number finds nothing and emits no
    // signal.
    const QPointer<TetheringAppProfile> profile = m_transfers.take(transfer);
    if (!profile)
        return;
    if (ok)
        emit profile->streamSent(transfer);
    else
        emit profile->sendFailed(transfer, message, refusal);
}

} // namespace lan
