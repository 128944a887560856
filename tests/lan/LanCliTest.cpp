// cryvault-cli lan listen, send and discover, end to end on loopback.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifndef CRYVAULT_CLI_PATH
#error "CRYVAULT_CLI_PATH must name the cryvault-cli binary"
#endif

namespace {

// Shared limit in milliseconds for every start, finish and port-reading wait below, so a hung CLI
// fails a test instead of blocking it forever.
constexpr int WaitMs = 20000;

// Runs the command line to its end and returns its exit status.
int runCli(const QStringList& arguments, QByteArray* out = nullptr, QByteArray* err = nullptr)
{
    QProcess process;
    process.start(CRYVAULT_CLI_PATH, arguments);
    // On timeout the child is killed and reaped before returning, so QProcess is never destroyed
    // while still running; -1 then covers both a timeout and a crash.
    if (!process.waitForFinished(WaitMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    // A crash is also reported as -1 rather than its meaningless exitCode, so comparisons against
    // 0, 1 or 2 fail for it.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A running `lan listen` with its ports.
struct Listener {
    QProcess process;
    QString listenPort;
    QString announcePort;

    // Passes port 0 for both sockets so the system picks free ports, then reads stderr until a
    // line naming "discovery port" appears or WaitMs passes, and parses the two numbers from "port
    // N, discovery port M". Returns false when the process did not start or nothing matched; both
    // port strings are then empty.
    bool start(const QStringList& extra,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        process.start(CRYVAULT_CLI_PATH, QStringList{"lan", "listen", "--port", "0", "--announce-port", "0"} + extra);
        if (!process.waitForStarted(WaitMs))
            return false;
        QByteArray errors;
        QElapsedTimer timer;
        timer.start();
        // Stderr accumulates across reads because the announcing line may arrive split over
        // several chunks; each wait is capped at 200 ms so the elapsed check is revisited.
        while (!errors.contains("discovery port") && timer.elapsed() < WaitMs) {
            process.waitForReadyRead(200);
            errors += process.readAllStandardError();
        }
        const auto ports = QRegularExpression("port (\\d+), discovery port (\\d+)").match(QString::fromUtf8(errors));
        listenPort = ports.captured(1);
        announcePort = ports.captured(2);
        return ports.hasMatch();
    }
    // Kills a listener still running when the object goes out of scope, for example after a failed
    // QVERIFY returns early, so no child outlives its test.
    ~Listener()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// A file system of 1 MiB mounted on a folder for the life of the object.
struct SmallFileSystem {
    QString folder;
    bool mounted = false;
    QString error;

    // Runs mount synchronously on an existing folder. Mounting usually needs privileges, so
    // mounted records success and error keeps mount's trimmed stderr for the skip message.
    explicit SmallFileSystem(const QString& path)
        : folder(path)
    {
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", path});
        mounted = mount.waitForFinished(WaitMs) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        error = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    // Unmounts only what this object mounted. It must be destroyed before the QTemporaryDir
    // holding the folder, which declaring it later in the test guarantees.
    ~SmallFileSystem()
    {
        if (mounted)
            QProcess::execute("umount", {folder});
    }
};

// Each byte is the low eight bits of i*31 plus i/512, so equal sizes give equal content for
// comparing with what was saved; i=512 gives 15873, whose low byte is 1.
QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + (i >> 9));
    return bytes;
}

// Returns an empty string when the file cannot be opened or not every byte is written, which
// callers check with isEmpty; reusing a name overwrites the earlier input.
QString writeInput(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

} // namespace

class LanCliTest : public QObject {
    Q_OBJECT
private slots:
    void listenSendAndDiscover();
    void usageErrors();
    void listenKeepsWhatTheFolderHolds();
    void discoverSaysWhatWentWrong();
    void aListenerEndedBySignalLeavesNothingBehind();
    void theSenderLearnsWhatTheListenerCouldNotSave();
    void aNameThatReordersItselfIsSavedPlain();
};

void LanCliTest::listenSendAndDiscover()
{
    QTemporaryDir folder;
    const QString saveDir = folder.filePath("save");
    QVERIFY(QDir().mkpath(saveDir));
    QFile input(folder.filePath("report.pdf.enc"));
    QVERIFY(input.open(QIODevice::WriteOnly));
    QByteArray content;
    // 300000 bytes of i*7, large enough that a transfer is more than one small write.
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7));
    input.write(content);
    input.close();

    // With --count 2 the listener exits after two received files; the test expects the refused
    // wrong-password send not to count toward that.
    QProcess listener;
    listener.start(CRYVAULT_CLI_PATH,
                   {"lan", "listen", "--port", "0", "--announce-port", "0", "--profile", "CryvaultApp1:Dee 42",
                    "--save-dir", saveDir, "--count", "2"});
    QVERIFY(listener.waitForStarted(WaitMs));
    QByteArray errors;
    // QTRY re-evaluates the whole expression, appending newly read stderr on each try until the
    // announcing line is present.
    QTRY_VERIFY_WITH_TIMEOUT((errors += listener.readAllStandardError()).contains("discovery port"), WaitMs);
    const auto ports = QRegularExpression("port (\\d+), discovery port (\\d+)").match(QString::fromUtf8(errors));
    QVERIFY(ports.hasMatch());
    const QString to = "127.0.0.1:" + ports.captured(1);

    QByteArray found;
    QCOMPARE(
        runCli({"lan", "discover", "--announce-port", ports.captured(2), "--address", "127.0.0.1", "--timeout", "1"},
               &found),
        0);
    // Discovery prints one tab-separated line per peer: a fixed name, the address, the listen port
    // and the text given with --profile.
    QCOMPARE(found, "Slidora\t127.0.0.1\t" + ports.captured(1).toUtf8() + "\tCryvaultApp1:Dee 42\n");

    // A wrong password is a failure and delivers nothing.
    QCOMPARE(
        runCli({"lan", "send", "--to", to, "--password", "1234", "--description", "Textx|y", "--in", input.fileName()}),
        1);
    // A received name never leaves the save folder.
    QCOMPARE(runCli({"lan", "send", "--to", to, "--description", "FEncr..\\..\\report.pdf.enc - Ann", "--in",
                     input.fileName()}),
             0);
    // A "Text" description carrying a path-like tail is still saved under a generated name,
    // Text-1.txt, not under that path.
    QCOMPARE(runCli({"lan", "send", "--to", to, "--description", "TextCryvaultApp1:Dee 42|C:\\notes.txt", "--in",
                     input.fileName()}),
             0);

    QVERIFY(listener.waitForFinished(WaitMs));
    QCOMPARE(listener.exitCode(), 0);
    const QList<QByteArray> lines = listener.readAllStandardOutput().split('\n');
    // Two lines each ending in a newline split into three parts, the last one empty.
    QCOMPARE(lines.size(), 3); // two lines and the end
    const QString savedFile = QDir(saveDir).filePath("report.pdf.enc");
    const QString savedText = QDir(saveDir).filePath("Text-1.txt");
    // The "..\\..\\" in the received name is dropped, so the file lands directly in saveDir as
    // report.pdf.enc.
    QCOMPARE(lines[0], QString("FEncr\t%1\t300000").arg(savedFile).toUtf8());
    QCOMPARE(lines[1], QString("Text\t%1\t300000").arg(savedText).toUtf8());
    for (const QString& path : {savedFile, savedText}) {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
    }
    // Exactly two files: the refused send left nothing behind in the folder.
    QCOMPARE(QDir(saveDir).entryList(QDir::Files).size(), 2);
}

void LanCliTest::usageErrors()
{
    // Exit status 2 marks usage errors: no subcommand, an unknown one, --to without a port, send
    // without --in, and a port above 65535.
    QCOMPARE(runCli({"lan"}), 2);
    QCOMPARE(runCli({"lan", "shout"}), 2);
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1", "--description", "x", "--in", "y"}), 2);
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1:1", "--description", "x"}), 2);
    QCOMPARE(runCli({"lan", "listen", "--port", "70000"}), 2);
    // Nothing listens on port 1: a failure, not a hang.
    QTemporaryFile file;
    QVERIFY(file.open());
    // The input exists but nothing accepts the connection, so this is a runtime failure with
    // status 1.
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1:1", "--description", "x", "--in", file.fileName()}), 1);
}

void LanCliTest::listenKeepsWhatTheFolderHolds()
{
    QTemporaryDir folder;
    const QString saveDir = folder.filePath("save");
    QVERIFY(QDir().mkpath(saveDir));
    const QString outside = folder.filePath("outside.txt");
    QFile planted(outside);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("precious");
    planted.close();
    // saveDir holds a symlink pointing outside it and an existing report.pdf.enc; neither may be
    // written through or replaced.
    QVERIFY(QFile::link(outside, QDir(saveDir).filePath("link.txt")));
    QFile mine(QDir(saveDir).filePath("report.pdf.enc"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    QFile input(folder.filePath("payload"));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("from the network");
    input.close();

    Listener listener;
    QVERIFY(listener.start({"--save-dir", saveDir, "--count", "3"}));
    const QString to = "127.0.0.1:" + listener.listenPort;
    // Each description is a kind prefix ("FEncr" or "Media"), the file name, then " - Ann"; the
    // prefix reappears as the first output column.
    for (const QString& description :
         {QString("FEncrreport.pdf.enc - Ann"), QString("Medialink.txt - Ann"), QString("FEncr.bashrc - Ann")})
        QCOMPARE(runCli({"lan", "send", "--to", to, "--description", description, "--in", input.fileName()}), 0);
    QVERIFY(listener.process.waitForFinished(WaitMs));
    QCOMPARE(listener.process.exitCode(), 0);
    const QDir save(saveDir);
    // Taken names gain " (1)" before the whole ".pdf.enc" extension, the symlink's name counts as
    // taken, and ".bashrc" loses its leading dot so it is not saved hidden; 16 is the payload's
    // byte count.
    const QByteArray expected = "FEncr\t" + save.filePath("report (1).pdf.enc").toUtf8() + "\t16\n" + "Media\t"
        + save.filePath("link (1).txt").toUtf8() + "\t16\n" + "FEncr\t" + save.filePath("bashrc").toUtf8() + "\t16\n";
    QCOMPARE(listener.process.readAllStandardOutput(), expected);
    for (const QString& name : {QString("report (1).pdf.enc"), QString("link (1).txt"), QString("bashrc")}) {
        QFile saved(save.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("from the network"));
    }
    // Reopening both originals proves neither the existing file nor the link's target was
    // overwritten.
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
    QVERIFY(planted.open(QIODevice::ReadOnly));
    QCOMPARE(planted.readAll(), QByteArray("precious"));
}

void LanCliTest::discoverSaysWhatWentWrong()
{
    QTemporaryDir folder;
    Listener listener;
    // The profile carries an ESC character followed by a terminal control sequence.
    QVERIFY(listener.start({"--save-dir", folder.path(), "--profile", QString("CryvaultApp1:Dee\u001b[2J 42")}));

    QByteArray out;
    QByteArray err;
    // A wrong --password makes discover exit 1 and name the address whose pairing failed.
    QCOMPARE(runCli({"lan", "discover", "--announce-port", listener.announcePort, "--address", "127.0.0.1", "--timeout",
                     "1", "--password", "0000"},
                    &out, &err),
             1);
    QVERIFY2(err.contains("pairing failed"), err.constData());
    QVERIFY2(err.contains("The pairing password does not match on 127.0.0.1"), err.constData());

    // The peer's texts reach the terminal with their control characters escaped.
    QCOMPARE(runCli({"lan", "discover", "--announce-port", listener.announcePort, "--address", "127.0.0.1", "--timeout",
                     "1"},
                    &out, &err),
             0);
    QCOMPARE(out, "Slidora\t127.0.0.1\t" + listener.listenPort.toUtf8() + "\tCryvaultApp1:Dee\\u001b[2J 42\n");
    QVERIFY(!out.contains('\x1b'));

    // With the listener gone, discover still exits 0 but prints nothing on stdout and explains on
    // stderr.
    listener.process.kill();
    listener.process.waitForFinished();
    QCOMPARE(runCli({"lan", "discover", "--announce-port", listener.announcePort, "--address", "127.0.0.1", "--timeout",
                     "1"},
                    &out, &err),
             0);
    QVERIFY(out.isEmpty());
    QCOMPARE(err, QByteArray("No other Cryvault found on the network\n"));
}

// SIGTERM in the middle of a large resource: the listener ends in order (its
// exit status says which signal) and what was arriving is gone with it.
void LanCliTest::aListenerEndedBySignalLeavesNothingBehind()
{
    QTemporaryDir folder;
    const QString arriving = folder.filePath("tmp");
    const QString saveDir = folder.filePath("save");
    QVERIFY(QDir().mkpath(arriving));
    QVERIFY(QDir().mkpath(saveDir));
    QFile big(folder.filePath("big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // A 4 GiB file, made by resizing rather than writing, keeps the transfer under way long after
    // the 1.5 s wait.
    QVERIFY(big.resize(qint64(4) << 30));
    big.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points at arriving so any file left from the partial transfer can be looked for
    // there.
    environment.insert("TMPDIR", arriving);
    Listener listener;
    QVERIFY(listener.start({"--save-dir", saveDir}, environment));
    QProcess sender;
    sender.start(CRYVAULT_CLI_PATH,
                 {"lan", "send", "--to", "127.0.0.1:" + listener.listenPort, "--description", "Mediabig.bin - Ann",
                  "--in", big.fileName()});
    QVERIFY(sender.waitForStarted(WaitMs));
    QTest::qWait(1500);
    // Both processes must still be running, proving the signal lands mid-transfer rather than
    // after it.
    QCOMPARE(listener.process.state(), QProcess::Running);
    QCOMPARE(sender.state(), QProcess::Running);
    listener.process.terminate();
    QVERIFY(listener.process.waitForFinished(WaitMs));
    QCOMPARE(listener.process.exitStatus(), QProcess::NormalExit);
    // NormalExit with code 128+15=143 means the listener caught SIGTERM and exited on its own,
    // encoding the signal number.
    QCOMPARE(listener.process.exitCode(), 128 + 15);
    QVERIFY(sender.waitForFinished(WaitMs));
    QCOMPARE(sender.exitCode(), 1);
    // Hidden is included so dot-prefixed partial files would also be caught.
    QCOMPARE(QDir(arriving).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(saveDir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The save folder is on a 1 MiB file system: a file that does not fit at
// all is refused before it travels, one that fits only once (arriving, then
// saved) is refused when saving fails, and a name longer than the file
// system takes is saved shortened. The sender exits 1 with the listener's
// reason, 0 only once the file is in place, and nothing is left half-saved.
void LanCliTest::theSenderLearnsWhatTheListenerCouldNotSave()
{
    QTemporaryDir folder;
    const QString saveDir = folder.filePath("save");
    QVERIFY(QDir().mkpath(saveDir));
    // Declared after folder, so it unmounts before the temporary folder is removed.
    const SmallFileSystem small(saveDir);
    if (!small.mounted)
        QSKIP(qPrintable("a small file system cannot be mounted here: " + small.error));

    Listener listener;
    // Three sends but --count 2: the test expects the file refused before travelling not to count.
    QVERIFY(listener.start({"--save-dir", saveDir, "--count", "2"}));
    const QString to = "127.0.0.1:" + listener.listenPort;
    // 300 'x' plus ".pdf" is 304 bytes, over the 255-byte name limit checked further down.
    const QString longName = QString(300, u'x') + ".pdf";
    const struct {
        QString name;
        qint64 size;
        int status;
        QByteArray says;
    } cases[] = {
        {"big.bin", 3 * 1024 * 1024, 1, "the listener could not save big.bin: not enough free space"},
        {"half.bin", 700 * 1024, 1, "the listener could not save half.bin: the disk is full"},
        {longName, 1000, 0, ""},
    };
    for (const auto& c : cases) {
        const QString input = writeInput(folder, "input", patterned(c.size));
        QVERIFY(!input.isEmpty());
        QByteArray err;
        QCOMPARE(runCli({"lan", "send", "--to", to, "--description", "Media" + c.name + " - Ann", "--in", input},
                        nullptr, &err),
                 c.status);
        // For the last case says is empty and contains("") is true, so only its status is checked.
        QVERIFY2(err.contains(c.says), err.constData());
    }
    QVERIFY(listener.process.waitForFinished(WaitMs));
    QCOMPARE(listener.process.exitCode(), 1); // one received file could not be saved
    // System is included too so nothing saved escapes the count of one.
    const QStringList saved = QDir(saveDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(saved.size(), 1);
    const QString name = saved.constFirst();
    // The shortened name keeps its start and the ".pdf" extension and fits in 255 UTF-8 bytes.
    QVERIFY2(name.startsWith("xxxxxxxx") && name.endsWith(".pdf") && name.toUtf8().size() <= 255, qPrintable(name));
    QCOMPARE(listener.process.readAllStandardOutput(), "Media\t" + QDir(saveDir).filePath(name).toUtf8() + "\t1000\n");
    QFile file(QDir(saveDir).filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), patterned(1000));
}

// A right-to-left override would make "invoice<RLO>fdp.exe" read as
// "invoiceexe.pdf": it is saved, and printed, as a plain character.
void LanCliTest::aNameThatReordersItselfIsSavedPlain()
{
    QTemporaryDir folder;
    const QString saveDir = folder.filePath("save");
    QVERIFY(QDir().mkpath(saveDir));
    Listener listener;
    QVERIFY(listener.start({"--save-dir", saveDir, "--count", "1"}));
    // The two-byte input makes the size column read 2.
    const QString input = writeInput(folder, "input", "MZ");
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1:" + listener.listenPort, "--description",
                     QString("Mediainvoice") + QChar(0x202E) + "fdp.exe - Ann", "--in", input}),
             0);
    QVERIFY(listener.process.waitForFinished(WaitMs));
    QCOMPARE(listener.process.exitCode(), 0);
    // U+202E is replaced by an underscore, so the name keeps its real ".exe" ending in visible
    // order.
    QCOMPARE(QDir(saveDir).entryList(QDir::Files | QDir::Hidden), QStringList{"invoice_fdp.exe"});
    QCOMPARE(listener.process.readAllStandardOutput(),
             "Media\t" + QDir(saveDir).filePath("invoice_fdp.exe").toUtf8() + "\t2\n");
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(LanCliTest)
#include "LanCliTest.moc"
