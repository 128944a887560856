/*
 * Checks how OpenRequests turns a command line into a request and then decides where that
 * request's files go. The argument tests feed lists to fromArguments with "/work" as the working
 * folder and compare the paths, the encrypt and help flags and the error text. The decision tests
 * build an OpenRequest over real files in a temporary folder and pass decide a history lookup that
 * records every path it is asked about. From that they check the target, the history id, the
 * listed and missing paths and whether the history was consulted at all.
 */
#include "app/OpenRequest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using Target = OpenRequests::Decision::Target;
// Registers Target with Qt's meta-type system so it can travel in a QVariant; the data table
// itself carries the target as an int.
Q_DECLARE_METATYPE(Target)

// The command line, and where the files of a request go.
class OpenRequestTest : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void unknownOptionIsAnError();
    void decisions_data();
    void decisions();
    void missingFilesJoinNothing();
};

void OpenRequestTest::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("help");
    QTest::newRow("nothing") << QStringList{} << QStringList{} << false << false;
    // Relative names are joined to "/work" and cleaned, so "sub/../c.txt" becomes "/work/c.txt",
    // and the paths keep the order they were given in.
    QTest::newRow("relative and absolute, in order")
        << QStringList{"b.txt", "/abs/a.enc", "sub/../c.txt"} << QStringList{"/work/b.txt", "/abs/a.enc", "/work/c.txt"}
        << false << false;
    QTest::newRow("--encrypt anywhere before --")
        << QStringList{"a.txt", "--encrypt"} << QStringList{"/work/a.txt"} << true << false;
    // "--" ends option parsing, so the two dashed names after it are files resolved against
    // "/work".
    QTest::newRow("after --, a dash starts a file")
        << QStringList{"--", "--encrypt", "-x"} << QStringList{"/work/--encrypt", "/work/-x"} << false << false;
    QTest::newRow("a lone dash is a file") << QStringList{"-"} << QStringList{"/work/-"} << false << false;
    QTest::newRow("help") << QStringList{"--help"} << QStringList{} << false << true;
    // The empty string yields no path, so only "/work/a" is left.
    QTest::newRow("empty arguments are skipped") << QStringList{"", "a"} << QStringList{"/work/a"} << false << false;
}

void OpenRequestTest::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    QFETCH(bool, encrypt);
    QFETCH(bool, help);
    const OpenRequests::Parsed parsed = OpenRequests::fromArguments(arguments, "/work");
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    // The expected paths are written with forward slashes and converted here, because the parsed
    // request is compared in the platform's native form.
    QStringList native;
    for (const QString& path : paths)
        native << QDir::toNativeSeparators(path);
    QCOMPARE(parsed.request.paths, native);
    QCOMPARE(parsed.request.encrypt, encrypt);
    QCOMPARE(parsed.help, help);
    // None of these command lines produces a partial request.
    QVERIFY(!parsed.request.partial);
}

void OpenRequestTest::unknownOptionIsAnError()
{
    const OpenRequests::Parsed parsed = OpenRequests::fromArguments({"a.txt", "--decrypt"}, "/work");
    // The error text names the option it did not recognise.
    QVERIFY(parsed.error.contains("--decrypt"));
    QVERIFY(!OpenRequests::usage().isEmpty());
}

void OpenRequestTest::decisions_data()
{
    // A name ending in "/" is a folder; the other names are files created before each row runs.
    QTest::addColumn<QStringList>("names"); // under a temporary folder; "dir/" is a folder
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<int>("target");
    QTest::addColumn<qint64>("historyId");
    // The history knows report.pdf.enc (record 7) and custom.bin (record 9,
    // an encryption the user named); it knows report.pdf only as a source.
    QTest::newRow("known encrypted file: its entry")
        << QStringList{"report.pdf.enc"} << false << false << int(Target::HistoryEntry) << qint64(7);
    QTest::newRow("known under a name the user gave")
        << QStringList{"custom.bin"} << false << false << int(Target::HistoryEntry) << qint64(9);
    QTest::newRow(".enc the history does not know: plain field")
        << QStringList{"other.enc"} << false << false << int(Target::PlainField) << qint64(0);
    QTest::newRow("a source the history knows: plain field")
        << QStringList{"report.pdf"} << false << false << int(Target::PlainField) << qint64(0);
    QTest::newRow("--encrypt never asks the history")
        << QStringList{"report.pdf.enc"} << true << false << int(Target::PlainField) << qint64(0);
    QTest::newRow("many: the list only") << QStringList{"report.pdf.enc", "report.pdf"} << false << false
                                         << int(Target::ListOnly) << qint64(0);
    QTest::newRow("a folder: the list only")
        << QStringList{"dir/"} << false << false << int(Target::ListOnly) << qint64(0);
    QTest::newRow("one part of a larger request: the list only")
        << QStringList{"report.pdf.enc"} << false << true << int(Target::ListOnly) << qint64(0);
}

void OpenRequestTest::decisions()
{
    QFETCH(QStringList, names);
    QFETCH(bool, encrypt);
    QFETCH(bool, partial);
    QFETCH(int, target);
    QFETCH(qint64, historyId);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("dir"));
    // Opening each name for writing creates it empty, and the QFile closes it at the end of each
    // pass, so every named file exists on disk.
    for (const char* name : {"report.pdf.enc", "custom.bin", "other.enc", "report.pdf"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The keys use dir.filePath, which has forward slashes, so the lookup converts the native path
    // it receives back before searching.
    const std::map<QString, qint64> known{{dir.filePath("report.pdf.enc"), 7}, {dir.filePath("custom.bin"), 9}};
    QStringList asked;
    // Records every path it is asked about, so the rows can check when decide never consulted the
    // history.
    const auto lookup = [&](const QString& path) -> std::optional<qint64> {
        asked << path;
        const auto found = known.find(QDir::fromNativeSeparators(path));
        return found == known.end() ? std::nullopt : std::optional<qint64>(found->second);
    };
    OpenRequest request;
    for (const QString& name : names)
        request.paths << QDir::toNativeSeparators(QDir::cleanPath(dir.filePath(name)));
    request.encrypt = encrypt;
    request.partial = partial;

    const OpenRequests::Decision decision = OpenRequests::decide(request, lookup);
    QCOMPARE(int(decision.target), target);
    QCOMPARE(decision.historyId, historyId);
    // Every path joins the list, whatever else happens to it.
    QCOMPARE(decision.listPaths, request.paths);
    QVERIFY(decision.missing.isEmpty());
    // Only a single-file decision names a file, and that file is the request's first path.
    if (target == int(Target::ListOnly))
        QVERIFY(decision.file.isEmpty());
    else
        QCOMPARE(decision.file, request.paths.front());
    // With --encrypt, a partial request or more than one path, decide must reach its target
    // without calling the lookup.
    if (encrypt || partial || names.size() > 1)
        QVERIFY(asked.isEmpty());
}

void OpenRequestTest::missingFilesJoinNothing()
{
    QTemporaryDir dir;
    QFile real(dir.filePath("real.txt"));
    QVERIFY(real.open(QIODevice::WriteOnly));
    const QString gone = QDir::toNativeSeparators(dir.filePath("gone.enc"));
    const QString present = QDir::toNativeSeparators(dir.filePath("real.txt"));
    // One named file is missing: the other is not "a single file" for it.
    const OpenRequests::Decision decision =
        OpenRequests::decide({{gone, present}, false, false}, [](const QString&) { return std::optional<qint64>(1); });
    QCOMPARE(decision.target, Target::ListOnly);
    QCOMPARE(decision.listPaths, QStringList{present});
    QCOMPARE(decision.missing, QStringList{gone});

    // Passes an empty lookup; with its only path missing, the decision lists nothing and reports
    // that path as missing.
    const OpenRequests::Decision alone = OpenRequests::decide({{gone}, false, false}, {});
    QCOMPARE(alone.target, Target::ListOnly);
    QVERIFY(alone.listPaths.isEmpty());
    QCOMPARE(alone.missing, QStringList{gone});
}

// Supplies a main that runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(OpenRequestTest)
#include "OpenRequestTest.moc"
