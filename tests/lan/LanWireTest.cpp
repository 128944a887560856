// The pieces of the LAN facility that need no network: key derivation,
// frame limits, payload parsing, description reading, guess throttling.
#include "lan/FailureThrottle.h"
#include "lan/LanSettings.h"
#include "lan/PairingKey.h"
#include "lan/ReceivedFileSaver.h"
#include "lan/ResourceDescription.h"
#include "lan/WireFormat.h"

#include <openssl/evp.h>

#include <QtTest>

using namespace lan;

class LanWireTest : public QObject {
    Q_OBJECT
private slots:
    void pairingKeyMatchesOpenSslPbkdf2_data();
    void pairingKeyMatchesOpenSslPbkdf2();
    void freshHintsDiffer();
    void frameHeaderLimits_data();
    void frameHeaderLimits();
    void everyTruncationOfAPayloadIsRefused();
    void overLongTextsAreRefused();
    void descriptionParts_data();
    void descriptionParts();
    void plainFileNames_data();
    void plainFileNames();
    void throttleWaitsDoubleAfterTheFreeAttempts();
    void throttleCountsHandshakesInProgress();
    void sentDescriptions_data();
    void sentDescriptions();
    void senderNames();
    void savedNames_data();
    void savedNames();
    void savingNeverReplacesOrFollowsALink();
    void savingRefusesNamesWithNothingLeft();
};

// OpenSSL's PBKDF2 is the independent oracle for our derivation.
static QByteArray opensslPbkdf2(const QByteArray& password, const QByteArray& salt)
{
    QByteArray out(PairingKey::KeyBytes, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                      int(salt.size()), PairingKey::Iterations, EVP_sha256(), int(out.size()),
                      reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

void LanWireTest::pairingKeyMatchesOpenSslPbkdf2_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("hint");
    QTest::newRow("default password") << DefaultPairingPassword << QByteArray("cryvault-lan-1:00112233");
    QTest::newRow("non-ASCII password, empty hint") << QString::fromUtf8("pässwörd ключ") << QByteArray();
    QTest::newRow("long password") << QString(200, u'x') << PairingKey::freshHint();
}

void LanWireTest::pairingKeyMatchesOpenSslPbkdf2()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, hint);
    QCOMPARE(PairingKey::derive(password, hint), opensslPbkdf2(password.toUtf8(), "cryvault-lan-psk" + hint));
}

void LanWireTest::freshHintsDiffer()
{
    const QByteArray a = PairingKey::freshHint();
    QVERIFY(a.size() <= PairingKey::MaxHintBytes);
    QVERIFY(a != PairingKey::freshHint());
}

void LanWireTest::frameHeaderLimits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("data block of 1 MiB") << 3 << quint32(1 << 20) << true;
    QTest::newRow("data block over 1 MiB") << 3 << quint32((1 << 20) + 1) << false;
    QTest::newRow("hello at its limit") << 1 << quint32(MaxControlPayload) << true;
    QTest::newRow("hello over its limit") << 1 << quint32(MaxControlPayload + 1) << false;
    QTest::newRow("resource header of 4 GiB") << 2 << quint32(0xFFFFFFFF) << false;
    QTest::newRow("ack with 4 bytes") << 4 << quint32(4) << true;
    QTest::newRow("ack with 5 bytes") << 4 << quint32(5) << false;
    QTest::newRow("ping with a payload") << 6 << quint32(1) << false;
    QTest::newRow("bye") << 7 << quint32(0) << true;
    QTest::newRow("type 0") << 0 << quint32(0) << false;
    QTest::newRow("cancelled") << 8 << quint32(4) << true;
    QTest::newRow("cancelled with more") << 8 << quint32(5) << false;
    QTest::newRow("type 9") << 9 << quint32(0) << false;
    QTest::newRow("type 255") << 255 << quint32(0) << false;
}

void LanWireTest::frameHeaderLimits()
{
    QFETCH(int, type);
    QFETCH(quint32, length);
    QFETCH(bool, accepted);
    PayloadWriter header;
    header.u8(quint8(type)).u32(length);
    const auto parsed = parseFrameHeader(header.bytes());
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted) {
        QCOMPARE(int(parsed->type), type);
        QCOMPARE(parsed->length, length);
    }
    QVERIFY(!parseFrameHeader(header.bytes().left(4)));
}

void LanWireTest::everyTruncationOfAPayloadIsRefused()
{
    const Hello hello{"id-1", "Slidora", {"CryvaultApp1:Ann 17", "SlidoraApp1:Ann 17"}};
    const QByteArray helloBytes = hello.encode();
    const auto decoded = Hello::decode(helloBytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->profileTexts, hello.profileTexts);
    QCOMPARE(decoded->managerText, hello.managerText);
    for (qsizetype cut = 0; cut < helloBytes.size(); ++cut)
        QVERIFY2(!Hello::decode(helloBytes.left(cut)), qPrintable(QString::number(cut)));
    QVERIFY(!Hello::decode(helloBytes + 'x'));

    const ResourceBegin begin{7, "CryvaultApp1:Dee 42", "FEncrreport.pdf.enc - Ann", 123456789012ULL};
    const QByteArray beginBytes = begin.encode();
    const auto decodedBegin = ResourceBegin::decode(beginBytes);
    QVERIFY(decodedBegin);
    QCOMPARE(decodedBegin->size, begin.size);
    QCOMPARE(decodedBegin->description, begin.description);
    for (qsizetype cut = 0; cut < beginBytes.size(); ++cut)
        QVERIFY2(!ResourceBegin::decode(beginBytes.left(cut)), qPrintable(QString::number(cut)));
    QVERIFY(!ResourceBegin::decode(beginBytes + 'x'));
}

void LanWireTest::overLongTextsAreRefused()
{
    ResourceBegin begin{1, "p", QString(MaxDescriptionBytes, u'a'), 0};
    QVERIFY(!begin.encode().isEmpty());
    begin.description.append(u'a');
    QVERIFY(begin.encode().isEmpty());

    // A header whose description claims more than the limit, though the
    // frame itself would fit: refused before the text is read.
    PayloadWriter hostile;
    hostile.u32(1);
    hostile.shortText("p");
    hostile.u32(MaxDescriptionBytes + 1);
    QByteArray payload = hostile.bytes() + QByteArray(MaxDescriptionBytes + 1, 'a');
    payload += QByteArray(8, '\0');
    QVERIFY(!ResourceBegin::decode(payload));

    PayloadWriter manyProfiles;
    manyProfiles.u8(ProtocolVersion);
    manyProfiles.shortText("id");
    manyProfiles.shortText("Slidora");
    manyProfiles.u16(MaxProfiles + 1);
    for (int i = 0; i <= MaxProfiles; ++i)
        manyProfiles.shortText("x");
    QVERIFY(!Hello::decode(manyProfiles.bytes()));
}

void LanWireTest::descriptionParts_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("sender");
    QTest::newRow("media") << "Mediasong.mp3 - Ann" << "Media" << "song.mp3" << "Ann";
    QTest::newRow("encrypted file") << "FEncrreport.pdf.enc - Dee 42" << "FEncr" << "report.pdf.enc" << "Dee 42";
    QTest::newRow("hyphen in the sender") << "Mediasong.mp3 - Ann-Li" << "Media" << "song.mp3 - Ann" << "Li";
    QTest::newRow("picture") << "PictureCryvaultApp1:Dee 42|C:\\Pics\\cat.jpg" << "Picture" << "cat.jpg"
                             << "PictureCryvaultApp1:Dee 42";
    QTest::newRow("information text")
        << "EncrpCryvaultApp1:Dee 42|AES\r\nCBC\r\nC:\\x\\a.enc\r\n" << "Encrp" << "a.enc"
        << "EncrpCryvaultApp1:Dee 42";
    QTest::newRow("picture, native path") << "PictureCryvaultApp1:Dee 42|/home/ann/cat.jpg" << "Picture"
                                          << "cat.jpg" << "PictureCryvaultApp1:Dee 42";
    QTest::newRow("unknown tag") << "Hello - you" << "" << "" << "you";
}

void LanWireTest::descriptionParts()
{
    QFETCH(QString, description);
    const ResourceDescription parts(description);
    QTEST(parts.tag(), "tag");
    QTEST(parts.fileName(), "fileName");
    QTEST(parts.sender(), "sender");
}

void LanWireTest::plainFileNames_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "report.pdf.enc" << "report.pdf.enc";
    QTest::newRow("parent folders, slash") << "../../etc/passwd" << "passwd";
    QTest::newRow("parent folders, backslash") << "..\\..\\boot.ini" << "boot.ini";
    QTest::newRow("drive") << "C:autoexec.bat" << "autoexec.bat";
    QTest::newRow("absolute") << "/root/.ssh/authorized_keys" << "authorized_keys";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("dot") << " . " << "";
    QTest::newRow("ends in a separator") << "dir/" << "";
    QTest::newRow("control character") << QString("a\nb") << "";
    QTest::newRow("blanks kept inside") << "  my file.txt " << "my file.txt";
}

void LanWireTest::plainFileNames()
{
    QFETCH(QString, received);
    QTEST(ResourceDescription::plainFileName(received), "plain");
}

void LanWireTest::throttleWaitsDoubleAfterTheFreeAttempts()
{
    FailureThrottle throttle(2, 1000, 4000);
    const QHostAddress guesser("192.0.2.1");
    const QHostAddress other("192.0.2.2");
    throttle.recordFailure(guesser, 0);
    throttle.recordFailure(guesser, 10);
    QVERIFY(throttle.admits(guesser, 10)); // two free failures
    throttle.recordFailure(guesser, 20);
    QVERIFY(!throttle.admits(guesser, 1019));
    QVERIFY(throttle.admits(guesser, 1020));
    throttle.recordFailure(guesser, 1020);
    QVERIFY(!throttle.admits(guesser, 3019));
    QVERIFY(throttle.admits(guesser, 3020));
    throttle.recordFailure(guesser, 3020);
    throttle.recordFailure(guesser, 3021);
    QVERIFY(!throttle.admits(guesser, 7020)); // capped at 4 s
    QVERIFY(throttle.admits(guesser, 7021));
    QVERIFY(throttle.admits(other, 3021));
    throttle.recordSuccess(guesser);
    QVERIFY(throttle.admits(guesser, 3022));
}

void LanWireTest::throttleCountsHandshakesInProgress()
{
    // Sixteen connections at once from one address: only the free attempts
    // start; once they have failed, one at a time, one per penalty window.
    FailureThrottle throttle(5, 1000, 60000);
    const QHostAddress guesser("192.0.2.1");
    int started = 0;
    for (int i = 0; i < 16; ++i) {
        if (throttle.admits(guesser, 0)) {
            throttle.recordStart(guesser);
            ++started;
        }
    }
    QCOMPARE(started, 5);
    for (int i = 0; i < 5; ++i)
        throttle.recordFailure(guesser, 100);
    QVERIFY(throttle.admits(guesser, 100));
    throttle.recordStart(guesser);
    QVERIFY(!throttle.admits(guesser, 100)); // one guess in flight is all
    throttle.recordFailure(guesser, 200);
    QVERIFY(!throttle.admits(guesser, 1199));
    QVERIFY(throttle.admits(guesser, 1200));
    throttle.recordStart(guesser);
    QVERIFY(!throttle.admits(guesser, 5000));
    // A handshake that was dropped unfinished gives its place back.
    throttle.recordAbandoned(guesser);
    QVERIFY(throttle.admits(guesser, 5000));

    // A peer with the password is not held up by its own parallel pairings.
    FailureThrottle fresh(5, 1000, 60000);
    const QHostAddress friendly("192.0.2.7");
    for (int i = 0; i < 3; ++i) {
        QVERIFY(fresh.admits(friendly, 0));
        fresh.recordStart(friendly);
    }
    for (int i = 0; i < 3; ++i)
        fresh.recordSuccess(friendly);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(fresh.admits(friendly, 0));
        fresh.recordStart(friendly);
    }
}

void LanWireTest::sentDescriptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("picture") << "picture" << "PictureCryvaultApp1:Dee 42|/home/ann/cat.jpg";
    QTest::newRow("text") << "text" << "TextCryvaultApp1:Dee 42|/home/ann/notes.txt";
    QTest::newRow("media") << "media" << "Mediacat.jpg - Ann";
    QTest::newRow("information") << "information" << "EncrpCryvaultApp1:Dee 42|AES\r\nCBC\r\n";
    QTest::newRow("encrypted file") << "encrypted" << "FEncrcat.jpg - Ann";
}

void LanWireTest::sentDescriptions()
{
    QFETCH(QString, kind);
    const QString peer = "CryvaultApp1:Dee 42";
    const QString path = kind == "text" ? "/home/ann/notes.txt" : "/home/ann/cat.jpg";
    QString made;
    if (kind == "picture")
        made = ResourceDescription::picture(peer, path);
    else if (kind == "text")
        made = ResourceDescription::text(peer, path);
    else if (kind == "media")
        made = ResourceDescription::media(path, "Ann");
    else if (kind == "information")
        made = ResourceDescription::information(peer, "AES\r\nCBC\r\n");
    else
        made = ResourceDescription::encryptedFile(path, "Ann");
    QTEST(made, "description");
    // What one side writes the other reads back.
    const ResourceDescription read(made);
    QCOMPARE(read.tag(), made.left(read.tag().size()));
    QVERIFY(!read.tag().isEmpty());
    if (kind == "media" || kind == "encrypted") {
        QCOMPARE(read.fileName(), QString("cat.jpg"));
        QCOMPARE(read.sender(), QString("Ann"));
    }
    QCOMPARE(ResourceDescription::encryptedFile("C:\\x\\a.tag", "17"), QString("FEncra.tag - 17"));
}

void LanWireTest::senderNames()
{
    QCOMPARE(ResourceDescription::senderName("Ann", "CryvaultApp1:Ann 17"), QString("Ann"));
    QCOMPARE(ResourceDescription::senderName("", "CryvaultApp1:17"), QString("17"));
    QCOMPARE(ResourceDescription::senderName("  ", "SlidoraApp1:103"), QString("103"));
}

void LanWireTest::savedNames_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("third"); // under the number 3
    QTest::newRow("plain") << "report.pdf.enc" << "report.pdf.enc" << "report (3).pdf.enc";
    QTest::newRow("no extension") << "README" << "README" << "README (3)";
    QTest::newRow("dot file") << ".bashrc" << "bashrc" << "bashrc (3)";
    QTest::newRow("dots first") << "...profile.sh" << "profile.sh" << "profile (3).sh";
    QTest::newRow("hidden in a folder") << "../.ssh/.authorized_keys" << "authorized_keys" << "authorized_keys (3)";
    QTest::newRow("nothing but dots") << "...." << "" << "";
    // Format characters would make the name read as another one.
    QTest::newRow("right-to-left override") << QString("invoice") + QChar(0x202E) + "fdp.exe" << "invoice_fdp.exe"
                                            << "invoice_fdp (3).exe";
    QTest::newRow("isolate and zero width") << QString("a") + QChar(0x2066) + "b" + QChar(0x200B) + ".txt" << "a_b_.txt"
                                            << "a_b_ (3).txt";
    // Longer than a file system takes: shortened before the extensions,
    // never inside a character.
    constexpr int Max = ReceivedFileSaver::MaxNameBytes;
    QTest::newRow("too long") << QString(300, u'x') + ".pdf.enc" << QString(Max - 8, u'x') + ".pdf.enc"
                              << QString(Max - 8, u'x') + " (3).pdf.enc";
    QTest::newRow("too long in two-byte characters")
        << QString(200, QChar(0xE4)) + ".txt" << QString((Max - 4) / 2, QChar(0xE4)) + ".txt"
        << QString((Max - 4) / 2, QChar(0xE4)) + " (3).txt";
    QTest::newRow("too long with a long extension")
        << "a." + QString(300, u'y') + ".zip" << "a." + QString(Max - 6, u'y') + ".zip"
        << "a (3)." + QString(Max - 6, u'y') + ".zip";
}

void LanWireTest::savedNames()
{
    QFETCH(QString, received);
    QFETCH(QString, saved);
    QCOMPARE(ReceivedFileSaver::savedName(received), saved);
    if (!saved.isEmpty())
        QTEST(ReceivedFileSaver::numberedName(saved, 3), "third");
}

void LanWireTest::savingNeverReplacesOrFollowsALink()
{
    QTemporaryDir root;
    const QString folder = root.filePath("RecvFiles");
    QVERIFY(QDir().mkpath(folder));
    const QString outside = root.filePath("outside.txt");
    QFile planted(outside);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("precious");
    planted.close();
    QFile mine(QDir(folder).filePath("report.pdf.enc"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own");
    mine.close();
    QVERIFY(QFile::link(outside, QDir(folder).filePath("notes.txt")));
    QVERIFY(QFile::link(root.filePath("nowhere"), QDir(folder).filePath("song.mp3")));

    struct Case {
        QString name;
        QByteArray content;
        QString expected;
    };
    const Case cases[] = {
        {"report.pdf.enc", "first", "report (1).pdf.enc"},
        {"..\\report.pdf.enc", "second", "report (2).pdf.enc"},
        {"notes.txt", "through the link?", "notes (1).txt"},
        {"song.mp3", "dangling link", "song (1).mp3"},
        {".profile", "dot", "profile"},
    };
    for (const Case& c : cases) {
        QBuffer stream;
        stream.setData(c.content);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        stream.seek(stream.size()); // the saver starts from the beginning
        const ReceivedFileSaver::Result result = ReceivedFileSaver::save(stream, folder, c.name);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.path, QDir(folder).filePath(c.expected));
        QFile saved(result.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), c.content);
    }
    QFile original(QDir(folder).filePath("report.pdf.enc"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("the user's own"));
    QVERIFY(planted.open(QIODevice::ReadOnly));
    QCOMPARE(planted.readAll(), QByteArray("precious"));
    QVERIFY(!QFileInfo::exists(root.filePath("nowhere")));
    // Nothing left half-way.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 8);

    // A cancelled save leaves nothing behind.
    QBuffer big;
    big.setData(QByteArray(3 * BlockBytes, 'b'));
    QVERIFY(big.open(QIODevice::ReadOnly));
    const auto cancelled = ReceivedFileSaver::save(big, folder, "big.bin", [](qint64 done, qint64) {
        return done < BlockBytes;
    });
    QVERIFY(cancelled.cancelled);
    QVERIFY(cancelled.path.isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 8);
}

void LanWireTest::savingRefusesNamesWithNothingLeft()
{
    QTemporaryDir root;
    for (const QString& name : {QString(".."), QString("dir/"), QString("..."), QString("a\u0007b")}) {
        QBuffer stream;
        stream.setData("x");
        QVERIFY(stream.open(QIODevice::ReadOnly));
        const auto result = ReceivedFileSaver::save(stream, root.path(), name);
        QVERIFY2(!result.error.isEmpty(), qPrintable(name));
        QVERIFY(result.path.isEmpty());
    }
    QVERIFY(QDir(root.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    QBuffer stream;
    stream.setData("x");
    QVERIFY(stream.open(QIODevice::ReadOnly));
    QVERIFY(!ReceivedFileSaver::save(stream, root.filePath("missing"), "a.txt").error.isEmpty());
}

QTEST_GUILESS_MAIN(LanWireTest)
#include "LanWireTest.moc"
