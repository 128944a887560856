#pragma once

#include "LanSettings.h"
#include "ReceivedResource.h"
#include "RemoteManager.h"
#include "RemoteProfile.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <memory>

class QIODevice;

namespace lan {

class LanEngine;
class TetheringAppProfile;

// Finds other managers on the local network, pairs with them and keeps the
// list of their app profiles. Pairing and every later connection run over
// TLS with a key derived from the pairing password (a setting), so a peer
// without it can neither pair, read nor inject anything. The network work
// runs on a thread of its own; every signal arrives on the thread that
// created the manager (the window's).
class TetheringManager : public QObject {
    Q_OBJECT
public:
    explicit TetheringManager(QObject* parent = nullptr);
    ~TetheringManager() override;

    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    // Takes effect at the next enable.
    const LanSettings& settings() const { return m_settings; }
    void setSettings(const LanSettings& settings) { m_settings = settings; }

    bool enabled() const { return m_enabled; }
    // Starts or stops the listener and the discovery responder; false (and
    // errorString()) when a port cannot be opened. Disabling says goodbye to
    // every peer.
    bool setEnabled(bool enabled);
    QString errorString() const { return m_error; }
    QString identifier() const { return m_identifier; }
    // The ports in use while enabled (the settings may ask for any free one).
    quint16 listenPort() const { return m_listenPort; }
    quint16 announcePort() const { return m_announcePort; }

    // Asks the announce targets for managers; endManagersDiscovery reports
    // all that answered within the time-out (default: the settings').
    void DiscoverManagers(int timeoutMs = -1);
    // Pairs over TLS with the password requestManagerPassword answers;
    // success adds the manager to PairedManagers and ends with
    // endProfilesDiscovery, failure with pairingFailed. The other manager
    // learns of the pairing too: this manager joins its PairedManagers, and
    // either side may send to the other from then on.
    void PairManager(const RemoteManager& manager);
    void UnPairManager(const RemoteManager& manager);
    QList<RemoteManager> PairedManagers() const;
    // The profiles of all paired managers, in pairing order.
    QList<RemoteProfile> RemoteProfiles() const;
    bool isReachable(const RemoteProfile& profile) const;

signals:
    void endManagersDiscovery(const QList<lan::RemoteManager>& managers);
    void endProfilesDiscovery(const QList<lan::RemoteProfile>& profiles);
    void remoteManagerShutdown(const QString& managerIdentifier);
    // Asked before each pairing; the password starts as the settings' one.
    void requestManagerPassword(const QString& remoteIdentifier, QString& password);
    void pairingFailed(const lan::RemoteManager& manager, const QString& reason);
    // Another manager tried to pair with this one under a different pairing
    // password; peer is its address.
    void pairingRefused(const QString& peer, const QString& reason);

private:
    friend class TetheringAppProfile;

    struct Pairing {
        RemoteManager manager;
        QStringList profileTexts;
        bool ready = false;
        // When two managers paired with each other at once, both
        // connections stay up (closing one would race the other side doing
        // the same) but only one is listed and used for sending.
        bool listed = false;
    };

    void addProfile(TetheringAppProfile* profile);
    void removeProfile(TetheringAppProfile* profile);
    void profilesChanged();
    QStringList localProfileTexts() const;
    // 0 when the profile is not reachable or the stream not usable.
    quint32 sendStream(TetheringAppProfile* sender, const RemoteProfile& target, const QString& description,
                       std::unique_ptr<QIODevice> stream, QString& error);
    void cancelStream(quint32 transfer);

    void onPairSucceeded(quint32 pairing, const RemoteManager& manager, const QStringList& profileTexts);
    void onPairFailed(quint32 pairing, const QString& reason);
    void onPairClosed(quint32 pairing, const QString& reason);
    void onInboundPaired(quint32 pairing, const RemoteManager& manager, const QStringList& profileTexts);
    void onTransferProgress(quint32 transfer, qint64 done, qint64 total);
    void onIncomingRefused(const QString& description, const QString& reason);
    void onResourceArrived(quint32 reception, const QString& profileText, const QString& senderIdentifier,
                           const QString& senderText, const QString& description, const QString& path, qint64 size);
    void settleReception(quint32 reception, bool saved, const QString& reason);
    void onTransferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal);
    quint32 pairingOf(const QString& managerIdentifier) const;
    void stopEngine();

    QString m_text = FamilyManagerText;
    LanSettings m_settings;
    bool m_enabled = false;
    bool m_closing = false; // the manager is being destroyed
    QString m_error;
    QString m_identifier;
    quint16 m_listenPort = 0;
    quint16 m_announcePort = 0;

    QThread m_thread;
    LanEngine* m_engine = nullptr;
    QMap<quint32, Pairing> m_pairings; // by pairing number, which grows: pairing order
    quint32 m_nextPairing = 1;
    quint32 m_nextTransfer = 1;
    QList<TetheringAppProfile*> m_profiles;
    QMap<quint32, QPointer<TetheringAppProfile>> m_transfers;
};

} // namespace lan
