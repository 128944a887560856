#pragma once

#include "OpenRequest.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One window per start folder: the first start listens on a local socket
// named after its start folder and user; a later start in the same folder
// hands its files over and ends. Only the user who started the window can
// reach its socket.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Handoff {
        Delivered,  // the running window took the request
        NoInstance, // nothing listens under the name
        Refused,    // something listens but did not take the request (or did not answer)
    };
    enum class Claim {
        Delivered, // another instance has the request: this start ends
        Listening, // this start is the instance now
        Refused,   // an instance listens but did not take the request
        Failed,    // neither: the window runs without the channel
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's name for this start folder (symbolic links resolved) and
    // user: a hash, so that neither shows in the name.
    static QString serverName(const QString& startFolder, const QString& user);
    // Who runs this process, as the system counts users.
    static QString currentUser();

    // Sends the request to whatever listens under name.
    static Handoff send(const QString& name, const OpenRequest& request, int timeoutMs = DefaultTimeoutMs);

    // Hands the request to the instance listening under name, or becomes
    // that instance. A socket left by an instance that ended without closing
    // it is taken over.
    Claim claim(const QString& name, const OpenRequest& request);
    bool listen(const QString& name);
    bool isListening() const;
    QString fullServerName() const;

    // How long a connection may take to deliver its message.
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    // Connections that were closed without a request.
    int refusedCount() const { return m_refused; }
    // Connections still delivering (or being closed).
    int openConnections() const { return m_connections; }

    static constexpr int DefaultTimeoutMs = 5000;
    static constexpr int MaxConnections = 8;

signals:
    void requestReceived(const OpenRequest& request);

private:
    struct Connection;

    void acceptConnections();
    void readFrom(Connection& connection);
    void refuse(Connection& connection);

    QLocalServer* m_server;
    int m_readTimeoutMs = DefaultTimeoutMs;
    int m_connections = 0;
    int m_refused = 0;
};
