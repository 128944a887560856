#pragma once

#include <QTcpServer>

namespace lan {

// Hands every incoming connection's descriptor to the manager unopened, so
// that the manager can refuse it or start TLS on it itself.
class ConnectionListener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

signals:
    void connectionArrived(qintptr socketDescriptor);

protected:
    void incomingConnection(qintptr socketDescriptor) override { emit connectionArrived(socketDescriptor); }
};

} // namespace lan
