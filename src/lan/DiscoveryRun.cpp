/*
 * Runs one UDP discovery round. start sends the same question datagram to each target from a fresh
 * IPv4 socket and arms a single-shot timer. onReadyRead keeps the distinct answers while that
 * timer runs, and the timeout emits finished with what was collected.
 */
#include "DiscoveryRun.h"

#include "DiscoveryDatagram.h"

#include <QNetworkInterface>

namespace lan {

DiscoveryRun::DiscoveryRun(QString ownIdentifier, QObject* parent)
    : QObject(parent),
      m_ownIdentifier(std::move(ownIdentifier))
{
    m_timer.setSingleShot(true);
    connect(&m_socket, &QUdpSocket::readyRead, this, &DiscoveryRun::onReadyRead);
    connect(&m_timer, &QTimer::timeout, this, [this] { emit finished(m_found); });
}

void DiscoveryRun::start(const QList<AnnounceTarget>& targets, int timeoutMs)
{
    // Port 0 lets the system pick a free source port, so a search occupies no well-known port.
    m_socket.bind(QHostAddress::AnyIPv4, 0);
    const QByteArray question = DiscoveryDatagram::question();
    for (const AnnounceTarget& target : targets)
        m_socket.writeDatagram(question, target.address, target.port);
    m_timer.start(timeoutMs);
}

QList<AnnounceTarget> DiscoveryRun::broadcastTargets(quint16 port)
{
    QList<AnnounceTarget> targets;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        const auto flags = adapter.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.broadcast().isNull())
                targets.append({entry.broadcast(), port});
        }
    }
    // When no adapter offers an IPv4 broadcast address, the limited broadcast address is used so
    // that at least one question goes out.
    if (targets.isEmpty())
        targets.append({QHostAddress::Broadcast, port});
    return targets;
}

void DiscoveryRun::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        QHostAddress sender;
        QByteArray datagram(DiscoveryDatagram::MaxBytes, Qt::Uninitialized);
        const qint64 got = m_socket.readDatagram(datagram.data(), datagram.size(), &sender);
        // Datagrams that arrive after the timeout are still read, so the queue drains, but they
        // are dropped; failed or empty reads are skipped.
        if (got <= 0 || !m_timer.isActive())
            continue;
        datagram.truncate(got);
        const auto answer = DiscoveryDatagram::parseAnswer(datagram);
        if (!answer || answer->identifier == m_ownIdentifier)
            continue;
        // A manager reachable on several adapters can answer more than once; only its first answer
        // is kept, matched by identifier.
        const bool known = std::any_of(m_found.cbegin(), m_found.cend(),
                                       [&](const RemoteManager& m) { return m.identifier == answer->identifier; });
        if (!known)
            m_found.append(
                {answer->identifier, answer->managerText, QHostAddress(sender.toIPv4Address()), answer->listenPort});
    }
}

} // namespace lan
