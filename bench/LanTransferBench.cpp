// One large transfer on loopback through the LAN facility (TLS-PSK,
// 1 MiB blocks, received into a temporary file) against a plain TCP copy of
// the same file into a file, in the same run; prints both rates, their
// ratio and the peak resident memory after each.
//
//   lan_transfer_bench [MiB]   (default 1024)
#include "lan/TetheringAppProfile.h"
#include "lan/TetheringManager.h"
#include "lan/WireFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The LAN facility's block size, reused for the generated file, the plain copy's reads and its
// socket buffer limits, so both paths move data in the same units; main multiplies the
// command-line count by it to get the byte size.
constexpr qint64 Block = lan::BlockBytes;

// Adds user and system time of the whole process, so every thread counts; main takes differences
// of it around each transfer, and the plain copy's CPU is what is left after subtracting the LAN
// share.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is a high-water mark for the process that is never lowered, so a reading after the
// second transfer is the peak of both runs, not of that transfer alone.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds one block of pattern once and writes it again and again, so generating the file costs one
// block of memory whatever its size; std::min clips the last write, e.g. a size of 2.5 blocks
// gives two full writes and one half write.
void writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(Block, Qt::Uninitialized);
    for (qint64 i = 0; i < block.size(); ++i)
        block[i] = char((i * 2654435761u) >> 13);
    for (qint64 left = size; left > 0; left -= Block)
        file.write(block.constData(), std::min(left, Block));
}

// Receives one connection's bytes into a file on its own thread.
class PlainReceiver : public QObject {
public:
    // expected is the byte count at which the receiver closes the file and ends the main event
    // loop, so it has to equal the size the sender sends.
    PlainReceiver(QString path, qint64 expected)
        : m_path(std::move(path)),
          m_expected(expected)
    {
    }
    // Runs on the receiver thread, because plainCopySeconds invokes it there, so the server and
    // the accepted socket belong to that thread; port 0 lets the system pick a free port, which is
    // returned to the caller.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server->nextPendingConnection();
            // Limiting Qt's read buffer to four blocks lets slow file writes hold back TCP instead
            // of buffering the whole transfer in memory.
            m_socket->setReadBufferSize(4 * Block);
            m_file.setFileName(m_path);
            m_file.open(QIODevice::WriteOnly);
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                // Drains everything available in reads of at most one block, so no bytes are left
                // waiting for a later readyRead.
                while (m_socket->bytesAvailable() > 0) {
                    const QByteArray block = m_socket->read(Block);
                    m_file.write(block);
                    m_received += block.size();
                }
                // The end is detected by count, not by disconnect; the exit is queued to qApp, so
                // it runs on the main thread, where QCoreApplication::exec is waiting.
                if (m_received == m_expected) {
                    m_file.close();
                    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); });
                }
            });
        });
        return m_server->serverPort();
    }

private:
    QString m_path;
    qint64 m_expected;
    qint64 m_received = 0;
    QTcpServer* m_server = nullptr;
    QTcpSocket* m_socket = nullptr;
    QFile m_file;
};

// Sends a file in blocks as the socket drains, on its own thread.
class PlainSender : public QObject {
public:
    explicit PlainSender(QString path)
        : m_file(std::move(path))
    {
    }
    // Runs on the sender thread; writing begins on connected and resumes on each bytesWritten, so
    // the file is read only as fast as the socket drains.
    void start(quint16 port)
    {
        m_file.open(QIODevice::ReadOnly);
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &PlainSender::pump);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &PlainSender::pump);
        m_socket->connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void pump()
    {
        // Keeps about four blocks queued. With 4 blocks pending nothing is read; once one block
        // has been written, 3 remain and one more block is read and queued.
        while (!m_file.atEnd() && m_socket->bytesToWrite() < 4 * Block)
            m_socket->write(m_file.read(Block));
    }
    QFile m_file;
    QTcpSocket* m_socket = nullptr;
};

// Starts the timer only after listen has returned, so the figure covers connecting and copying
// only; both objects are deleted on their own threads before those threads are stopped.
double plainCopySeconds(const QString& source, const QString& target, qint64 size)
{
    QThread receiverThread;
    QThread senderThread;
    auto* receiver = new PlainReceiver(target, size);
    auto* sender = new PlainSender(source);
    receiver->moveToThread(&receiverThread);
    sender->moveToThread(&senderThread);
    receiverThread.start();
    senderThread.start();
    quint16 port = 0;
    // BlockingQueuedConnection makes main wait until listen has run on the receiver thread, so
    // port holds the real port before the sender is started.
    QMetaObject::invokeMethod(
        receiver, [&] { port = receiver->listen(); }, Qt::BlockingQueuedConnection);
    QElapsedTimer timer;
    timer.start();
    // This call does not block; main then enters exec, which the receiver ends after the last
    // byte.
    QMetaObject::invokeMethod(sender, [&] { sender->start(port); });
    QCoreApplication::exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Each object, with its socket children, is deleted on its own thread while that thread still
    // runs, so this comes before quit and wait.
    QMetaObject::invokeMethod(
        sender, [sender] { delete sender; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        receiver, [receiver] { delete receiver; }, Qt::BlockingQueuedConnection);
    senderThread.quit();
    receiverThread.quit();
    senderThread.wait();
    receiverThread.wait();
    return seconds;
}

// Loopback addresses with port 0 let the system choose the ports, so two managers in one process
// do not collide; both ends get the same receive folder.
lan::LanSettings loopback(const QString& folder)
{
    lan::LanSettings settings;
    settings.listenAddress = QHostAddress::LocalHost;
    settings.listenPort = 0;
    settings.announceAddress = QHostAddress::LocalHost;
    settings.announcePort = 0;
    settings.receiveFolder = folder;
    return settings;
}

// Seconds from SendStream to the receiver's event; -1 on failure.
double lanTransferSeconds(const QString& source, const QString& folder, qint64 size)
{
    // Two managers in one process, each with one enabled profile, act as the two ends of the
    // transfer; if either manager fails to enable, the result is -1.
    lan::TetheringManager receiverManager;
    receiverManager.setSettings(loopback(folder));
    lan::TetheringAppProfile receiver(&receiverManager);
    receiver.setText("CryvaultApp1:bench-in");
    receiver.setEnabled(true);
    lan::TetheringManager senderManager;
    senderManager.setSettings(loopback(folder));
    lan::TetheringAppProfile sender(&senderManager);
    sender.setText("CryvaultApp1:bench-out");
    sender.setEnabled(true);
    if (!receiverManager.setEnabled(true) || !senderManager.setEnabled(true))
        return -1;

    // The same loop is used for pairing and then for the transfer, and this single shot fires
    // once, so both phases share one deadline of 600000 ms, after which the loop exits with 1.
    QEventLoop loop;
    QTimer::singleShot(600000, &loop, [&] { loop.exit(1); });
    QObject::connect(&senderManager, &lan::TetheringManager::endProfilesDiscovery, &loop, [&] { loop.exit(0); });
    QObject::connect(&senderManager, &lan::TetheringManager::pairingFailed, &loop, [&] { loop.exit(1); });
    // Pairs straight to the receiver's listen port instead of waiting for an announcement; pairing
    // counts as done when discovery ends and at least one remote profile is known.
    senderManager.PairManager({QString(), QString(), QHostAddress::LocalHost, receiverManager.listenPort()});
    if (loop.exec() != 0 || senderManager.RemoteProfiles().isEmpty())
        return -1;

    // Stays -1 if the loop ends through sendFailed or the timeout, and a size that differs from
    // the file's also gives -1 at the end.
    qint64 receivedSize = -1;
    QObject::connect(&receiver, &lan::TetheringAppProfile::resourceReceived, &loop,
                     [&](const lan::ReceivedResource& resource) {
                         receivedSize = resource.size;
                         loop.exit(0);
                     });
    QObject::connect(&sender, &lan::TetheringAppProfile::sendFailed, &loop, [&] { loop.exit(1); });
    // The opened file is moved into SendStream, which owns it from then on; a return of 0 means
    // the send did not start.
    auto file = std::make_unique<QFile>(source);
    file->open(QIODevice::ReadOnly);
    QElapsedTimer timer;
    timer.start();
    // The first profile found by pairing is taken as the receiving one.
    if (sender.SendStream(senderManager.RemoteProfiles().constFirst(), "FEncrbench.bin - bench", std::move(file)) == 0)
        return -1;
    const int result = loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return result == 0 && receivedSize == size ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The argument is a count of blocks; text that is not a number gives 0 through toLongLong.
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = mib * Block;
    // Holds the source, the file the LAN facility receives and plain.bin; QTemporaryDir removes
    // the folder and its contents when main returns.
    QTemporaryDir folder;
    const QString source = folder.filePath("source.bin");
    writeFile(source, size);
    std::printf("file: %lld MiB, peak RSS before transfers: %ld KiB\n", mib, peakRssKiB());

    // The LAN run goes first and the plain copy second, both reading the same source; each CPU
    // figure is a difference of process totals.
    const double cpuBefore = cpuSeconds();
    const double lanSeconds = lanTransferSeconds(source, folder.path(), size);
    const double lanCpu = cpuSeconds() - cpuBefore;
    const long lanPeak = peakRssKiB();
    const double plainSeconds = plainCopySeconds(source, folder.filePath("plain.bin"), size);
    const double plainCpu = cpuSeconds() - cpuBefore - lanCpu;
    const long plainPeak = peakRssKiB();
    // Failure is checked only after both runs, so the plain copy still runs even when the LAN
    // transfer failed.
    if (lanSeconds < 0) {
        std::printf("LAN transfer failed\n");
        return 1;
    }
    // Decimal megabytes per second: 1024 blocks of 1048576 bytes in 2 s give 1073741824 / 2 / 1e6,
    // about 537 MB/s.
    const double lanRate = double(size) / lanSeconds / 1e6;
    const double plainRate = double(size) / plainSeconds / 1e6;
    std::printf("LAN facility (TLS-PSK): %.2f s, %.0f MB/s, CPU %.2f s, peak RSS %ld KiB\n", lanSeconds, lanRate,
                lanCpu, lanPeak);
    std::printf("plain TCP copy:         %.2f s, %.0f MB/s, CPU %.2f s, peak RSS %ld KiB\n", plainSeconds, plainRate,
                plainCpu, plainPeak);
    std::printf("ratio LAN / plain: %.2f\n", lanRate / plainRate);
    return 0;
}
