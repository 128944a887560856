/*
 * Serves HTTP/1.1 on a loopback port the system picks. Each accepted connection buffers incoming
 * bytes until a whole request, head and Content-Length body, has arrived. It then records the
 * request, asks the handler given at construction for a response, writes it with Connection: close
 * and disconnects. Each connection therefore answers one request, and the recorded requests pile
 * up in arrival order for tests to inspect.
 */
#include "support/FakeHttpServer.h"

#include <QTcpSocket>

namespace {

// The parsed request once the whole of it (head and body) has arrived.
std::optional<FakeHttpServer::Request> parseRequest(const QByteArray& data)
{
    // With no blank line yet, the head is incomplete and the caller waits for more bytes.
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting on '\n' leaves a trailing '\r' on each line, which trimmed() removes.
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;
    FakeHttpServer::Request request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length means an empty body; with the head ending at 100 and length 20, at
    // least 124 bytes are needed.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (data.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = data.mid(headEnd + 4, length);
    return request;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    // Other codes get a generic reason phrase; clients go by the number.
    default: return "Status";
    }
}

} // namespace

FakeHttpServer::FakeHttpServer(Handler handler)
    : m_handler(std::move(handler))
{
    // Port 0 lets the system pick a free port, which baseUrl reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QByteArray FakeHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(port());
}

void FakeHttpServer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    // Each connection gets its own buffer, kept alive by the lambda that shares it.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const auto request = parseRequest(*buffer);
        if (!request)
            return;
        buffer->clear();
        m_requests.append(*request);
        const Response response = m_handler(*request);
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status)
                      + "\r\n"
                        "Content-Type: "
                      + response.contentType
                      + "\r\n"
                        "Content-Length: "
                      + QByteArray::number(response.body.size())
                      + "\r\n"
                        "Connection: close\r\n\r\n"
                      + response.body);
        // disconnectFromHost waits for pending bytes to be written before closing, and the
        // disconnected signal then deletes the socket.
        socket->disconnectFromHost();
    });
}
