/*
 * Binds a UDP socket and answers each discovery question it receives. The reply is the fixed
 * answer built from m_self and goes back to the sender's address and port. Datagrams that are not
 * questions are read and dropped.
 */
#include "DiscoveryResponder.h"

namespace lan {

DiscoveryResponder::DiscoveryResponder(DiscoveryDatagram::Answer self, QObject* parent)
    : QObject(parent),
      m_self(std::move(self))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::onReadyRead);
}

QString DiscoveryResponder::bind(const QHostAddress& address, quint16 port)
{
    // Shared so that several copies on one machine can all hear broadcasts.
    if (!m_socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return m_socket.errorString();
    // An empty string means the bind succeeded; otherwise the socket's error text is returned.
    return {};
}

void DiscoveryResponder::onReadyRead()
{
    // Built once per readyRead and reused for every question in the batch.
    const QByteArray answer = DiscoveryDatagram::answer(m_self);
    while (m_socket.hasPendingDatagrams()) {
        QHostAddress sender;
        quint16 senderPort = 0;
        // Each read uses a buffer of MaxBytes; with QUdpSocket, any part of a longer datagram
        // beyond that is discarded.
        QByteArray datagram(DiscoveryDatagram::MaxBytes, Qt::Uninitialized);
        const qint64 got = m_socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        // An empty or failed read is skipped, and the loop goes on to the next pending datagram.
        if (got <= 0)
            continue;
        datagram.truncate(got);
        if (DiscoveryDatagram::isQuestion(datagram))
            m_socket.writeDatagram(answer, sender, senderPort);
    }
}

} // namespace lan
