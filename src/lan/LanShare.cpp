/*
 * Wraps a TetheringManager and one app profile for sharing with managers of the same family. find
 * unpairs everything and discovers again. onManagersFound pairs each manager whose text is
 * FamilyManagerText and counts it as pending; each end of profile discovery or pairing failure
 * lowers that count, and searchEnded reports the family count at zero. refreshPeers rebuilds two
 * parallel lists, texts in m_peers and profiles in m_peerProfiles, from remote profiles starting
 * with profilePrefix; send then connects to the selected peer on demand.
 */
#include "LanShare.h"

#include "RemoteManager.h"
#include "ResourceDescription.h"
#include "TetheringAppProfile.h"
#include "TetheringManager.h"

#include <QIODevice>

namespace lan {

LanShare::LanShare(QObject* parent)
    : QObject(parent)
{
}

LanShare::~LanShare() = default;

bool LanShare::enable(const Setup& setup)
{
    m_setup = setup;
    m_manager = std::make_unique<TetheringManager>();
    m_manager->setSettings(setup.settings);
    m_profile = new TetheringAppProfile(m_manager.get());
    m_profile->setText(setup.profileText);
    m_profile->setEnabled(true);
    m_profile->setConfirmsReceptions(true);

    connect(m_manager.get(), &TetheringManager::endManagersDiscovery, this, &LanShare::onManagersFound);
    connect(m_manager.get(), &TetheringManager::endProfilesDiscovery, this, [this] {
        // The guard keeps the pending count from dropping below zero when profile discovery ends
        // with nothing counted.
        if (m_pairingsPending > 0)
            --m_pairingsPending;
        refreshPeers();
        if (m_searching && m_pairingsPending == 0) {
            m_searching = false;
            emit searchEnded(m_familyFound);
        }
    });
    connect(m_manager.get(), &TetheringManager::remoteManagerShutdown, this, &LanShare::refreshPeers);
    connect(m_manager.get(), &TetheringManager::pairingFailed, this,
            [this](const RemoteManager& manager, const QString& reason) {
                if (m_pairingsPending > 0)
                    --m_pairingsPending;
                emit pairingProblem(reason.isEmpty() ? tr("Pairing with %1 failed").arg(manager.address.toString())
                                                     : reason);
                if (m_searching && m_pairingsPending == 0) {
                    m_searching = false;
                    emit searchEnded(m_familyFound);
                }
            });
    connect(m_manager.get(), &TetheringManager::pairingRefused, this,
            [this](const QString&, const QString& reason) { emit pairingProblem(reason); });
    connect(m_profile, &TetheringAppProfile::resourceReceived, this, &LanShare::resourceReceived);
    connect(m_profile, &TetheringAppProfile::resourceRefused, this, &LanShare::resourceRefused);
    connect(m_profile, &TetheringAppProfile::sendProgress, this, [this](quint32 transfer, qint64 done, qint64 total) {
        // Reports percent of bytes sent; a total of 0 gives 100. Example: 512 of 2048 bytes gives
        // 25.
        emit transferProgress(transfer, total > 0 ? int(done * 100 / total) : 100);
    });
    connect(m_profile, &TetheringAppProfile::streamSent, this,
            [this](quint32 transfer) { emit transferFinished(transfer, true, QString(), QString()); });
    connect(m_profile, &TetheringAppProfile::sendFailed, this,
            [this](quint32 transfer, const QString& message, const QString& refusal) {
                emit transferFinished(transfer, false, message, refusal);
            });

    if (m_manager->setEnabled(true))
        return true;
    // Retrying with port 0 helps only when a fixed port was requested; if the first try already
    // used port 0, nothing else is left to try.
    if (setup.settings.listenPort != 0) {
        // Another copy on this machine holds the usual port; peers learn
        // the listener's port from discovery, so any free one serves.
        LanSettings anyPort = setup.settings;
        anyPort.listenPort = 0;
        m_manager->setSettings(anyPort);
        if (m_manager->setEnabled(true))
            return true;
    }
    // The error reported is that of the last attempt.
    m_error = m_manager->errorString();
    return false;
}

bool LanShare::enabled() const
{
    return m_manager && m_manager->enabled();
}

void LanShare::setSendEnabled(bool enabled)
{
    if (m_sendEnabled == enabled)
        return;
    m_sendEnabled = enabled;
    emit sendEnabledChanged(enabled);
}

void LanShare::find()
{
    m_peers.clear();
    m_peerProfiles.clear();
    m_selected = -1;
    emit peersChanged();
    setSendEnabled(false);
    // When not enabled, the lists are still emptied and searchEnded(0) follows at once, so the
    // caller waiting for it is answered.
    if (!enabled()) {
        emit searchEnded(0);
        return;
    }
    // Every existing pairing is dropped, so pairings are rebuilt from the fresh answers.
    const QList<RemoteManager> paired = m_manager->PairedManagers();
    for (auto it = paired.crbegin(); it != paired.crend(); ++it)
        m_manager->UnPairManager(*it);
    m_searching = true;
    m_pairingsPending = 0;
    m_familyFound = 0;
    m_manager->DiscoverManagers();
}

void LanShare::onManagersFound(const QList<RemoteManager>& managers)
{
    for (const RemoteManager& manager : managers) {
        // Managers of other families are not paired, although any answer at all enables sending
        // below.
        if (manager.text == FamilyManagerText) {
            ++m_familyFound;
            ++m_pairingsPending;
            m_manager->PairManager(manager);
        }
    }
    if (!managers.isEmpty())
        setSendEnabled(true);
    // When no family manager answered, nothing is pending and the search ends here with 0.
    if (m_searching && m_pairingsPending == 0) {
        m_searching = false;
        emit searchEnded(m_familyFound);
    }
}

void LanShare::refreshPeers()
{
    // The selected text is remembered, so the same peer stays selected if it is still listed.
    const QString current = m_selected >= 0 ? m_peers.value(m_selected) : QString();
    m_peers.clear();
    m_peerProfiles.clear();
    setSendEnabled(false);
    for (const RemoteProfile& profile : m_manager->RemoteProfiles()) {
        if (profile.text.startsWith(m_setup.profilePrefix)) {
            m_peers.append(profile.text);
            m_peerProfiles.append(profile);
        }
    }
    if (m_peers.isEmpty()) {
        m_selected = -1;
        emit peersChanged();
        return;
    }
    // The first entry, unless the one chosen before is still there.
    m_selected = std::max<int>(0, int(m_peers.indexOf(current)));
    for (const RemoteProfile& profile : std::as_const(m_peerProfiles))
        m_connected = m_profile->Connect(profile);
    emit peersChanged();
    setSendEnabled(true);
}

void LanShare::selectPeer(int index)
{
    // -1 is accepted and clears the selection; choosing the current peer again keeps its
    // connection state.
    if (index < -1 || index >= m_peers.size() || index == m_selected)
        return;
    m_selected = index;
    m_connected = false; // connect-on-demand asks again for this peer
    emit peersChanged();
}

bool LanShare::connectOnDemand()
{
    if (m_selected < 0)
        return false;
    // The result is cached, so a failed attempt is retried on the next call while a success is
    // reused.
    if (!m_connected)
        m_connected = m_profile->Connect(m_peerProfiles.at(m_selected));
    return m_connected;
}

QString LanShare::senderName() const
{
    return ResourceDescription::senderName(m_setup.userName, m_setup.profileText);
}

QString LanShare::peerName(const QString& profileText)
{
    // Keeps the text after the first colon, so "desk:laptop" becomes "laptop"; a text without a
    // colon is returned whole.
    const qsizetype colon = profileText.indexOf(u':');
    return colon >= 0 ? profileText.mid(colon + 1) : profileText;
}

// Returns the new transfer number, or 0 with m_error set when nothing was started.
quint32 LanShare::send(const QString& description, std::unique_ptr<QIODevice> stream, const QString& label)
{
    m_error.clear();
    if (m_peers.isEmpty()) {
        m_error = tr("You must Connect to another User on the same Network with Computer or Mobile Device.");
        return 0;
    }
    // With peers listed but none chosen, the first one is selected for this send.
    if (m_selected < 0) {
        m_selected = 0;
        emit peersChanged();
    }
    if (!connectOnDemand()) {
        m_error = tr("%1 cannot be reached; press Find to look again").arg(peerName(m_peers.at(m_selected)));
        return 0;
    }
    const quint32 transfer = m_profile->SendStream(m_peerProfiles.at(m_selected), description, std::move(stream));
    if (transfer == 0) {
        m_error = m_profile->errorString();
        // The connection is marked lost, so the next send connects again.
        m_connected = false;
        return 0;
    }
    emit transferStarted(transfer, label, peerName(m_peers.at(m_selected)));
    return transfer;
}

void LanShare::cancel(quint32 transfer)
{
    // Before enable, no profile exists, so there is nothing to cancel.
    if (m_profile)
        m_profile->CancelStream(transfer);
}

} // namespace lan
