#pragma once

#include "LanSettings.h"
#include "ReceivedResource.h"
#include "RemoteManager.h"
#include "RemoteProfile.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <memory>

class QIODevice;

namespace lan {

class TetheringAppProfile;
class TetheringManager;

// What the Share tab asks of the facility: "Find", the peer list with its
// filter, when the Send buttons may be used, connect-on-demand and the
// transfers with their progress. Plain rules on the manager and the profile,
// so they are tested without a window; everything is reported on the
// thread that created it.
class LanShare : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString profileText;   // the name shown to peers: prefix + ":" + user suffix
        QString profilePrefix; // only peers whose text begins with it are listed
        QString userName;      // the sender name when not blank
        LanSettings settings;
    };

    explicit LanShare(QObject* parent = nullptr);
    ~LanShare() override;

    // Starts the manager and the profile; false and errorString() when the
    // network cannot be used (the ports are taken...).
    bool enable(const Setup& setup);
    bool enabled() const;
    QString errorString() const { return m_error; }
    QString profileText() const { return m_setup.profileText; }
    TetheringManager* manager() const { return m_manager.get(); }

    // ShrFindBtnClick: empties the list, unpairs every paired manager (last
    // first) and asks the network; the family's managers are paired with.
    void find();
    // CMBUSERS: the peers' profile texts, and the selected one (-1: none).
    const QStringList& peers() const { return m_peers; }
    int selectedPeer() const { return m_selected; }
    void selectPeer(int index);
    bool sendEnabled() const { return m_sendEnabled; }
    bool connected() const { return m_connected; } // WKCONNECTED

    // The sender name of the descriptions (ResourceDescription::senderName).
    QString senderName() const;

    // Sends one stream to the selected peer (the first when none is
    // selected), connecting first when needed. label names the transfer
    // for its progress ("report.pdf.enc"). Returns the transfer's number; 0
    // when it cannot start (errorString()).
    quint32 send(const QString& description, std::unique_ptr<QIODevice> stream, const QString& label);
    // Stops a transfer send() started; transferFinished follows.
    void cancel(quint32 transfer);
    // The peer's name as people read it: what follows the ":" of its text.
    static QString peerName(const QString& profileText);

signals:
    void peersChanged();
    void sendEnabledChanged(bool enabled);
    // A search ended; found counts the family's managers that answered.
    void searchEnded(int found);
    // Pairing went wrong on either side, in words for the status line.
    void pairingProblem(const QString& message);
    void transferStarted(quint32 transfer, const QString& label, const QString& peer);
    void transferProgress(quint32 transfer, int percent);
    // refusal: the peer's reason when it refused the resource or could not
    // save it (text from the network), empty for other failures.
    void transferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal);
    // The receiver settles each resource (ReceivedResource::saved or
    // refused); its sender waits for that.
    void resourceReceived(const lan::ReceivedResource& resource);
    void resourceRefused(const QString& description, const QString& reason);

private:
    void setSendEnabled(bool enabled);
    void onManagersFound(const QList<RemoteManager>& managers);
    void refreshPeers();
    bool connectOnDemand();

    std::unique_ptr<TetheringManager> m_manager;
    TetheringAppProfile* m_profile = nullptr;
    Setup m_setup;
    QString m_error;
    QStringList m_peers;
    QList<RemoteProfile> m_peerProfiles;
    int m_selected = -1;
    bool m_sendEnabled = false;
    bool m_connected = false;
    int m_pairingsPending = 0;
    int m_familyFound = 0;
    bool m_searching = false;
};

} // namespace lan
