#pragma once

#include "LanSettings.h"
#include "RemoteManager.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

namespace lan {

// One search for managers: asks every announce target, gathers the answers
// until the time-out, then reports each manager once (not this one).
class DiscoveryRun : public QObject {
    Q_OBJECT
public:
    DiscoveryRun(QString ownIdentifier, QObject* parent = nullptr);

    void start(const QList<AnnounceTarget>& targets, int timeoutMs);

    // The broadcast address of every IPv4 adapter that has one, on port.
    static QList<AnnounceTarget> broadcastTargets(quint16 port);

signals:
    void finished(const QList<lan::RemoteManager>& managers);

private:
    void onReadyRead();

    QString m_ownIdentifier;
    QUdpSocket m_socket;
    QTimer m_timer;
    QList<RemoteManager> m_found;
};

} // namespace lan
