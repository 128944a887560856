/*
 * Checks the channel that keeps one window per start folder: a second start connects to a local
 * socket named from the folder and user and hands over an open request instead of making a window.
 * Requests travel as frames of a four-byte big-endian length and a body of magic, version, flags,
 * a two-byte path count and length-prefixed UTF-8 paths; the helpers build such bodies by hand so
 * malformed ones can be fed to InstanceMessage::decode or written raw to a listener. The listener
 * answers on the test thread's event loop, so blocking senders run on other threads while QTRY
 * macros spin that loop.
 */
#include "app/InstanceChannel.h"
#include "app/InstanceMessage.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// Lets OpenRequest sit in a QVariant so QSignalSpy can record requestReceived; initTestCase also
// registers it at run time.
Q_DECLARE_METATYPE(OpenRequest)

namespace {

QByteArray bigEndian32(quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    return QByteArray(raw, 4);
}

// A message body by hand: magic, version, flags, then the given rest.
QByteArray body(quint8 version, quint8 flags, const QByteArray& rest)
{
    // Version and flags take one byte each; version 1 with no flags is the accepted form, while
    // versions 0 and 2 and flag 0x04 are refused below.
    return QByteArray("CVOP") + char(version) + char(flags) + rest;
}

// A path entry: its byte length as two big-endian bytes, then the bytes, so "/a" becomes 00 02
// followed by its two bytes.
QByteArray entry(const QByteArray& path)
{
    char raw[2];
    qToBigEndian(quint16(path.size()), raw);
    return QByteArray(raw, 2) + path;
}

QByteArray count(quint16 n)
{
    char raw[2];
    qToBigEndian(n, raw);
    return QByteArray(raw, 2);
}

// Sends from a thread of its own: the listener needs this thread's event loop.
struct BackgroundSend {
    // done and outcome are declared before thread, so both are initialised before the thread that
    // writes them starts.
    std::atomic<bool> done{false};
    std::atomic<int> outcome{-1};
    std::thread thread;

    BackgroundSend(const QString& name, const OpenRequest& request)
        : thread([this, name, request] {
              // outcome stays -1 until send returns; done is set after it, so a true done means
              // outcome is final.
              outcome = int(InstanceChannel::send(name, request));
              done = true;
          })
    {
    }
    // Joining here keeps the thread from outliving the test; letting the object's scope end waits
    // for the send.
    ~BackgroundSend() { thread.join(); }
};

} // namespace

// One window per start folder: the name, the message, the listener and a
// second start of the real program.
class InstanceChannelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void namesFollowFolderAndUser();
    void messagesRoundTrip();
    void largeRequestsTravelInParts();
    void hostileMessagesAreRefused_data();
    void hostileMessagesAreRefused();
    void aRequestReachesTheListener();
    void hostileConnectionsAreClosed_data();
    void hostileConnectionsAreClosed();
    void aFloodOfConnectionsIsBounded();
    void aSecondStartHandsOverAndExits();
    void aStaleSocketIsTakenOver();

private:
    // Owner-only folder for every socket; it lives for the whole run because the environment
    // points at it.
    QTemporaryDir m_runtime;
};

void InstanceChannelTest::initTestCase()
{
    qRegisterMetaType<OpenRequest>();
    // Sockets of this test (and of the program it starts) go to a folder of its own.
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Set in this process, so the program started by aSecondStartHandsOverAndExits inherits it
    // through systemEnvironment(); aRequestReachesTheListener checks the socket lands here.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

void InstanceChannelTest::namesFollowFolderAndUser()
{
    QTemporaryDir one;
    QTemporaryDir two;
    // Names must match for the same folder and user, with or without a trailing slash, and differ
    // once either changes.
    const QString name = InstanceChannel::serverName(one.path(), "1000");
    QCOMPARE(InstanceChannel::serverName(one.path(), "1000"), name);
    QCOMPARE(InstanceChannel::serverName(one.path() + "/", "1000"), name);
    QVERIFY(InstanceChannel::serverName(two.path(), "1000") != name);
    QVERIFY(InstanceChannel::serverName(one.path(), "1001") != name);
    // Neither the folder nor the user shows in the name; it stays short
    // enough for a socket path.
    QVERIFY(!name.contains('/') && !name.contains('\\'));
    QVERIFY(name.size() <= 48);
#if defined(Q_OS_UNIX)
    // A link to the folder is the same folder.
    const QString link = two.filePath("link");
    QVERIFY(QFile::link(one.path(), link));
    // Both names come from the folder the link resolves to.
    QCOMPARE(InstanceChannel::serverName(link, "1000"), name);
#endif
}

void InstanceChannelTest::messagesRoundTrip()
{
    // Paths with non-ASCII letters, a space and a newline, and flags that differ, so the round
    // trip covers more than plain names.
    const OpenRequest request{{"/home/ann/Grüße/report.pdf.enc", "/tmp/a b\nc", "/x"}, true, false};
    const QList<QByteArray> messages = InstanceMessage::encode(request);
    QCOMPARE(messages.size(), 1);
    const QByteArray& message = messages.front();
    // The first four bytes give the body length big-endian: a 100-byte message would start with
    // 96.
    QCOMPARE(qFromBigEndian<quint32>(message.constData()), quint32(message.size() - 4));
    QCOMPARE(InstanceMessage::decode(message.mid(4)), std::optional<OpenRequest>(request));
    // Every cut of it is refused, without reading past its end.
    for (qsizetype size = 0; size < message.size() - 4; ++size)
        QCOMPARE(InstanceMessage::decode(message.mid(4, size)), std::nullopt);
    // Only "show the window": no paths.
    const QList<QByteArray> empty = InstanceMessage::encode({});
    QCOMPARE(empty.size(), 1);
    QCOMPARE(InstanceMessage::decode(empty.front().mid(4)), std::optional<OpenRequest>(OpenRequest{}));
    // The wire form, pinned.
    QCOMPARE(InstanceMessage::encode({{"/a"}, false, false}).front(),
             QByteArray::fromHex("0000000c"
                                 "43564f50"
                                 "01"
                                 "00"
                                 "0001"
                                 "0002"
                                 "2f61"));
}

void InstanceChannelTest::largeRequestsTravelInParts()
{
    OpenRequest request;
    // Each path runs to about 1,010 characters, so 1000 of them need more than one message.
    const QString folder = "/" + QString(1000, 'f');
    for (int n = 0; n < 1000; ++n)
        request.paths << folder + QString("/file-%1").arg(n);
    // A slash plus MaxPathBytes letters is one byte over the path bound.
    request.paths << "/" + QString(int(InstanceMessage::MaxPathBytes), 'x'); // names nothing: left out
    const QList<QByteArray> messages = InstanceMessage::encode(request);
    QVERIFY(messages.size() > 1);
    QStringList arrived;
    for (const QByteArray& message : messages) {
        // Each frame, length prefix included, stays within the bound.
        QVERIFY(message.size() <= InstanceMessage::LengthBytes + InstanceMessage::MaxMessageBytes);
        const std::optional<OpenRequest> part = InstanceMessage::decode(message.mid(4));
        QVERIFY(part);
        // Each part is marked partial, and their paths joined in order must give the first 1000,
        // without the oversized one.
        QVERIFY(part->partial);
        arrived += part->paths;
    }
    QCOMPARE(arrived, request.paths.mid(0, 1000));
}

void InstanceChannelTest::hostileMessagesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = entry("/a");
    QTest::newRow("empty") << QByteArray();
    // Magic and version but no flags byte.
    QTest::newRow("header only, cut") << QByteArray("CVOP\x01");
    QTest::newRow("wrong magic") << QByteArray("CVOQ\x01\x00") + count(1) + good;
    QTest::newRow("version 2") << body(2, 0, count(1) + good);
    QTest::newRow("version 0") << body(0, 0, count(1) + good);
    QTest::newRow("unknown flag") << body(1, 0x04, count(1) + good);
    // The count says two, only one entry follows.
    QTest::newRow("more paths announced than sent") << body(1, 0, count(2) + good);
    QTest::newRow("too many paths announced") << body(1, 0, count(InstanceMessage::MaxPaths + 1) + good);
    // The entry claims 200 bytes but only two follow.
    QTest::newRow("path size beyond the message") << body(1, 0, count(1) + count(200) + "/a");
    QTest::newRow("empty path") << body(1, 0, count(1) + count(0));
    QTest::newRow("path too long") << body(1, 0,
                                           count(1) + entry("/" + QByteArray(InstanceMessage::MaxPathBytes, 'x')));
    QTest::newRow("relative path") << body(1, 0, count(1) + entry("a/b"));
    QTest::newRow("a command, not a path") << body(1, 0, count(1) + entry("rm -rf ~"));
    // The four bytes hold a NUL in the middle.
    QTest::newRow("NUL inside") << body(1, 0, count(1) + entry(QByteArray("/a\0b", 4)));
    QTest::newRow("invalid UTF-8") << body(1, 0, count(1) + entry("/a\xff"));
    QTest::newRow("cut UTF-8 sequence") << body(1, 0, count(1) + entry("/a\xc3"));
    // The bytes before the slash make the path not begin with one.
    QTest::newRow("byte order mark before the path") << body(1, 0, count(1) + entry("\xef\xbb\xbf/a"));
    QTest::newRow("trailing bytes") << body(1, 0, count(1) + good + "x");
    // MaxMessageBytes of filler on top pushes the body past the size bound whatever else it holds.
    QTest::newRow("beyond the size bound")
        << body(1, 0, count(1) + good + QByteArray(InstanceMessage::MaxMessageBytes, 'x'));
}

void InstanceChannelTest::hostileMessagesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(InstanceMessage::decode(bytes), std::nullopt);
}

void InstanceChannelTest::aRequestReachesTheListener()
{
    QTemporaryDir start;
    const QString name = InstanceChannel::serverName(start.path(), InstanceChannel::currentUser());
    // With no listener yet, send reports NoInstance instead of waiting for one.
    QCOMPARE(InstanceChannel::send(name, {{"/a"}, false, false}, 2000), InstanceChannel::Handoff::NoInstance);
    InstanceChannel listener;
    QVERIFY(listener.listen(name));
#if defined(Q_OS_UNIX)
    // The socket is the user's alone.
    QVERIFY(listener.fullServerName().startsWith(m_runtime.path()));
    const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
    // No group or other read or write bit may be set on the socket file.
    QCOMPARE(QFileInfo(listener.fullServerName()).permissions() & others, QFile::Permissions());
#endif
    QSignalSpy received(&listener, &InstanceChannel::requestReceived);
    const OpenRequest request{{"/home/ann/report.pdf.enc", "/home/ann/b.txt"}, false, false};
    {
        BackgroundSend send(name, request);
        QTRY_VERIFY_WITH_TIMEOUT(send.done, 10000);
        QCOMPARE(send.outcome.load(), int(InstanceChannel::Handoff::Delivered));
    }
    QCOMPARE(received.count(), 1);
    // front() is the first emission, its front() the first argument of the signal.
    QCOMPARE(received.front().front().value<OpenRequest>(), request);
    QCOMPARE(listener.refusedCount(), 0);

    // A second instance for the same folder hands over instead of listening.
    InstanceChannel second;
    std::atomic<int> claim{-1};
    // claim() blocks like send, so it too runs on its own thread while QTRY spins the loop the
    // listener answers on.
    std::thread claiming([&] { claim = int(second.claim(name, {{"/c"}, true, false})); });
    QTRY_VERIFY_WITH_TIMEOUT(claim != -1, 10000);
    claiming.join();
    QCOMPARE(claim.load(), int(InstanceChannel::Claim::Delivered));
    // Having delivered, the second channel must not listen itself.
    QVERIFY(!second.isListening());
    QCOMPARE(received.count(), 2);
    QCOMPARE(received.back().front().value<OpenRequest>(), (OpenRequest{{"/c"}, true, false}));
}

void InstanceChannelTest::hostileConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered"); // Refused is written back before closing
    // Frame lengths outside the accepted range: far beyond the bound, and zero.
    QTest::newRow("announces more than the bound") << bigEndian32(0x7fffffff) << true;
    QTest::newRow("announces nothing") << bigEndian32(0) << true;
    QByteArray garbage(64, '\0');
    // A fixed seed gives the same garbage on every run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
    QTest::newRow("garbage in a frame") << bigEndian32(quint32(garbage.size())) + garbage << true;
    const QByteArray relative = body(1, 0, count(1) + entry("x"));
    QTest::newRow("a relative path") << bigEndian32(quint32(relative.size())) + relative << true;
    // Refused before it is all written: the answer may be lost with the rest.
    QTest::newRow("megabytes of noise") << QByteArray(3 << 20, 'n') << false;
    // Announces 100 bytes, sends 10, then goes quiet until the read timeout closes it.
    QTest::newRow("stalls half-way") << bigEndian32(100) + QByteArray(10, 'x') << true;
    // Only two of the four length bytes arrive.
    QTest::newRow("stalls in the length") << QByteArray(2, '\0') << true;
}

void InstanceChannelTest::hostileConnectionsAreClosed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    QTemporaryDir start;
    const QString name = InstanceChannel::serverName(start.path(), InstanceChannel::currentUser());
    InstanceChannel listener;
    // A 300 ms read timeout closes the stalling rows well inside the 5000 ms waits below.
    listener.setReadTimeout(300);
    QVERIFY(listener.listen(name));
    QSignalSpy received(&listener, &InstanceChannel::requestReceived);

    QLocalSocket socket;
    socket.connectToServer(listener.fullServerName());
    QVERIFY(socket.waitForConnected(2000));
    QByteArray answer;
    // Collecting on readyRead keeps the answer byte even when the listener closes right after
    // writing it; the isOpen check skips reading a closed socket.
    connect(&socket, &QLocalSocket::readyRead, &socket, [&] {
        if (socket.isOpen())
            answer += socket.readAll();
    });
    socket.write(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
    if (socket.isOpen())
        answer += socket.readAll();
    QCOMPARE(received.count(), 0);
    // Each row counts as exactly one refusal and delivers no request.
    QCOMPARE(listener.refusedCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(listener.openConnections(), 0, 5000);
    if (answered)
        QCOMPARE(answer, QByteArray(1, InstanceMessage::Refused));

    // The listener still serves a well-formed request afterwards.
    BackgroundSend send(name, {{"/after"}, false, false});
    QTRY_VERIFY_WITH_TIMEOUT(send.done, 10000);
    QCOMPARE(send.outcome.load(), int(InstanceChannel::Handoff::Delivered));
    QCOMPARE(received.count(), 1);
}

void InstanceChannelTest::aFloodOfConnectionsIsBounded()
{
    QTemporaryDir start;
    const QString name = InstanceChannel::serverName(start.path(), InstanceChannel::currentUser());
    InstanceChannel listener;
    listener.setReadTimeout(500);
    QVERIFY(listener.listen(name));
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Four connections beyond MaxConnections, all left silent.
    for (int n = 0; n < InstanceChannel::MaxConnections + 4; ++n) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(listener.fullServerName());
        QVERIFY(idle.back()->waitForConnected(2000));
    }
    // The ones beyond the bound are closed at once, the others when their time is up.
    QTRY_COMPARE_WITH_TIMEOUT(listener.refusedCount(), 4, 2000);
    // The total equals every connection made: each one, early or late, counts once.
    QTRY_COMPARE_WITH_TIMEOUT(listener.refusedCount(), InstanceChannel::MaxConnections + 4, 5000);
    for (const auto& socket : idle)
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(listener.openConnections(), 0, 5000);
    // With every slot freed, a proper send after the flood still gets through.
    BackgroundSend send(name, {{"/after"}, false, false});
    QTRY_VERIFY_WITH_TIMEOUT(send.done, 10000);
    QCOMPARE(send.outcome.load(), int(InstanceChannel::Handoff::Delivered));
}

// The real program started a second time in a folder whose window listens:
// it hands over its files and ends without making a window of its own.
void InstanceChannelTest::aSecondStartHandsOverAndExits()
{
    QTemporaryDir start;
    // The file has to exist: canonicalFilePath() gives an empty string for a missing file, and the
    // expected path is built from it.
    QFile note(start.filePath("note.txt"));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    InstanceChannel listener;
    QVERIFY(listener.listen(InstanceChannel::serverName(start.path(), InstanceChannel::currentUser())));
    QSignalSpy received(&listener, &InstanceChannel::requestReceived);

    QProcess second;
    second.setWorkingDirectory(start.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child run without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // CRYVAULT_APP_PATH holds the built program's path; note.txt is relative and resolves against
    // the working directory.
    second.start(QStringLiteral(CRYVAULT_APP_PATH), {"--encrypt", "note.txt"});
    QVERIFY(second.waitForStarted());
    // The listener answers on this thread's event loop: wait by spinning it.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(received.count(), 1);
    const OpenRequest request = received.front().front().value<OpenRequest>();
    // The child hands over the file as its canonical absolute path with native separators, and
    // sets the encrypt flag.
    QCOMPARE(request.paths, QStringList{QDir::toNativeSeparators(QFileInfo(note).canonicalFilePath())});
    QVERIFY(request.encrypt);
    // No window was made: the start folder was not set up.
    QVERIFY(!QFileInfo::exists(start.filePath("RecvFiles")));
    QVERIFY(!QFileInfo::exists(start.filePath("Options.cds")));

    // An unknown option ends it before anything is sent.
    QProcess wrong;
    wrong.setWorkingDirectory(start.path());
    wrong.setProcessEnvironment(environment);
    // Channels stay separate here so stderr can be read: exit code 2, the option named there, and
    // the listener's count unchanged.
    wrong.start(QStringLiteral(CRYVAULT_APP_PATH), {"--frobnicate"});
    QVERIFY(wrong.waitForFinished(30000));
    QCOMPARE(wrong.exitCode(), 2);
    QVERIFY(wrong.readAllStandardError().contains("--frobnicate"));
    QCOMPARE(received.count(), 1);
}

// A window that ended without closing its socket left the socket file
// behind: the next start takes the name over.
void InstanceChannelTest::aStaleSocketIsTakenOver()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir start;
    const QString name = InstanceChannel::serverName(start.path(), InstanceChannel::currentUser());
    // The runtime folder joined with the name, where the listener's socket is expected.
    const QByteArray path = QDir(m_runtime.path()).filePath(name).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating zero, which the zeroed address gives when the
    // path is shorter.
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(path)));

    InstanceChannel channel;
    // With no one answering on the stale file, claim() listens itself instead of reporting a
    // handoff.
    QCOMPARE(channel.claim(name, {{"/a"}, false, false}), InstanceChannel::Claim::Listening);
    QVERIFY(channel.isListening());
    QSignalSpy received(&channel, &InstanceChannel::requestReceived);
    BackgroundSend send(name, {{"/b"}, false, false});
    QTRY_VERIFY_WITH_TIMEOUT(send.done, 10000);
    QCOMPARE(send.outcome.load(), int(InstanceChannel::Handoff::Delivered));
    QCOMPARE(received.count(), 1);
#else
    QSKIP("Named pipes leave nothing behind.");
#endif
}

QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "InstanceChannelTest.moc"
