/*
 * Runs the single-instance handoff over a local socket. A later start calls claim, which first
 * tries send to deliver its request and listens itself only when nothing answers. send opens one
 * connection per encoded message and waits, within one shared deadline, for a one-byte answer to
 * each. On the listening side, acceptConnections caps the live connections and gives each one a
 * shared Connection record. readFrom fills that record up to the announced length before decoding,
 * and both refuse and a successful read set answered, so a sender gets at most one byte back.
 * m_connections and m_refused count the open and the rejected connections.
 */
#include "InstanceChannel.h"

#include "InstanceMessage.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// Where the socket lives: the user's own runtime folder where the session
// has one, otherwise wherever Qt puts local sockets.
QString address(const QString& name)
{
#if defined(Q_OS_UNIX)
    // Only a runtime folder that exists is used. An unset or stale variable falls back to the bare
    // name, which QLocalServer then places itself.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
#endif
    return name;
}

// True when no server took the connection at all: either there is no socket, or a leftover one
// nobody accepts on. send uses this to tell an absent instance from one that answered badly.
bool nothingListens(QLocalSocket::LocalSocketError error)
{
    return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent),
      m_server(new QLocalServer(this))
{
    // UserAccessOption limits access to the socket to the user running this process.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The pending queue is capped at the same number that acceptConnections allows to be open at
    // once.
    m_server->setMaxPendingConnections(MaxConnections);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::serverName(const QString& startFolder, const QString& user)
{
    const QFileInfo folder(startFolder);
    const QString canonical = folder.canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, so the cleaned absolute path is
    // used instead. Either way, different spellings of one existing folder give one name.
    const QString path = canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(path.toUtf8());
    // The NUL separator keeps path and user apart. Without it, path "/a" with user "b1" and path
    // "/ab" with user "1" would feed identical bytes to the hash.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(user.toUtf8());
    // The 32 hex characters are the first 16 bytes of the digest, so every name is 41 characters:
    // "cryvault-" plus the hex.
    return QStringLiteral("cryvault-") + QString::fromLatin1(hash.result().toHex().left(32));
}

QString InstanceChannel::currentUser()
{
#if defined(Q_OS_UNIX)
    // On Unix this is the numeric user id. Elsewhere it is the USERNAME environment variable,
    // which gives an empty string when unset.
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

InstanceChannel::Handoff InstanceChannel::send(const QString& name, const OpenRequest& request, int timeoutMs)
{
    // One deadline covers all messages: a request split into three parts shares the whole
    // timeoutMs across them, rather than getting timeoutMs each.
    const QDeadlineTimer deadline(timeoutMs);
    bool first = true;
    // encode always yields at least one message, even for an empty path list, so the loop connects
    // at least once.
    for (const QByteArray& message : InstanceMessage::encode(request)) {
        QLocalSocket socket;
        socket.connectToServer(address(name));
        if (!socket.waitForConnected(int(deadline.remainingTime())))
            return first && nothingListens(socket.error()) ? Handoff::NoInstance : Handoff::Refused;
        // Only a connect failure on the first message can mean there is no instance. Once a part
        // has been accepted, a later failure reports Refused, so the caller does not become the
        // instance with half its request delivered elsewhere.
        first = false;
        socket.write(message);
        // Each wait takes only the time left, so a slow write shortens the time left to read the
        // answer.
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
                return Handoff::Refused;
        while (socket.bytesAvailable() < 1)
            if (!socket.waitForReadyRead(int(deadline.remainingTime())))
                return Handoff::Refused;
        char answer = 0;
        // Any byte other than Accepted, Refused included, counts as a refusal, as does a closed
        // socket.
        if (!socket.getChar(&answer) || answer != InstanceMessage::Accepted)
            return Handoff::Refused;
    }
    return Handoff::Delivered;
}

InstanceChannel::Claim InstanceChannel::claim(const QString& name, const OpenRequest& request)
{
    switch (send(name, request)) {
    case Handoff::Delivered: return Claim::Delivered;
    case Handoff::Refused: return Claim::Refused;
    case Handoff::NoInstance: break;
    }
    // listen fails when the name is already taken, either by an instance that began after the
    // first send or by a socket left behind.
    if (listen(name))
        return Claim::Listening;
    // Another start may have begun listening since; otherwise the socket was
    // left behind by an instance that ended without closing it.
    switch (send(name, request)) {
    case Handoff::Delivered: return Claim::Delivered;
    case Handoff::Refused: return Claim::Refused;
    case Handoff::NoInstance: break;
    }
    // The name is removed only after a second send has found nothing listening. Removing it before
    // that check could cut off an instance that started in between.
    QLocalServer::removeServer(address(name));
    // A second listen failure is final: the caller gets Failed.
    return listen(name) ? Claim::Listening : Claim::Failed;
}

bool InstanceChannel::listen(const QString& name)
{
    return m_server->listen(address(name));
}

bool InstanceChannel::isListening() const
{
    return m_server->isListening();
}

QString InstanceChannel::fullServerName() const
{
    return m_server->fullServerName();
}

// One sender's connection while its message arrives.
struct InstanceChannel::Connection {
    QLocalSocket* socket;
    QByteArray buffer;
    // Set once the sender has had its one-byte answer, or was refused without one; later reads and
    // the timeout then do nothing.
    bool answered = false;
};

void InstanceChannel::acceptConnections()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Every socket, accepted or not, deletes itself once the peer disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Over the cap, the socket is aborted at once without an answer byte and counted as
        // refused.
        if (m_connections >= MaxConnections) {
            ++m_refused;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        // The readyRead lambda and the timeout lambda both hold the record. The shared pointer
        // keeps it alive until both are gone along with the socket they are tied to.
        auto connection = std::make_shared<Connection>(Connection{socket, {}, false});
        // The place is freed only when the socket object is destroyed, which follows its
        // disconnect, not when its answer is sent.
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] { readFrom(*connection); });
        // A sender that stalls gives up its place.
        QTimer::singleShot(m_readTimeoutMs, socket, [this, connection] { refuse(*connection); });
        // Bytes may have arrived before readyRead was connected, so the connection is read once
        // right away.
        readFrom(*connection);
    }
}

void InstanceChannel::readFrom(Connection& connection)
{
    if (connection.answered)
        return;
    // Never more than the message announced: the buffer is bounded by it.
    QLocalSocket* socket = connection.socket;
    QByteArray& buffer = connection.buffer;
    if (buffer.size() < InstanceMessage::LengthBytes)
        buffer += socket->read(InstanceMessage::LengthBytes - buffer.size());
    if (buffer.size() < InstanceMessage::LengthBytes)
        return;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // A zero length is refused because a body needs at least its header. A length over
    // MaxMessageBytes is refused before any body byte is read.
    if (length == 0 || length > InstanceMessage::MaxMessageBytes) {
        refuse(connection);
        return;
    }
    // For example, length 20 gives a total of 24. With 10 bytes buffered, at most 14 more are
    // read, and anything short of that waits for the next readyRead.
    const qsizetype total = InstanceMessage::LengthBytes + qsizetype(length);
    buffer += socket->read(total - buffer.size());
    if (buffer.size() < total)
        return;
    const std::optional<OpenRequest> request = InstanceMessage::decode(buffer.mid(InstanceMessage::LengthBytes));
    buffer.clear();
    if (!request) {
        refuse(connection);
        return;
    }
    // answered is set before the signal, so a timeout that fires later cannot refuse a connection
    // that was accepted.
    connection.answered = true;
    socket->putChar(InstanceMessage::Accepted);
    socket->flush();
    socket->disconnectFromServer();
    // The request is emitted only after the Accepted byte has been queued and flushed and the
    // disconnect begun.
    emit requestReceived(*request);
}

void InstanceChannel::refuse(Connection& connection)
{
    if (connection.answered)
        return;
    connection.answered = true;
    ++m_refused;
    // A sender that has already left is counted, but gets no answer byte.
    if (connection.socket->state() != QLocalSocket::ConnectedState)
        return;
    connection.socket->putChar(InstanceMessage::Refused);
    connection.socket->flush();
    connection.socket->disconnectFromServer();
}
