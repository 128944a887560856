#pragma once

#include "DiscoveryDatagram.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

namespace lan {

// Answers discovery questions on the announce port for a listening manager.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryResponder(DiscoveryDatagram::Answer self, QObject* parent = nullptr);

    // Empty on success, else the reason.
    QString bind(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_socket.localPort(); }

private:
    void onReadyRead();

    DiscoveryDatagram::Answer m_self;
    QUdpSocket m_socket;
};

} // namespace lan
