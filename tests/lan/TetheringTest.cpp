// Managers and profiles talking over loopback: discovery, pairing, transfers,
// hostile peers and shutdown. Every wait is bounded.
#include "lan/LanShare.h"
#include "PairingByHand.h"
#include "lan/TetheringAppProfile.h"
#include "lan/TetheringManager.h"
#include "lan/WireFormat.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QBuffer>
#include <QSignalSpy>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using namespace lan;

namespace {

// Bound, in milliseconds, for every blocking socket wait and signal spy in these tests. Only the
// large transfer waits longer, 60 s, because moving about a hundred blocks over TLS can take more
// than this.
constexpr int WaitMs = 15000;

// One copy of the application: a manager with one profile, on loopback.
struct Peer {
    // Owns the manager. The profile below is created with the manager as its Qt parent, so it is
    // deleted with the manager and must not be used once the Peer is gone.
    std::unique_ptr<TetheringManager> manager;
    TetheringAppProfile* profile = nullptr;

    // Leaves the manager disabled. Each test enables it and checks the result before it reads
    // listenPort() or announcePort(). A Peer built with another managerText stands for a manager
    // outside the family.
    explicit Peer(const QString& profileText, const LanSettings& settings,
                  const QString& managerText = FamilyManagerText)
        : manager(std::make_unique<TetheringManager>())
    {
        // Text and settings are given before the profile is created and before the manager is
        // enabled, so they are in place from the start.
        manager->setText(managerText);
        manager->setSettings(settings);
        profile = new TetheringAppProfile(manager.get());
        profile->setText(profileText);
        profile->setEnabled(true);
    }
};

// Port 0 for both listening and announcing lets the system choose free ports. Several peers can
// then share loopback in one process, and tests read the chosen ports back from the manager.
LanSettings loopbackSettings(const QString& receiveFolder)
{
    LanSettings settings;
    settings.listenAddress = QHostAddress::LocalHost;
    settings.listenPort = 0;
    settings.announceAddress = QHostAddress::LocalHost;
    settings.announcePort = 0;
    settings.receiveFolder = receiveFolder;
    // 5000 ms is below WaitMs. A handshake that stalls ends, and its failure signal fires, before
    // any spy waiting for that signal gives up.
    settings.handshakeTimeoutMs = 5000;
    return settings;
}

// Only the loopback address and the listening port are filled in. The two empty strings leave the
// remote's identity for the pairing itself to supply.
RemoteManager addressOf(const Peer& peer)
{
    return {QString(), QString(), QHostAddress::LocalHost, peer.manager->listenPort()};
}

// Pairs from with to and returns to's profile as from sees it.
std::optional<RemoteProfile> pair(Peer& from, const Peer& to)
{
    // The spy is created before PairManager, so an endProfilesDiscovery emitted while the call
    // runs is not missed.
    QSignalSpy profiles(from.manager.get(), &TetheringManager::endProfilesDiscovery);
    from.manager->PairManager(addressOf(to));
    // Only the first endProfilesDiscovery is awaited. A timeout means the pairing did not produce
    // profiles in time, and the caller sees nullopt.
    if (!profiles.wait(WaitMs))
        return std::nullopt;
    // RemoteProfiles() holds the profiles of every paired manager. The match on both the manager
    // identifier and the profile text finds the one that belongs to `to`.
    for (const RemoteProfile& p : from.manager->RemoteProfiles()) {
        if (p.managerIdentifier == to.manager->identifier() && p.text == to.profile->text())
            return p;
    }
    return std::nullopt;
}

// Hashes from the stream's current position to its end, BlockBytes at a time. A caller that has
// already read part of the stream gets the digest of the rest only.
QByteArray sha256Of(QIODevice& stream)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!stream.atEnd())
        hash.addData(stream.read(BlockBytes));
    return hash.result();
}

// A file of pseudo-random bytes, and its digest.
QByteArray writeRandomFile(QFile& file, qint64 size)
{
    // The fixed seed makes every run write the same content. The digest is taken from the same
    // blocks as they are written, so the file never has to be read back.
    QRandomGenerator random(20261213);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(BlockBytes, Qt::Uninitialized);
    // Each pass writes min(left, BlockBytes) bytes. For 100 * BlockBytes + 12345 this gives 100
    // full blocks and then one block of 12345 bytes, so the receiver's handling of a short last
    // block is exercised.
    for (qint64 left = size; left > 0; left -= block.size()) {
        block.resize(std::min(left, BlockBytes));
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        hash.addData(block);
        file.write(block);
    }
    // Flushed so the bytes are in the file before it is handed to SendStream. The file's position
    // is then at its end, and the send is expected to start from the beginning anyway.
    file.flush();
    return hash.result();
}

// QDir::Hidden also counts names that start with a dot. Any partial file the receiver leaves in
// the folder shows up, whatever it is named.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A peer that knows the password but speaks the frames by hand.
class RawPeer {
public:
    // The order is fixed. TCP connects first, then the pairing messages are spoken in plain text
    // on that same socket, and only then does TLS start, keyed by the pairing's result. TLS 1.2
    // with one PSK cipher and no certificate check: the pre-shared key is all that authenticates
    // the two sides.
    bool connectTo(quint16 port, const QString& password = DefaultPairingPassword)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setProtocol(QSsl::TlsV1_2);
        configuration.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket.setSslConfiguration(configuration);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(WaitMs))
            return false;
        // Null when the listener's Answer is missing, malformed or of the wrong type, or when the
        // key cannot be completed. The raw peer then reports a failed connection without starting
        // TLS.
        m_key = testing::pairAsInitiator(m_socket, password, "raw-peer", FamilyManagerText);
        if (!m_key)
            return false;
        // Connected only once m_key exists. The handler hands the pairing key to TLS as the
        // pre-shared key, under the identity "raw".
        QObject::connect(&m_socket, &QSslSocket::preSharedKeyAuthenticationRequired,
                         [this](QSslPreSharedKeyAuthenticator* a) {
                             a->setIdentity("raw");
                             a->setPreSharedKey(m_key->key());
                         });
        m_socket.startServerEncryption(); // the listener is TLS's client
        // False when the TLS handshake fails or does not finish within WaitMs, for example when
        // the two sides derived different keys.
        return m_socket.waitForEncrypted(WaitMs);
    }
    void greet(const QString& profileText)
    {
        // A Hello that names the single profile under test. The listener accepts the connection as
        // greeted, so the frames written afterwards are judged as traffic on a live connection
        // rather than as a bad start.
        write(frame(FrameType::Hello, Hello{"raw-peer", FamilyManagerText, {profileText}}.encode()));
    }
    void write(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // True when the other end closed the connection within the wait.
    bool droppedByPeer()
    {
        QElapsedTimer timer;
        timer.start();
        while (m_socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < WaitMs) {
            m_socket.waitForReadyRead(100);
            m_socket.readAll();
        }
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    // abort() closes at once and drops unsent data. A case that leaves mid-frame therefore ends
    // with a frame cut short on the listener's side.
    void close() { m_socket.abort(); }

private:
    QSslSocket m_socket;
    std::unique_ptr<PairingKey> m_key;
};

// A listener that knows the password and pushes a resource at whoever
// pairs with it.
class PushingListener : public QTcpServer {
public:
    // Raw frames written right after this listener's Hello, once TLS is up. Tests fill it before
    // listening.
    QByteArray push;

protected:
    // pairAsListener blocks inside this call until the Offer has been read, the Answer written and
    // the Finish read, or until a read times out. It uses the default password and the family
    // manager text.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setProtocol(QSsl::TlsV1_2);
        configuration.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(configuration);
        socket->setSocketDescriptor(descriptor);
        // Turned into a shared pointer so the PSK lambda below can hold the key for as long as the
        // socket lives.
        std::shared_ptr<PairingKey> key =
            testing::pairAsListener(*socket, DefaultPairingPassword, "pusher", FamilyManagerText);
        // A failed pairing aborts the socket. The socket stays a child of the server until the
        // server is destroyed.
        if (!key) {
            socket->abort();
            return;
        }
        // The socket is the context object, so the handler is disconnected when the socket is
        // deleted. Only the key is set here, with no identity.
        connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, socket,
                [key](QSslPreSharedKeyAuthenticator* a) { a->setPreSharedKey(key->key()); });
        // Once TLS is up, a Hello for this listener's own profile goes first, then the pushed
        // frames. Those frames name whatever profile the test chose, including one the paired side
        // does not have.
        connect(socket, &QSslSocket::encrypted, socket, [this, socket] {
            socket->write(
                frame(FrameType::Hello, Hello{"pusher", FamilyManagerText, {"CryvaultApp1:Pusher"}}.encode()));
            socket->write(push);
        });
        // The accepting side starts TLS as the client. This matches RawPeer, which connects and
        // then starts as the TLS server.
        socket->startClientEncryption();
    }
};

// Hands each connection's descriptor to the test.
class DescriptorServer : public QTcpServer {
public:
    // Accepted descriptors are kept but never wrapped or read. A test adopts one into a socket of
    // its choice and speaks the protocol by hand.
    QList<qintptr> descriptors;

protected:
    void incomingConnection(qintptr descriptor) override { descriptors.append(descriptor); }
};

// A copy of version 2 started TLS at once, keyed by PBKDF2 of the password
// with the listener's hint as salt; these pieces speak it as it did.
QSslConfiguration versionTwoConfiguration()
{
    // The same TLS 1.2, single PSK cipher, no-verification setup as RawPeer. Keeping it in one
    // place lets the protocol-version-2 helpers and the fake listener agree.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// PBKDF2 with SHA-256, 100000 iterations and a 32-byte result. The salt is a fixed prefix followed
// by the identity hint, so the two sides agree on a key only when the client uses the hint the
// server sent.
QByteArray versionTwoKey(const QByteArray& hint)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, DefaultPairingPassword.toUtf8(),
                                              "cryvault-lan-psk" + hint, 100000, 32);
}

// Starts TLS as the server the moment a connection arrives, with no pairing messages first. A
// pairing Offer reaches it as non-TLS bytes.
class VersionTwoListener : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        QSslConfiguration configuration = versionTwoConfiguration();
        // The hint that the client feeds into versionTwoKey. The server below derives its key from
        // this same hint.
        configuration.setPreSharedKeyIdentityHint("cryvault-lan-1:00");
        socket->setSslConfiguration(configuration);
        connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, socket,
                [](QSslPreSharedKeyAuthenticator* a) { a->setPreSharedKey(versionTwoKey("cryvault-lan-1:00")); });
        socket->setSocketDescriptor(descriptor);
        // The descriptor is set before encryption starts, so the handshake begins on the accepted
        // connection.
        socket->startServerEncryption();
    }
};

// A ResourceBegin frame whose first field is fixed at 1, naming a profile, a description and an
// announced size. Any ResourceData frames that follow are measured against that size.
QByteArray beginFrame(const QString& profileText, const QString& description, quint64 size)
{
    return frame(FrameType::ResourceBegin, ResourceBegin{1, profileText, description, size}.encode());
}

} // namespace

// Each test function builds its own peers on loopback. Nothing is shared between functions except
// the temporary folder made by init().
class TetheringTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before every test function. Replacing m_folder deletes the previous
    // QTemporaryDir, and with it that folder and anything received into it.
    void init();
    void twoPeersDiscoverPairAndMoveAHundredMebibytes();
    void aWrongPasswordNeitherPairsNorDelivers();
    void repeatedFailuresMakeTheAddressWait();
    void hostilePeersLeaveTheListenerServing();
    void thePairedSideSendsBackWithoutPairingItself();
    void pairingFromBothSidesAtOnceKeepsOnePeerEach();
    void aListenerCannotPushAtAProfileThePairingSideDoesNotHave();
    void aPeerThatShutsDownLeavesTheProfileList();
    void resourcesArriveInOrderOnTheReceiversThread();
    void sendRefusesWhatItCannotDeliver();
    void aResourceThatCannotBeStoredIsReportedOnBothSides();
    void aConfirmingReceiverDecidesWhatTheSenderHears();
    void findListsTheFamilyByTheProfilePrefix();
    void parallelGuessesGetNoMoreThanTheFreeAttempts();
    void aFakeListenerGetsOneOnlineGuess();
    void otherVersionsAreToldTheVersions();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TetheringTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TetheringTest::twoPeersDiscoverPairAndMoveAHundredMebibytes()
{
    // The receive folder has to exist before anything arrives. The storage test shows that a
    // missing folder makes the receiver refuse every resource.
    const QString receiveFolder = m_folder->filePath("received");
    QVERIFY(QDir().mkpath(receiveFolder));
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(receiveFolder));
    // A manager with a different manager text and a profile outside the prefix, so discovery has
    // to report it without treating it as part of the family.
    Peer stranger("OtherApp:Zed", loopbackSettings(receiveFolder), "NotSlidora");
    QVERIFY(dee.manager->setEnabled(true));
    QVERIFY(stranger.manager->setEnabled(true));

    // Ann is built after the other two so their announce ports are known. Her discovery is sent
    // straight to those two loopback ports.
    LanSettings annSettings = loopbackSettings(receiveFolder);
    annSettings.announceTargets = {{QHostAddress::LocalHost, dee.manager->announcePort()},
                                   {QHostAddress::LocalHost, stranger.manager->announcePort()}};
    Peer ann("CryvaultApp1:Ann 17", annSettings);
    QVERIFY(ann.manager->setEnabled(true));

    QSignalSpy discovered(ann.manager.get(), &TetheringManager::endManagersDiscovery);
    ann.manager->DiscoverManagers(1000);
    QVERIFY(discovered.wait(WaitMs));
    // The first signal's first argument carries the list of managers that answered.
    const auto managers = discovered.takeFirst().at(0).value<QList<RemoteManager>>();
    QCOMPARE(managers.size(), 2); // not itself
    // Matching on the family text picks Dee and passes over the stranger, whose manager text
    // differs.
    const auto found = std::find_if(managers.cbegin(), managers.cend(),
                                    [](const RemoteManager& m) { return m.text == FamilyManagerText; });
    QVERIFY(found != managers.cend());
    QCOMPARE(found->identifier, dee.manager->identifier());
    QCOMPARE(found->port, dee.manager->listenPort());

    QSignalSpy profilesFound(ann.manager.get(), &TetheringManager::endProfilesDiscovery);
    ann.manager->PairManager(*found);
    QVERIFY(profilesFound.wait(WaitMs));
    const auto profiles = profilesFound.takeFirst().at(0).value<QList<RemoteProfile>>();
    // One profile only: Dee's manager has a single profile.
    QCOMPARE(profiles.size(), 1);
    QCOMPARE(profiles.first().text, QString("CryvaultApp1:Dee 42"));
    QCOMPARE(ann.manager->PairedManagers().size(), 1);
    // Connect succeeds for a profile the pairing reported.
    QVERIFY(ann.profile->Connect(profiles.first()));

    auto file = std::make_unique<QTemporaryFile>(m_folder->filePath("send-XXXXXX"));
    QVERIFY(file->open());
    const qint64 size = 100 * BlockBytes + 12345; // not a whole number of blocks
    const QByteArray sentDigest = writeRandomFile(*file, size);

    QSignalSpy received(dee.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy sent(ann.profile, &TetheringAppProfile::streamSent);
    QSignalSpy failed(ann.profile, &TetheringAppProfile::sendFailed);
    // SendStream takes ownership of the file. A result of 0 means the send was refused, and
    // errorString() then says why.
    const quint32 transfer = ann.profile->SendStream(profiles.first(), "FEncrbig.bin.enc - Ann", std::move(file));
    QVERIFY2(transfer != 0, qPrintable(ann.profile->errorString()));
    // The long wait covers the whole transfer, which is about a hundred full blocks plus a short
    // one.
    QVERIFY(received.wait(60000));
    const auto resource = received.takeFirst().at(0).value<ReceivedResource>();
    QCOMPARE(resource.description, QString("FEncrbig.bin.enc - Ann"));
    QCOMPARE(resource.senderIdentifier, ann.manager->identifier());
    QCOMPARE(resource.size, size);
    // Both the announced size and the stored stream's size are checked. The digest is then taken
    // from the stream's start, since nothing has read it yet.
    QCOMPARE(resource.stream->size(), size);
    QCOMPARE(sha256Of(*resource.stream), sentDigest);
    // streamSent can come after the receiver's signal, so the sender side is polled rather than
    // checked once.
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, WaitMs);
    QCOMPARE(sent.first().at(0).value<quint32>(), transfer);
    QCOMPARE(failed.size(), 0);
}

void TetheringTest::aWrongPasswordNeitherPairsNorDelivers()
{
    LanSettings deeSettings = loopbackSettings(m_folder->path());
    // Dee's password differs from the one Ann uses by default, so Ann's first attempt has to fail
    // on both sides.
    deeSettings.password = "9173";
    Peer dee("CryvaultApp1:Dee 42", deeSettings);
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));

    int asked = 0;
    // Counts the requests. A single failed pairing should ask for a password exactly once.
    connect(ann.manager.get(), &TetheringManager::requestManagerPassword, this, [&] { ++asked; });
    QSignalSpy failed(ann.manager.get(), &TetheringManager::pairingFailed);
    QSignalSpy refused(dee.manager.get(), &TetheringManager::pairingRefused);
    QSignalSpy profiles(ann.manager.get(), &TetheringManager::endProfilesDiscovery);
    QSignalSpy received(dee.profile, &TetheringAppProfile::resourceReceived);
    ann.manager->PairManager(addressOf(dee));
    // Ann's failure arrives first, and her message names Dee's address.
    QVERIFY(failed.wait(WaitMs));
    QCOMPARE(asked, 1);
    QCOMPARE(profiles.size(), 0);
    // Both sides say what went wrong, naming the other.
    QCOMPARE(failed.first().at(1).toString(), QString("The pairing password does not match on 127.0.0.1"));
    // Dee's refusal may be emitted a little later than Ann's failure, so it is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, WaitMs);
    QCOMPARE(refused.first().at(0).toString(), QString("127.0.0.1"));
    QCOMPARE(refused.first().at(1).toString(), QString("The pairing password does not match on 127.0.0.1"));
    QVERIFY(ann.manager->PairedManagers().isEmpty());
    QVERIFY(ann.manager->RemoteProfiles().isEmpty());

    // Even knowing the profile's name gets nothing through.
    const RemoteProfile guessed{dee.manager->identifier(), dee.profile->text()};
    QVERIFY(!ann.profile->Connect(guessed));
    QCOMPARE(ann.profile->SendStream(guessed, "Textx|y", QByteArray("secret")), 0u);

    // The password answered on request is the one used.
    connect(ann.manager.get(), &TetheringManager::requestManagerPassword,
            [](const QString&, QString& password) { password = "9173"; });
    // Ann pairs with the answered password, so that answer is what the next attempt uses.
    QVERIFY(pair(ann, dee));
    // The 200 ms wait lets any stray delivery from the earlier attempt show up before the check
    // that none came.
    QTest::qWait(200);
    QCOMPARE(received.size(), 0);
}

void TetheringTest::repeatedFailuresMakeTheAddressWait()
{
    LanSettings deeSettings = loopbackSettings(m_folder->path());
    // One failure is free and the next one starts a 1500 ms penalty. Two failed attempts are
    // enough to make the address wait.
    deeSettings.freeFailedAttempts = 1;
    deeSettings.firstPenaltyMs = 1500;
    Peer dee("CryvaultApp1:Dee 42", deeSettings);
    QVERIFY(dee.manager->setEnabled(true));
    LanSettings wrong = loopbackSettings(m_folder->path());
    wrong.password = "0000";
    Peer guesser("CryvaultApp1:Eve", wrong);
    QVERIFY(guesser.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));

    QSignalSpy guessFailed(guesser.manager.get(), &TetheringManager::pairingFailed);
    // Each failure is awaited before the next attempt, so the two guesses reach Dee one after the
    // other.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        guesser.manager->PairManager(addressOf(dee));
        QTRY_COMPARE_WITH_TIMEOUT(guessFailed.size(), attempt, WaitMs);
    }
    // Within the penalty even the right password is turned away from that
    // address, before any handshake.
    QElapsedTimer timer;
    timer.start();
    QSignalSpy annFailed(ann.manager.get(), &TetheringManager::pairingFailed);
    ann.manager->PairManager(addressOf(dee));
    QVERIFY(annFailed.wait(WaitMs));
    // The failure comes well inside the penalty, which shows it was turned away before any
    // handshake had to time out.
    QVERIFY(timer.elapsed() < 1500);
    // Waits until 1600 ms after the timer started. The penalty began with the guesser's second
    // failure, before the timer, so it has run out by then.
    QTest::qWait(int(1600 - timer.elapsed()));
    QVERIFY(pair(ann, dee));
}

namespace {

struct HostileCase {
    const char* name;
    bool greet;          // completes the handshake and the greeting first
    bool leavesMidFrame; // goes away instead of waiting to be dropped
    // What the hostile side writes: either after its pairing, TLS and Hello, or straight onto a
    // plain TCP connection.
    QByteArray bytes;
};

QList<HostileCase> hostileCases(const QString& profile)
{
    // 4096 pseudo-random bytes from a fixed seed, filled 1024 words at a time.
    QByteArray garbage(4096, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
    // The start of a ResourceBegin payload: the value 1, the profile text, and then a description
    // length one byte over MaxDescriptionBytes.
    PayloadWriter oversize;
    oversize.u32(1);
    oversize.shortText(profile);
    oversize.u32(MaxDescriptionBytes + 1);
    // The cases: random bytes where TLS or pairing should start; random bytes after the greeting;
    // a header written by hand that announces a ResourceData body of BlockBytes + 1, followed by
    // only 64 bytes, so it must be rejected from the header alone; data with no ResourceBegin
    // before it; 11 data bytes against an announced 10; a transfer cut off partway through its
    // second block; an over-long description padded out to its declared length; a second Hello;
    // and an acknowledgement for transfer 9, which was never sent.
    return {
        {"garbage instead of TLS", false, false, garbage},
        {"garbage after the greeting", true, false, garbage},
        {"frame longer than its type allows", true, false,
         PayloadWriter().u8(quint8(FrameType::ResourceData)).u32(BlockBytes + 1).bytes() + QByteArray(64, 'x')},
        {"data before a header", true, false, frame(FrameType::ResourceData, QByteArray(10, 'x'))},
        {"more data than announced", true, false,
         beginFrame(profile, "FEncra - b", 10) + frame(FrameType::ResourceData, QByteArray(11, 'x'))},
        {"truncated frame", true, true,
         beginFrame(profile, "FEncra - b", 3 * BlockBytes) + frame(FrameType::ResourceData, QByteArray(BlockBytes, 'x'))
             + frame(FrameType::ResourceData, QByteArray(BlockBytes, 'y')).left(1000)},
        {"oversize description", true, false,
         frame(FrameType::ResourceBegin,
               oversize.bytes() + QByteArray(MaxDescriptionBytes + 1, 'd') + QByteArray(8, '\0'))},
        {"second greeting", true, false, frame(FrameType::Hello, Hello{"x", "Slidora", {}}.encode())},
        {"acknowledging nothing", true, false, frame(FrameType::ResourceAck, PayloadWriter().u32(9).bytes())},
    };
}

} // namespace

void TetheringTest::hostilePeersLeaveTheListenerServing()
{
    const QString receiveFolder = m_folder->filePath("received");
    QVERIFY(QDir().mkpath(receiveFolder));
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(receiveFolder));
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    // Ann stays paired with Dee throughout, so every round can also show that an existing
    // connection keeps working.
    const auto deeProfile = pair(ann, dee); // a good connection, open all along
    QVERIFY(deeProfile);
    QSignalSpy received(dee.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy sent(ann.profile, &TetheringAppProfile::streamSent);

    // Each round ends the hostile connection and then checks two things: that no partial file is
    // left, and that Ann can still deliver over her own connection.
    for (const HostileCase& hostileCase : hostileCases(dee.profile->text())) {
        const char* name = hostileCase.name;
        // Greeting cases go through a full RawPeer with the right password. The others write their
        // bytes onto plain TCP, where Dee expects the pairing to start.
        if (hostileCase.greet) {
            RawPeer hostile;
            QVERIFY2(hostile.connectTo(dee.manager->listenPort()), name);
            hostile.greet(dee.profile->text());
            hostile.write(hostileCase.bytes);
            // A frame cut short cannot be judged bad until the connection ends. This peer leaves,
            // and the listener has to discard the partial resource once the connection closes.
            if (hostileCase.leavesMidFrame)
                hostile.close();
            else
                QVERIFY2(hostile.droppedByPeer(), name);
        } else {
            QTcpSocket hostile;
            hostile.connectToHost(QHostAddress::LocalHost, dee.manager->listenPort());
            QVERIFY2(hostile.waitForConnected(WaitMs), name);
            hostile.write(hostileCase.bytes);
            // Bytes that are not a pairing Offer must make the listener close the connection.
            QVERIFY2(hostile.waitForDisconnected(WaitMs), name);
        }
        // Partial data is gone, and the listener takes the next transfer.
        QTRY_VERIFY2_WITH_TIMEOUT(filesIn(receiveFolder).isEmpty(), name, WaitMs);
        // The text differs in every round, so each received resource can be matched to the send of
        // that same round.
        const QByteArray text = QByteArray("after ") + name;
        QVERIFY2(ann.profile->SendStream(*deeProfile, "Textx|y", text) != 0, name);
        // Waiting for streamSent before looking for the arrival keeps the rounds from overlapping.
        QVERIFY2(sent.wait(WaitMs), name);
        QTRY_VERIFY2_WITH_TIMEOUT(!received.isEmpty(), name, WaitMs);
        QCOMPARE(received.takeFirst().at(0).value<ReceivedResource>().stream->readAll(), text);
    }

    // And a new peer still pairs and delivers.
    Peer bob("CryvaultApp1:Bob", loopbackSettings(m_folder->path()));
    QVERIFY(bob.manager->setEnabled(true));
    // A fresh pairing after every hostile case, showing that the listener still accepts new peers.
    const auto viaBob = pair(bob, dee);
    QVERIFY(viaBob);
    QVERIFY(bob.profile->SendStream(*viaBob, "Textx|z", QByteArray("from bob")) != 0);
    QVERIFY(received.wait(WaitMs));
    QCOMPARE(received.takeFirst().at(0).value<ReceivedResource>().stream->readAll(), QByteArray("from bob"));
}

void TetheringTest::thePairedSideSendsBackWithoutPairingItself()
{
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));

    // The spy exists before the pairing. The check below then shows that Dee announced profiles of
    // its own without ever calling PairManager.
    QSignalSpy deeProfiles(dee.manager.get(), &TetheringManager::endProfilesDiscovery);
    const auto deeAsAnnSees = pair(ann, dee);
    QVERIFY(deeAsAnnSees);
    // Dee learns of Ann from the pairing alone.
    QTRY_VERIFY_WITH_TIMEOUT(!dee.manager->RemoteProfiles().isEmpty(), WaitMs);
    // At least once: Dee may report its profile list more than once while the pairing settles.
    QVERIFY(deeProfiles.size() >= 1);
    const QList<RemoteProfile> annAsDeeSees = dee.manager->RemoteProfiles();
    QCOMPARE(annAsDeeSees.size(), 1);
    QCOMPARE(annAsDeeSees.first().text, QString("CryvaultApp1:Ann 17"));
    QCOMPARE(annAsDeeSees.first().managerIdentifier, ann.manager->identifier());
    QCOMPARE(dee.manager->PairedManagers().size(), 1);
    // Dee can connect to Ann's profile that it learned from the pairing alone.
    QVERIFY(dee.profile->Connect(annAsDeeSees.first()));

    QSignalSpy annReceived(ann.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy deeReceived(dee.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy progress(dee.profile, &TetheringAppProfile::sendProgress);
    QSignalSpy sent(dee.profile, &TetheringAppProfile::streamSent);
    // Two full blocks and 7 more bytes, so the transfer needs several data frames and several
    // progress steps.
    const QByteArray picture(2 * BlockBytes + 7, 'p');
    const quint32 transfer =
        dee.profile->SendStream(annAsDeeSees.first(), "PictureCryvaultApp1:Ann 17|/p/cat.jpg", picture);
    QVERIFY(transfer != 0);
    QVERIFY(annReceived.wait(WaitMs));
    const auto resource = annReceived.first().at(0).value<ReceivedResource>();
    QCOMPARE(resource.description, QString("PictureCryvaultApp1:Ann 17|/p/cat.jpg"));
    QCOMPARE(resource.senderIdentifier, dee.manager->identifier());
    QCOMPARE(resource.stream->readAll(), picture);
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, WaitMs);
    // Progress rises to the whole size of that transfer.
    QVERIFY(progress.size() >= 2);
    qint64 last = -1;
    // Each progress signal carries the transfer number, the bytes sent so far and the total. The
    // bytes sent must rise strictly from one signal to the next, and the total must stay at the
    // picture's size.
    for (const QList<QVariant>& step : std::as_const(progress)) {
        QCOMPARE(step.at(0).value<quint32>(), transfer);
        QCOMPARE(step.at(2).value<qint64>(), picture.size());
        QVERIFY(step.at(1).value<qint64>() > last);
        last = step.at(1).value<qint64>();
    }
    // The last step reports the whole size, 2 * BlockBytes + 7.
    QCOMPARE(last, qint64(picture.size()));

    // And the first direction still works over the same connection.
    QVERIFY(ann.profile->SendStream(*deeAsAnnSees, "Textx|y", QByteArray("hello")) != 0);
    QVERIFY(deeReceived.wait(WaitMs));
    QCOMPARE(deeReceived.first().at(0).value<ReceivedResource>().stream->readAll(), QByteArray("hello"));

    // Ann leaving takes her off Dee's list.
    QSignalSpy shutdown(dee.manager.get(), &TetheringManager::remoteManagerShutdown);
    // Disabling Ann's manager must reach Dee as a remote shutdown.
    ann.manager->setEnabled(false);
    QVERIFY(shutdown.wait(WaitMs));
    QVERIFY(dee.manager->RemoteProfiles().isEmpty());
}

void TetheringTest::pairingFromBothSidesAtOnceKeepsOnePeerEach()
{
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    // Each side starts a pairing with the other before either one has finished.
    ann.manager->PairManager(addressOf(dee));
    dee.manager->PairManager(addressOf(ann));
    QTRY_COMPARE_WITH_TIMEOUT(ann.manager->RemoteProfiles().size(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(dee.manager->RemoteProfiles().size(), 1, WaitMs);
    // The second pairing might still add a duplicate profile after the first one settled. The
    // counts are checked again after the wait for that reason.
    QTest::qWait(300); // both pairings have settled
    QCOMPARE(ann.manager->RemoteProfiles().size(), 1);
    QCOMPARE(dee.manager->RemoteProfiles().size(), 1);

    QSignalSpy annReceived(ann.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy deeReceived(dee.profile, &TetheringAppProfile::resourceReceived);
    // The only remote profile each side knows is used, so the sends work over whichever pairing
    // survived.
    QVERIFY(ann.profile->SendStream(ann.manager->RemoteProfiles().first(), "Texta|b", QByteArray("to dee")) != 0);
    QVERIFY(dee.profile->SendStream(dee.manager->RemoteProfiles().first(), "Textc|d", QByteArray("to ann")) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(annReceived.size(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(deeReceived.size(), 1, WaitMs);
    QCOMPARE(annReceived.first().at(0).value<ReceivedResource>().stream->readAll(), QByteArray("to ann"));
    QCOMPARE(deeReceived.first().at(0).value<ReceivedResource>().stream->readAll(), QByteArray("to dee"));
}

void TetheringTest::aListenerCannotPushAtAProfileThePairingSideDoesNotHave()
{
    const QString receiveFolder = m_folder->filePath("received");
    QVERIFY(QDir().mkpath(receiveFolder));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(receiveFolder));
    QVERIFY(ann.manager->setEnabled(true));
    PushingListener pusher;
    // A resource addressed to a profile Ann does not have, with its full 100 bytes of data and a
    // Ping after it.
    pusher.push = beginFrame("CryvaultApp1:Nobody", "FEncrjunk.bin - Eve", 100)
        + frame(FrameType::ResourceData, QByteArray(100, 'j')) + frame(FrameType::Ping);
    QVERIFY(pusher.listen(QHostAddress::LocalHost));

    QSignalSpy received(ann.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy profiles(ann.manager.get(), &TetheringManager::endProfilesDiscovery);
    // The address is built by hand because the pusher is a bare QTcpServer, not a manager.
    ann.manager->PairManager({QString(), QString(), QHostAddress::LocalHost, pusher.serverPort()});
    QVERIFY(profiles.wait(WaitMs));
    // Gives the pushed frames time to arrive, so the checks below see whatever they caused.
    QTest::qWait(300);
    QCOMPARE(received.size(), 0);
    QVERIFY(filesIn(receiveFolder).isEmpty());
    QCOMPARE(ann.manager->RemoteProfiles().size(), 1); // the pairing itself stands
}

void TetheringTest::aPeerThatShutsDownLeavesTheProfileList()
{
    // Held in a unique_ptr so Dee's whole copy can be destroyed in the middle of the test.
    auto dee = std::make_unique<Peer>("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    QVERIFY(dee->manager->setEnabled(true));
    Peer cid("CryvaultApp1:Cid 3", loopbackSettings(m_folder->path()));
    QVERIFY(cid.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    QVERIFY(pair(ann, *dee));
    QVERIFY(pair(ann, cid));
    QCOMPARE(ann.manager->RemoteProfiles().size(), 2);

    // Read before the reset, because the identifier is gone once the manager is destroyed.
    const QString deeIdentifier = dee->manager->identifier();
    QSignalSpy shutdown(ann.manager.get(), &TetheringManager::remoteManagerShutdown);
    dee.reset(); // the copy closes
    QVERIFY(shutdown.wait(WaitMs));
    // The shutdown names the manager that left, and only Cid's profile remains.
    QCOMPARE(shutdown.first().at(0).toString(), deeIdentifier);
    const QList<RemoteProfile> left = ann.manager->RemoteProfiles();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().text, QString("CryvaultApp1:Cid 3"));
    QCOMPARE(ann.manager->PairedManagers().size(), 1);

    // Unpairing is ours, not a shutdown.
    ann.manager->UnPairManager(ann.manager->PairedManagers().first());
    QVERIFY(ann.manager->RemoteProfiles().isEmpty());
    QTest::qWait(200);
    QCOMPARE(shutdown.size(), 1);
}

void TetheringTest::resourcesArriveInOrderOnTheReceiversThread()
{
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    const auto deeProfile = pair(ann, dee);
    QVERIFY(deeProfile);

    QStringList order;
    QList<QByteArray> contents;
    QList<QThread*> threads;
    // The slot records its thread, the description and the stream's contents in the order the
    // signals arrive.
    connect(dee.profile, &TetheringAppProfile::resourceReceived, this, [&](const ReceivedResource& resource) {
        threads.append(QThread::currentThread());
        order.append(resource.description);
        contents.append(resource.stream->readAll());
    });
    QList<quint32> sentOrder;
    connect(ann.profile, &TetheringAppProfile::streamSent, this, [&](quint32 transfer) { sentOrder.append(transfer); });

    // Sent back to back, the way the Encrypt tab sends information, file
    // and tag; the middle one spans several blocks.
    const QByteArray big(3 * BlockBytes + 1, 'b');
    const quint32 first =
        ann.profile->SendStream(*deeProfile, "EncrpCryvaultApp1:Dee 42|AES GCM\r\n", QByteArray("info"));
    const quint32 second = ann.profile->SendStream(*deeProfile, "FEncra.enc - Ann", big);
    // An empty resource, to show that a zero-length stream is delivered too.
    const quint32 third = ann.profile->SendStream(*deeProfile, "FEncra.tag - Ann", QByteArray());
    QVERIFY(first && second && third);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, WaitMs);
    QCOMPARE(order, QStringList({"EncrpCryvaultApp1:Dee 42|AES GCM\r\n", "FEncra.enc - Ann", "FEncra.tag - Ann"}));
    QCOMPARE(contents, QList<QByteArray>({"info", big, QByteArray()}));
    // Every signal ran on the test's own thread, the thread where the profile lives.
    for (QThread* thread : std::as_const(threads))
        QCOMPARE(thread, QThread::currentThread());
    // The sender must also hear the three transfers end in the order they were sent.
    QTRY_COMPARE_WITH_TIMEOUT(sentOrder, QList<quint32>({first, second, third}), WaitMs);
}

void TetheringTest::sendRefusesWhatItCannotDeliver()
{
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    const auto deeProfile = pair(ann, dee);
    QVERIFY(deeProfile);

    // Refused before anything is sent: a description one character over MaxDescriptionBytes, a
    // null device, a file that was never opened, and a profile Dee does not have.
    QCOMPARE(ann.profile->SendStream(*deeProfile, QString(MaxDescriptionBytes + 1, u'd'), QByteArray("x")), 0u);
    QCOMPARE(ann.profile->SendStream(*deeProfile, "Textx|y", std::unique_ptr<QIODevice>()), 0u);
    auto unopened = std::make_unique<QFile>(m_folder->filePath("missing"));
    QCOMPARE(ann.profile->SendStream(*deeProfile, "Textx|y", std::move(unopened)), 0u);
    QCOMPARE(
        ann.profile->SendStream({deeProfile->managerIdentifier, "CryvaultApp1:Nobody"}, "Textx|y", QByteArray("x")),
        0u);

    // A stream left at its end (just written) is still sent from its start.
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    buffer->write("written just now");
    QSignalSpy received(dee.profile, &TetheringAppProfile::resourceReceived);
    QVERIFY(ann.profile->SendStream(*deeProfile, "Textx|y", std::move(buffer)) != 0);
    QVERIFY(received.wait(WaitMs));
    QCOMPARE(received.first().at(0).value<ReceivedResource>().stream->readAll(), QByteArray("written just now"));
}

void TetheringTest::aResourceThatCannotBeStoredIsReportedOnBothSides()
{
    // The receive folder does not exist, so Dee refuses everything it is sent.
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->filePath("no such folder")));
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    const auto deeProfile = pair(ann, dee);
    QVERIFY(deeProfile);

    QSignalSpy refused(dee.profile, &TetheringAppProfile::resourceRefused);
    QSignalSpy received(dee.profile, &TetheringAppProfile::resourceReceived);
    QSignalSpy failed(ann.profile, &TetheringAppProfile::sendFailed);
    QVERIFY(ann.profile->SendStream(*deeProfile, "FEncra.enc - Ann", QByteArray(1000, 'a')) != 0);
    // The sender's failure carries the peer's reason after a fixed lead-in.
    QVERIFY(failed.wait(WaitMs));
    // A folder that is not there has no free space to offer.
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, WaitMs);
    QCOMPARE(refused.first().at(0).toString(), QString("FEncra.enc - Ann"));
    QCOMPARE(refused.first().at(1).toString(), QString("not enough free space"));
    QCOMPARE(failed.first().at(1).toString(), QString("the peer refused the resource: not enough free space"));
    QCOMPARE(received.size(), 0);

    // A refusal ends that resource only: the pairing stands.
    QVERIFY(ann.profile->Connect(*deeProfile));
    QVERIFY(ann.profile->SendStream(*deeProfile, "Textx|y", QByteArray("x")) != 0);
    // The second send is refused for the same reason, since the folder is still missing, and the
    // sender is told a second time.
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 2, WaitMs);
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.last().at(1).toString(), QString("the peer refused the resource: not enough free space"));
    QVERIFY(ann.profile->Connect(*deeProfile));
}

// With a confirming profile the sender hears the receiver's verdict, not the
// arrival: nothing until it is given, in whatever order it is given, and a
// resource the receiver lets go without a word is a refusal.
void TetheringTest::aConfirmingReceiverDecidesWhatTheSenderHears()
{
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    // Set before the manager is enabled, so receptions are confirmed from the first one on.
    dee.profile->setConfirmsReceptions(true);
    QVERIFY(dee.manager->setEnabled(true));
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    const auto deeProfile = pair(ann, dee);
    QVERIFY(deeProfile);

    // The test keeps copies of each ReceivedResource. Calling saved() or refused() on a copy is
    // what tells the sender the outcome.
    QList<ReceivedResource> held;
    connect(dee.profile, &TetheringAppProfile::resourceReceived, this,
            [&](const ReceivedResource& resource) { held.append(resource); });
    QSignalSpy sent(ann.profile, &TetheringAppProfile::streamSent);
    QSignalSpy failed(ann.profile, &TetheringAppProfile::sendFailed);
    const quint32 first = ann.profile->SendStream(*deeProfile, "FEncra.enc - Ann", QByteArray(3 * BlockBytes, 'a'));
    const quint32 second = ann.profile->SendStream(*deeProfile, "FEncrb.enc - Ann", QByteArray("b"));
    const quint32 third = ann.profile->SendStream(*deeProfile, "FEncrc.enc - Ann", QByteArray("c"));
    QVERIFY(first && second && third);
    // All three arrive before any of them is decided.
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), 3, WaitMs);
    for (const ReceivedResource& resource : std::as_const(held))
        QVERIFY(resource.outcome);
    // Everything has arrived, nothing is decided: the sender is not told done.
    QTest::qWait(300);
    QCOMPARE(sent.size(), 0);
    QCOMPARE(failed.size(), 0);

    // Refusing the second resource first shows that verdicts need not follow the order of arrival.
    // The sender gets the transfer number and the receiver's own reason.
    held[1].refused("the disk is full");
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, WaitMs);
    QCOMPARE(failed.first().at(0).toUInt(), second);
    QCOMPARE(failed.first().at(2).toString(), QString("the disk is full"));
    QCOMPARE(sent.size(), 0);

    // Saving the first resource decides it. The refusal straight after it has no effect.
    held[0].saved();
    held[0].refused("too late"); // only the first word counts
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, WaitMs);
    QCOMPARE(sent.first().at(0).toUInt(), first);

    // Removing the test's copy of the third resource without a verdict reaches the sender as a
    // failure with its own fixed reason.
    held.removeLast(); // the receiver lets the third go unsaid
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, WaitMs);
    QCOMPARE(failed.last().at(0).toUInt(), third);
    QCOMPARE(failed.last().at(2).toString(), QString("the receiver did not keep it"));
    QCOMPARE(sent.size(), 1);

    // The connection stands after all that.
    QVERIFY(ann.profile->SendStream(*deeProfile, "FEncrd.enc - Ann", QByteArray("d")) != 0);
    // Two resources are still held, so a third entry means the fourth send has arrived.
    // held.last() is that fourth resource.
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), 3, WaitMs);
    held.last().saved();
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 2, WaitMs);
    QCOMPARE(failed.size(), 2);
}

void TetheringTest::findListsTheFamilyByTheProfilePrefix()
{
    // Dee shares with the encryption app only, Sid with the photo apps; Zed's
    // manager is not of the family.
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    Peer sid("SlidoraApp1:Sid 7", loopbackSettings(m_folder->path()));
    Peer zed("CryvaultApp1:Zed 1", loopbackSettings(m_folder->path()), "NotSlidora");
    for (Peer* peer : {&dee, &sid, &zed})
        QVERIFY(peer->manager->setEnabled(true));

    // Builds a LanShare for one profile and prefix. Announces go to the given ports, and discovery
    // ends after 500 ms. Returns null when enable() fails.
    auto shareFor = [&](const QString& profile, const QString& prefix, QList<quint16> ports) {
        auto share = std::make_unique<LanShare>();
        LanShare::Setup setup;
        setup.profileText = profile;
        setup.profilePrefix = prefix;
        setup.settings = loopbackSettings(m_folder->path());
        setup.settings.discoveryTimeoutMs = 500;
        for (const quint16 port : ports)
            setup.settings.announceTargets.append({QHostAddress::LocalHost, port});
        return share->enable(setup) ? std::move(share) : nullptr;
    };
    // All three announce ports. Each share sees whatever answers there and filters the list by its
    // prefix.
    const QList<quint16> everyone{dee.manager->announcePort(), sid.manager->announcePort(),
                                  zed.manager->announcePort()};
    auto ann = shareFor("CryvaultApp1:Ann 17", "CryvaultApp1", everyone);
    QVERIFY(ann);
    QSignalSpy ended(ann.get(), &LanShare::searchEnded);
    // sendEnabled stays off until the search has ended.
    ann->find();
    QVERIFY(!ann->sendEnabled());
    QVERIFY(ended.wait(WaitMs));
    QCOMPARE(ended.first().at(0).toInt(), 2); // Dee and Sid, not Zed
    // Only profiles that start with Ann's prefix are listed, so Sid's profile is left out even
    // though its manager answered.
    QTRY_COMPARE_WITH_TIMEOUT(ann->peers(), QStringList{"CryvaultApp1:Dee 42"}, WaitMs);
    // The first listed peer is selected by itself, which switches on sending and the connection.
    QCOMPARE(ann->selectedPeer(), 0);
    QVERIFY(ann->sendEnabled());
    QVERIFY(ann->connected());
    // The sender name is the profile text after the prefix and its colon: "Ann 17" for Ann's
    // profile.
    QCOMPARE(ann->senderName(), QString("Ann 17"));

    auto bea = shareFor("SlidoraApp1:Bea 3", "SlidoraApp1", everyone);
    QVERIFY(bea);
    bea->find();
    QTRY_COMPARE_WITH_TIMEOUT(bea->peers(), QStringList{"SlidoraApp1:Sid 7"}, WaitMs);

    // A manager outside the family alone: the buttons come on when it
    // answers, and nothing is listed.
    auto cid = shareFor("CryvaultApp1:Cid 5", "CryvaultApp1", {zed.manager->announcePort()});
    QVERIFY(cid);
    QSignalSpy cidEnded(cid.get(), &LanShare::searchEnded);
    cid->find();
    QVERIFY(cidEnded.wait(WaitMs));
    QCOMPARE(cidEnded.first().at(0).toInt(), 0);
    QVERIFY(cid->sendEnabled());
    QVERIFY(cid->peers().isEmpty());
    // With nothing listed there is no peer to send to, so send returns 0.
    QCOMPARE(cid->send("Textx|y", std::make_unique<QBuffer>(), "x"), 0u);

    // The only listed peer closes its app: the list empties, Send goes off.
    dee.manager->setEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(ann->peers().isEmpty(), WaitMs);
    QVERIFY(!ann->sendEnabled());
}

void TetheringTest::parallelGuessesGetNoMoreThanTheFreeAttempts()
{
    LanSettings deeSettings = loopbackSettings(m_folder->path());
    // Two failures are free, and the 60 s penalty is long enough to cover the whole test.
    deeSettings.freeFailedAttempts = 2;
    deeSettings.firstPenaltyMs = 60000;
    Peer dee("CryvaultApp1:Dee 42", deeSettings);
    QVERIFY(dee.manager->setEnabled(true));
    LanSettings wrong = loopbackSettings(m_folder->path());
    wrong.password = "0000";
    Peer eve("CryvaultApp1:Eve", wrong);
    QVERIFY(eve.manager->setEnabled(true));

    QSignalSpy tried(dee.manager.get(), &TetheringManager::pairingRefused);
    QSignalSpy failed(eve.manager.get(), &TetheringManager::pairingFailed);
    constexpr int Guesses = 16;
    // Sixteen pairings are started back to back without waiting. The limit has to hold even for
    // attempts that run in parallel.
    for (int i = 0; i < Guesses; ++i)
        eve.manager->PairManager(addressOf(dee));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), Guesses, WaitMs);
    QTest::qWait(200);
    // Only the free attempts got as far as testing the password.
    QCOMPARE(tried.size(), 2);
    // Counts the failures whose message says the password did not match. Exactly the two free
    // attempts got that far; the rest were turned away with another message.
    int namedThePassword = 0;
    for (const QList<QVariant>& failure : std::as_const(failed))
        namedThePassword += failure.at(1).toString().startsWith("The pairing password does not match") ? 1 : 0;
    QCOMPARE(namedThePassword, 2);
}

// A listener without the password that follows the protocol with its own
// scalar: the sender completes the exchange, sends only its offer and its
// share, and the one guess fails online with the usual message on the
// sender. (What the record allows offline is PairingGuessTest's subject.)
void TetheringTest::aFakeListenerGetsOneOnlineGuess()
{
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    // The sender connects to a server that only hands the connection over. The test then plays the
    // listener by hand.
    DescriptorServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost));
    QSignalSpy failed(ann.manager.get(), &TetheringManager::pairingFailed);
    ann.manager->PairManager({QString(), QString(), QHostAddress::LocalHost, fake.serverPort()});
    QTRY_COMPARE_WITH_TIMEOUT(fake.descriptors.size(), 1, WaitMs);

    QSslSocket socket;
    // The accepted descriptor becomes a QSslSocket. The pairing is spoken on it in plain text
    // first, and TLS is tried afterwards.
    QVERIFY(socket.setSocketDescriptor(fake.descriptors.first()));
    testing::ListenerRecord record;
    // The listener's own scalar, ScalarBytes bytes of 0x07, passed in place of a fresh one.
    const QByteArray scalar(PairingKey::ScalarBytes, '\x07');
    // Pairing with the wrong password "0000" still yields a key. A mismatch only shows when TLS is
    // tried with that key.
    const std::unique_ptr<PairingKey> key =
        testing::pairAsListener(socket, "0000", "mallory-id", FamilyManagerText, scalar, &record);
    QVERIFY(key);
    // The record holds what the sender gave out: its identifier, a session id of the expected
    // size, its share, and the family text.
    QCOMPARE(record.offer.identifier, ann.manager->identifier());
    QCOMPARE(record.offer.sessionId.size(), SessionIdBytes);
    QCOMPARE(record.finish.share.size(), ShareBytes);
    QCOMPARE(record.finish.text, FamilyManagerText);

    // The fake plays TLS client with its derived key. The sender's key is derived from a different
    // password, so the handshake must fail.
    QSslConfiguration configuration = versionTwoConfiguration();
    socket.setSslConfiguration(configuration);
    connect(&socket, &QSslSocket::preSharedKeyAuthenticationRequired, this, [&key](QSslPreSharedKeyAuthenticator* a) {
        a->setIdentity("cryvault-lan-3");
        a->setPreSharedKey(key->key());
    });
    socket.startClientEncryption();
    QVERIFY(!socket.waitForEncrypted(WaitMs));
    // The failed TLS handshake is reported to the sender as a password mismatch on the fake's
    // address.
    QVERIFY(failed.wait(WaitMs));
    QCOMPARE(failed.first().at(1).toString(), QString("The pairing password does not match on 127.0.0.1"));
    QVERIFY(ann.manager->RemoteProfiles().isEmpty());
}

void TetheringTest::otherVersionsAreToldTheVersions()
{
    Peer dee("CryvaultApp1:Dee 42", loopbackSettings(m_folder->path()));
    QVERIFY(dee.manager->setEnabled(true));

    // A version-2 copy connects: it gets TLS's protocol version alert.
    QSslSocket old;
    old.setSslConfiguration(versionTwoConfiguration());
    connect(&old, &QSslSocket::preSharedKeyAuthenticationRequired, this, [](QSslPreSharedKeyAuthenticator* a) {
        a->setIdentity("cryvault-lan");
        a->setPreSharedKey(versionTwoKey(a->identityHint()));
    });
    old.connectToHostEncrypted(QStringLiteral("127.0.0.1"), dee.manager->listenPort());
    QVERIFY(!old.waitForEncrypted(WaitMs));
    // The error string is shown when the check fails, to make the alert that came back visible.
    QVERIFY2(old.errorString().contains("protocol version"), qPrintable(old.errorString()));

    // This copy pairs with a version-2 listener, which drops the offer
    // without a word (its TLS library sends no alert for non-TLS bytes).
    Peer ann("CryvaultApp1:Ann 17", loopbackSettings(m_folder->path()));
    QVERIFY(ann.manager->setEnabled(true));
    VersionTwoListener versionTwo;
    QVERIFY(versionTwo.listen(QHostAddress::LocalHost));
    QSignalSpy failed(ann.manager.get(), &TetheringManager::pairingFailed);
    // Ann sends a plain pairing Offer to a server that expects TLS. That server closes without a
    // reply, and Ann's message gives both possible causes.
    ann.manager->PairManager({QString(), QString(), QHostAddress::LocalHost, versionTwo.serverPort()});
    QVERIFY(failed.wait(WaitMs));
    QCOMPARE(failed.first().at(1).toString(),
             QString("127.0.0.1 closed the connection without pairing: it runs an earlier version of the sharing "
                     "protocol than this copy (3), or it turns this address away after failed attempts"));

    // A later version's offer: the listener answers with its own version.
    QTcpSocket later;
    later.connectToHost(QHostAddress::LocalHost, dee.manager->listenPort());
    QVERIFY(later.waitForConnected(WaitMs));
    testing::writeAll(
        later,
        pairingMessage(PairingMessageType::Offer, PairingOffer{QByteArray(SessionIdBytes, 'f'), "future"}.encode(), 4));
    PairingHeader header;
    const std::optional<QByteArray> payload = testing::readPairingMessage(later, header);
    QVERIFY(payload);
    // Dee answers with its own version in the header, an Answer type and an empty payload, and
    // then closes.
    QCOMPARE(header.version, ProtocolVersion);
    QCOMPARE(header.type, PairingMessageType::Answer);
    QVERIFY(payload->isEmpty());
    // The connection may already be closed by the time the answer has been read, or it closes soon
    // after.
    QVERIFY(later.state() == QAbstractSocket::UnconnectedState || later.waitForDisconnected(WaitMs));

    // And this copy pairing with a later version's listener says so.
    DescriptorServer future;
    QVERIFY(future.listen(QHostAddress::LocalHost));
    QSignalSpy failedAgain(ann.manager.get(), &TetheringManager::pairingFailed);
    ann.manager->PairManager({QString(), QString(), QHostAddress::LocalHost, future.serverPort()});
    QTRY_COMPARE_WITH_TIMEOUT(future.descriptors.size(), 1, WaitMs);
    QTcpSocket futureSocket;
    QVERIFY(futureSocket.setSocketDescriptor(future.descriptors.first()));
    // Reads Ann's Offer, then replies with an empty Answer marked version 4. Ann must report both
    // versions instead of a password mismatch.
    QVERIFY(testing::readPairingMessage(futureSocket, header));
    testing::writeAll(futureSocket, pairingMessage(PairingMessageType::Answer, {}, 4));
    QVERIFY(failedAgain.wait(WaitMs));
    QCOMPARE(failedAgain.first().at(1).toString(),
             QString("127.0.0.1 runs another version of the sharing protocol (4, this copy 3)"));
}

// Runs the tests with a QCoreApplication event loop and no GUI. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TetheringTest)
#include "TetheringTest.moc"
