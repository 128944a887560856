// cryvault-cli lan listen, send and discover, end to end on loopback.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifndef CRYVAULT_CLI_PATH
#error "CRYVAULT_CLI_PATH must name the cryvault-cli binary"
#endif

namespace {

constexpr int WaitMs = 20000;

// Runs the command line to its end and returns its exit status.
int runCli(const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess process;
    process.start(CRYVAULT_CLI_PATH, arguments);
    if (!process.waitForFinished(WaitMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class LanCliTest : public QObject {
    Q_OBJECT
private slots:
    void listenSendAndDiscover();
    void usageErrors();
};

void LanCliTest::listenSendAndDiscover()
{
    QTemporaryDir folder;
    const QString saveDir = folder.filePath("save");
    QVERIFY(QDir().mkpath(saveDir));
    QFile input(folder.filePath("report.pdf.enc"));
    QVERIFY(input.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7));
    input.write(content);
    input.close();

    QProcess listener;
    listener.start(CRYVAULT_CLI_PATH, {"lan", "listen", "--port", "0", "--announce-port", "0", "--profile",
                                       "CryvaultApp1:Dee 42", "--save-dir", saveDir, "--count", "2"});
    QVERIFY(listener.waitForStarted(WaitMs));
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += listener.readAllStandardError()).contains("discovery port"), WaitMs);
    const auto ports = QRegularExpression("port (\\d+), discovery port (\\d+)").match(QString::fromUtf8(errors));
    QVERIFY(ports.hasMatch());
    const QString to = "127.0.0.1:" + ports.captured(1);

    QByteArray found;
    QCOMPARE(runCli({"lan", "discover", "--announce-port", ports.captured(2), "--address", "127.0.0.1",
                     "--timeout", "1"}, &found), 0);
    QCOMPARE(found, "Slidora\t127.0.0.1\t" + ports.captured(1).toUtf8() + "\tCryvaultApp1:Dee 42\n");

    // A wrong password is a failure and delivers nothing.
    QCOMPARE(runCli({"lan", "send", "--to", to, "--password", "1234", "--description", "Textx|y", "--in",
                     input.fileName()}), 1);
    // A received name never leaves the save folder.
    QCOMPARE(runCli({"lan", "send", "--to", to, "--description", "FEncr..\\..\\report.pdf.enc - Ann", "--in",
                     input.fileName()}), 0);
    QCOMPARE(runCli({"lan", "send", "--to", to, "--description", "TextCryvaultApp1:Dee 42|C:\\notes.txt", "--in",
                     input.fileName()}), 0);

    QVERIFY(listener.waitForFinished(WaitMs));
    QCOMPARE(listener.exitCode(), 0);
    const QList<QByteArray> lines = listener.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the end
    const QString savedFile = QDir(saveDir).filePath("report.pdf.enc");
    const QString savedText = QDir(saveDir).filePath("Text-1.txt");
    QCOMPARE(lines[0], QString("FEncr\t%1\t300000").arg(savedFile).toUtf8());
    QCOMPARE(lines[1], QString("Text\t%1\t300000").arg(savedText).toUtf8());
    for (const QString& path : {savedFile, savedText}) {
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), content);
    }
    QCOMPARE(QDir(saveDir).entryList(QDir::Files).size(), 2);
}

void LanCliTest::usageErrors()
{
    QCOMPARE(runCli({"lan"}), 2);
    QCOMPARE(runCli({"lan", "shout"}), 2);
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1", "--description", "x", "--in", "y"}), 2);
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1:1", "--description", "x"}), 2);
    QCOMPARE(runCli({"lan", "listen", "--port", "70000"}), 2);
    // Nothing listens on port 1: a failure, not a hang.
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(runCli({"lan", "send", "--to", "127.0.0.1:1", "--description", "x", "--in", file.fileName()}), 1);
}

QTEST_GUILESS_MAIN(LanCliTest)
#include "LanCliTest.moc"
