/*
 * Drives the file actions of the encryption tab through a real MainWindow's widgets for the AES,
 * AES GCM, SPECK and Salsa panels, then checks the files written, the names derived for them, the
 * history records, the error reports and the status line. namesOf supplies each panel's control
 * names and settings, and Window owns two temporary folders and the window under test. Window also
 * collects every ErrorReport message into errors and, through show and press, fronts a panel and
 * waits until its background file task has ended. Each test slot builds its own Window, so no
 * state carries between rows. Some tests cross-check bytes against the command-line tool; others
 * cancel mid-task through a hook on the progress bar.
 */
#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "workbench/SelectedFilesList.h"
#include "core/ErrorReport.h"
#include "exchange/PanelInfo.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "workbench/ExistingFileQuestion.h"
#include "workbench/SymmetricPanel.h"
#include "workbench/SpeckPanel.h"
#include "workbench/TaskStrip.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// Lets Algorithm travel through QTest::addColumn and QFETCH; without it the data-driven slots
// would not compile.
Q_DECLARE_METATYPE(Algorithm)

namespace {

// One bound for every wait here: background file tasks, the checks that poll for them, and the
// command-line tool in runCli.
constexpr int TaskTimeoutMs = 60000;

// The object names of one panel's file controls and the settings the tests
// give it, with the matching command-line options.
struct PanelNames {
    // Object names are looked up with child<QLineEdit>, so a renamed widget makes the lookup fail
    // rather than silently use another control.
    const char* key;
    const char* plain;
    const char* encrypted;
    // Only the GCM panel has a tag field; tests use nullptr to tell GCM apart and to skip the tag
    // checks.
    const char* tag;
    const char* encryptButton;
    const char* decryptButton;
    // Index into the panel's mode selector. show() leaves the Salsa selector alone, so Salsa's 0
    // is never applied.
    int mode;      // selector position
    int keyLength; // selector position
    const char* keyText;
    // The tool's algorithm word followed by its options; these must describe the same settings as
    // mode, keyLength and keyText, or the byte crossing in panelBytesAreTheToolBytes fails.
    QStringList cliOptions;
};

// Every case but AES GCM, SPECK and Salsa falls to default and gets the AES panel's names,
// including AES itself.
PanelNames namesOf(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AESGCM:
        return {"AEGEditKey", "AEGEdit1", "AEGEdit2", "AEGTagEdit2",      "AEGEncFBtn",
                "AEGDenFBtn", 1,          0,          "0123456789abcdef", {"gcm", "--keylen", "128"}};
    case Algorithm::SPECK:
        return {"SPKEditKey",
                "SPKEdit1",
                "SPKEdit2",
                nullptr,
                "SPKEncFBtn",
                "SPKDenFBtn",
                1,
                4,
                "0123456789abcdef",
                {"speck", "--word-bits", "32", "--key-words", "4", "--mode", "cbc"}};
    case Algorithm::Salsa:
        return {"SALEditKey",
                "SALEdit1",
                "SALEdit2",
                nullptr,
                "SALEncFBtn",
                "SALDenFBtn",
                0,
                0,
                "0123456789abcdef",
                {"salsa", "--keylen", "128"}};
    default:
        return {"AEEdtKey",
                "AEEdit1",
                "AEEdit2",
                nullptr,
                "AEEncFBtn",
                "AEDenFBtn",
                1,
                0,
                "0123456789abcdef",
                {"aes", "--mode", "cbc", "--keylen", "128"}};
    }
}

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

// Inside a void helper, QVERIFY and QCOMPARE return only from the helper: the test is marked
// failed but the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A sentinel rather than an empty array, so a missing file never compares equal to expected
    // empty content.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QByteArray hashOf(const QString& path)
{
    QFile file(path);
    // An empty hash for a missing file; comparing it to a real SHA-256 result still fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// A large file, written in pieces so the test does not hold it in memory.
void writeLargeFile(const QString& path, qint64 mebibytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One MiB buffer reused for each piece: 256 MiB costs 1 MiB of memory.
    QByteArray piece(1 << 20, '\0');
    for (qint64 i = 0; i < mebibytes; ++i) {
        // Each MiB gets its own letter, cycling a to z, so the file is not one repeated byte.
        piece.fill(static_cast<char>('a' + i % 26));
        QCOMPARE(file.write(piece), piece.size());
    }
}

// A main window in a start folder of its own, with the panel of one
// algorithm in front and its settings made.
struct Window {
    // Declared before window because window's initialiser reads root.path(); members are built in
    // declaration order.
    QTemporaryDir root;
    // The folder the tests write inputs and outputs into; path() resolves names against it.
    QTemporaryDir work;
    MainWindow window{root.path()};
    // Every message ErrorReport would show; tests compare it with the exact texts they expect.
    QStringList errors;

    Window()
    {
        // Routes reports into errors for this window's lifetime; the lambda captures this, so the
        // sink must be dropped before the Window dies.
        ErrorReport::setSinkForTesting([this](const QString& text) { errors << text; });
    }
    // Clears the sink so a later report cannot write into the destroyed errors list.
    ~Window() { ErrorReport::setSinkForTesting({}); }

    SymmetricPanel* show(Algorithm algorithm)
    {
        window.encryptTab()->showAlgorithm(algorithm);
        // The cast assumes every algorithm page is a SymmetricPanel.
        auto* panel = static_cast<SymmetricPanel*>(window.encryptTab()->page(algorithm));
        const PanelNames names = namesOf(algorithm);
        // Salsa's mode is skipped; the other panels get names.mode, which is 1 for all three.
        if (algorithm != Algorithm::Salsa)
            panel->modeSelector()->setCurrentIndex(names.mode);
        panel->keyLengthSelector()->setCurrentIndex(names.keyLength);
        // Every panel gets the same sixteen-character key, the one the command-line runs pass with
        // --key.
        field(names.key)->setText(QString::fromLatin1(names.keyText));
        return panel;
    }
    // Fails the test if no QLineEdit with that object name exists in the window.
    QLineEdit* field(const char* name) { return child<QLineEdit>(window, name); }
    QString path(const QString& name) const { return work.filePath(name); }
    // Counts the history records; encryptions add one and decryptions add none in these tests.
    int records() const { return window.historyTab()->store().count(); }
    // Label1 is the status line where the panels put refusals and outcomes that are not sent to
    // ErrorReport.
    QString status() { return child<QLabel>(window, "Label1")->text(); }

    // Presses a file button and waits until its operation ended.
    void press(SymmetricPanel* panel, const char* button)
    {
        child<QPushButton>(window, button)->click();
        // Returns at once when the panel refused the request before starting a task, because
        // fileTaskRunning is then already false.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    }
};

// Presses Cancel as soon as the bar first shows progress on a file whose
// name holds fileName (the tool tip holds the whole name however narrow the
// bar): in the same turn of the event loop, so a fast engine
// cannot finish the file in between. Returns the bar text seen then.
QString* cancelOnFirstProgress(MainWindow& window, const QString& fileName)
{
    // The caller owns the returned string; the tests hold it in a unique_ptr. It stays empty until
    // the cancel has fired.
    auto* seen = new QString;
    auto* bar = child<QProgressBar>(window, "TaskProgress");
    auto* cancel = child<QPushButton>(window, "TaskCancelBtn");
    QObject::connect(bar, &QProgressBar::valueChanged, cancel, [bar, cancel, fileName, seen](int value) {
        // The isEmpty test makes Cancel fire only once, on the first matching update; value > 0
        // skips the reset to zero at the start.
        if (seen->isEmpty() && value > 0 && bar->toolTip().contains(fileName)) {
            *seen = bar->toolTip();
            cancel->click();
        }
    });
    return seen;
}

QString cliPath()
{
    // CRYVAULT_CLI_PATH is a build-time macro naming the tool's executable.
    return QStringLiteral(CRYVAULT_CLI_PATH);
}

// Runs the command-line tool; its exit code.
int runCli(const QStringList& arguments)
{
    QProcess cli;
    cli.start(cliPath(), arguments);
    // waitForFinished also returns false when the process never started, so a missing tool reads
    // as -1, like a timeout.
    if (!cli.waitForFinished(TaskTimeoutMs))
        return -1;
    if (cli.exitCode() != 0)
        qWarning("%s: %s", qPrintable(arguments.join(' ')), cli.readAllStandardError().constData());
    return cli.exitCode();
}

} // namespace

// Each slot ending in _data fills the table that its namesake without the suffix runs once per
// row.
class FileActionsTest : public QObject {
    Q_OBJECT
private slots:
    void encryptsAndDecryptsWithTheirNames_data();
    void encryptsAndDecryptsWithTheirNames();
    void batchOverTheSelectedFiles_data();
    void batchOverTheSelectedFiles();
    void panelBytesAreTheToolBytes_data();
    void panelBytesAreTheToolBytes();
    void failedDecryptionKeepsTheOlderFile_data();
    void failedDecryptionKeepsTheOlderFile();
    void sameFileRequestsAreRefused_data();
    void sameFileRequestsAreRefused();
    void missingInputsAreReported();
    void fileFieldsTakeTheirFiles();
    void cancelLeavesNoOutput();
    void windowAnswersWhileALargeFileIsEncrypted();
    void cancelledBatchKeepsTheFilesBeforeIt();
    void recordKeepsThePanelTheRunStartedOn();
    void keepBothNames_data();
    void keepBothNames();
    void decryptionAsksBeforeReplacingAFileNotNamedForIt_data();
    void decryptionAsksBeforeReplacingAFileNotNamedForIt();
};

void FileActionsTest::encryptsAndDecryptsWithTheirNames_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    QTest::addColumn<bool>("useEncExtension");
    QTest::addColumn<QString>("typedDestination");
    QTest::addColumn<QString>("expectedOutput");
    QTest::addColumn<QString>("expectedTag");
    // Empty means AES: it derives no decryption name, so the test names back.txt itself.
    QTest::addColumn<QString>("expectedDecrypted"); // empty plain field on decryption

    // With the option on and no typed name, AES appends .enc to the plain name: a.txt becomes
    // a.txt.enc.
    QTest::newRow("AES, option on") << Algorithm::AES << true << ""
                                    << "a.txt.enc"
                                    << ""
                                    << "";
    // The option also applies to a typed name: b.out becomes b.out.enc; with it off, b.out stays
    // as typed.
    QTest::newRow("AES, typed name, option on") << Algorithm::AES << true << "b.out"
                                                << "b.out.enc"
                                                << ""
                                                << "";
    QTest::newRow("AES, typed name, option off") << Algorithm::AES << false << "b.out"
                                                 << "b.out"
                                                 << ""
                                                 << "";
    // With the option off GCM derives a.txt@. The tag is always named after the plain file,
    // a.txt.tag, even for the typed name c.gcm.
    QTest::newRow("GCM, option off") << Algorithm::AESGCM << false << ""
                                     << "a.txt@"
                                     << "a.txt.tag"
                                     << "a.txt@.dec";
    QTest::newRow("GCM, option on") << Algorithm::AESGCM << true << ""
                                    << "a.txt.enc"
                                    << "a.txt.tag"
                                    << "a.txt.enc.dec";
    QTest::newRow("GCM, typed name") << Algorithm::AESGCM << true << "c.gcm"
                                     << "c.gcm"
                                     << "a.txt.tag"
                                     << "c.gcm.dec";
    // SPECK and Salsa derive a.txt.enc even with the option off, and decryption appends .dec to
    // the encrypted name.
    QTest::newRow("SPECK, option off") << Algorithm::SPECK << false << ""
                                       << "a.txt.enc"
                                       << ""
                                       << "a.txt.enc.dec";
    QTest::newRow("SPECK, typed name") << Algorithm::SPECK << true << "s.out"
                                       << "s.out"
                                       << ""
                                       << "s.out.dec";
    QTest::newRow("Salsa, option off") << Algorithm::Salsa << false << ""
                                       << "a.txt.enc"
                                       << ""
                                       << "a.txt.enc.dec";
}

void FileActionsTest::encryptsAndDecryptsWithTheirNames()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(bool, useEncExtension);
    QFETCH(QString, typedDestination);
    QFETCH(QString, expectedOutput);
    QFETCH(QString, expectedTag);
    QFETCH(QString, expectedDecrypted);

    Window w;
    SymmetricPanel* panel = w.show(algorithm);
    const PanelNames names = namesOf(algorithm);
    const QByteArray plain = "The quick brown fox\r\njumps over the lazy dog, 0123456789.";
    writeFile(w.path("a.txt"), plain);
    // The option is set directly on the window state; the check after the run shows that the
    // action does not change it.
    w.window.state().USEENCEXT_FLG = useEncExtension;
    w.field(names.plain)->setText(w.path("a.txt"));
    // An empty field asks the panel to derive the name; otherwise the typed name is a full path in
    // the work folder.
    w.field(names.encrypted)->setText(typedDestination.isEmpty() ? QString() : w.path(typedDestination));

    const int before = w.records();
    w.press(panel, names.encryptButton);
    QCOMPARE(w.errors, QStringList());
    // The panel writes the name it used back into the field, so the field must show the derived
    // name.
    QCOMPARE(w.field(names.encrypted)->text(), w.path(expectedOutput));
    QVERIFY(QFileInfo::exists(w.path(expectedOutput)));
    QVERIFY(readFile(w.path(expectedOutput)) != plain);
    QCOMPARE(w.records(), before + 1);
    QCOMPARE(w.window.state().USEENCEXT_FLG, useEncExtension);
    if (names.tag) {
        QCOMPARE(w.field(names.tag)->text(), w.path(expectedTag));
        // A GCM tag is 16 bytes, the full 128-bit tag.
        QCOMPARE(QFileInfo(w.path(expectedTag)).size(), 16);
    }

    // Decrypting into an empty plain field derives ".dec" (AES derives no
    // name: its plain field must name the output).
    w.field(names.plain)->setText(expectedDecrypted.isEmpty() ? w.path("back.txt") : QString());
    w.press(panel, names.decryptButton);
    QCOMPARE(w.errors, QStringList());
    const QString decrypted = w.path(expectedDecrypted.isEmpty() ? QStringLiteral("back.txt") : expectedDecrypted);
    QCOMPARE(w.field(names.plain)->text(), decrypted);
    QCOMPARE(readFile(decrypted), plain);
    QCOMPARE(w.records(), before + 1); // decryptions write no record
}

void FileActionsTest::batchOverTheSelectedFiles_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    // The marker is stripped before use; the file is put on the list but never written.
    QTest::addColumn<QStringList>("files"); // "-" marks a file that vanished
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<int>("recordsAdded");
    QTest::addColumn<int>("entriesLeft");
    QTest::addColumn<QString>("error");

    const QStringList three{"1.txt", "2.txt", "3.txt"};
    const QStringList vanished{"1.txt", "-2.txt", "3.txt"};
    // The rows turn the option off, yet every panel writes .enc names for batch entries.
    QTest::newRow("AES, three") << Algorithm::AES << three << QStringList{"1.txt.enc", "2.txt.enc", "3.txt.enc"} << 3
                                << 0 << "";
    QTest::newRow("GCM, three") << Algorithm::AESGCM << three << QStringList{"1.txt.enc", "2.txt.enc", "3.txt.enc"} << 3
                                << 0 << "";
    QTest::newRow("Salsa, three") << Algorithm::Salsa << three << QStringList{"1.txt.enc", "2.txt.enc", "3.txt.enc"}
                                  << 3 << 0 << "";
    // AES passes over the missing 2.txt silently: two outputs, two records, and the list is still
    // emptied.
    QTest::newRow("AES passes over a vanished file")
        << Algorithm::AES << vanished << QStringList{"1.txt.enc", "3.txt.enc"} << 2 << 0 << "";
    // SPECK reports 2.txt and stops: only 1.txt.enc is written, one record, and all three entries
    // stay on the list.
    QTest::newRow("SPECK stops at a vanished file")
        << Algorithm::SPECK << vanished << QStringList{"1.txt.enc"} << 1 << 3
        << "The file %1 does not exist: double-click the file field to choose another."; // %1: 2.txt
    // An empty list with batch on writes nothing and reports nothing, although the plain field
    // names field.txt, which does not exist.
    QTest::newRow("empty list") << Algorithm::AES << QStringList{} << QStringList{} << 0 << 0 << "";
}

void FileActionsTest::batchOverTheSelectedFiles()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(QStringList, files);
    QFETCH(QStringList, outputs);
    QFETCH(int, recordsAdded);
    QFETCH(int, entriesLeft);
    QFETCH(QString, error);

    Window w;
    SymmetricPanel* panel = w.show(algorithm);
    const PanelNames names = namesOf(algorithm);
    w.window.state().USEENCEXT_FLG = false;
    for (QString name : files) {
        const bool gone = name.startsWith('-');
        // Removes one character only when the name carried the marker.
        name.remove(0, gone ? 1 : 0);
        if (!gone)
            writeFile(w.path(name), "content of " + name.toUtf8());
        // Vanished names are still listed, so the batch meets a path that does not exist.
        w.window.encryptTab()->selectedFiles()->AddItemtoListBox1(w.path(name));
    }
    // CHKENALL turns on the batch: the encrypt button then walks the list instead of the plain
    // field alone.
    child<QCheckBox>(w.window, "CHKENALL")->setChecked(true);
    // field.txt is never created; a pass using it instead of the list entries would fail the
    // output check.
    w.field(names.plain)->setText(w.path("field.txt")); // replaced by each entry
    const int before = w.records();

    w.press(panel, names.encryptButton);

    if (error.contains("%1"))
        error = error.arg(w.path("2.txt"));
    QCOMPARE(w.errors, error.isEmpty() ? QStringList() : QStringList{error});
    // Listed by name, so the order matches the sorted outputs column.
    QStringList written = QDir(w.work.path()).entryList({"*.enc"}, QDir::Files, QDir::Name);
    QCOMPARE(written, outputs);
    QCOMPARE(w.records() - before, recordsAdded);
    QCOMPARE(child<QListWidget>(w.window, "ListBox1")->count(), entriesLeft);
    QVERIFY(!w.window.state().USEENCEXT_FLG);
    if (algorithm == Algorithm::AESGCM) {
        // GCM writes one tag per plain file, named after it.
        QCOMPARE(QDir(w.work.path()).entryList({"*.tag"}, QDir::Files, QDir::Name),
                 (QStringList{"1.txt.tag", "2.txt.tag", "3.txt.tag"}));
    }
}

void FileActionsTest::panelBytesAreTheToolBytes_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    QTest::newRow("AES") << Algorithm::AES;
    QTest::newRow("AES GCM") << Algorithm::AESGCM;
    QTest::newRow("SPECK") << Algorithm::SPECK;
    QTest::newRow("Salsa") << Algorithm::Salsa;
}

// The panels pick a fresh IV or nonce per file, so the bytes are compared
// by crossing: the tool opens what the panel wrote and the panel what the
// tool wrote.
void FileActionsTest::panelBytesAreTheToolBytes()
{
    QFETCH(Algorithm, algorithm);
    Window w;
    SymmetricPanel* panel = w.show(algorithm);
    const PanelNames names = namesOf(algorithm);
    QByteArray plain;
    // i*7 % 256 runs through all 256 byte values in its first 256 steps because 7 and 256 share no
    // factor. 5000 is not a multiple of 16: 5000 = 312*16 + 8, so a partial final block is
    // exercised.
    for (int i = 0; i < 5000; ++i)
        plain += static_cast<char>(i * 7 % 256);
    writeFile(w.path("p.bin"), plain);
    const QStringList key{"--key", QString::fromLatin1(names.keyText)};
    const bool gcm = algorithm == Algorithm::AESGCM;
    // Off so that the typed name panel.enc is used as is, with no .enc appended.
    w.window.state().USEENCEXT_FLG = false;

    w.field(names.plain)->setText(w.path("p.bin"));
    w.field(names.encrypted)->setText(w.path("panel.enc"));
    w.press(panel, names.encryptButton);
    QCOMPARE(w.errors, QStringList());
    QStringList decrypt = names.cliOptions;
    // The action word goes right after the algorithm word: {"aes", "decrypt", "--mode", "cbc",
    // ...}.
    decrypt.insert(1, "decrypt");
    decrypt << key << "--in" << w.path("panel.enc") << "--out" << w.path("tool.dec");
    if (gcm)
        decrypt << "--tag" << w.path("p.bin.tag");
    QCOMPARE(runCli(decrypt), 0);
    QCOMPARE(readFile(w.path("tool.dec")), plain);

    QStringList encrypt = names.cliOptions;
    encrypt.insert(1, "encrypt");
    encrypt << key << "--in" << w.path("p.bin") << "--out" << w.path("tool.enc");
    if (gcm)
        encrypt << "--tag" << w.path("tool.tag");
    QCOMPARE(runCli(encrypt), 0);
    w.field(names.plain)->setText(w.path("panel.dec"));
    w.field(names.encrypted)->setText(w.path("tool.enc"));
    if (gcm)
        w.field(names.tag)->setText(w.path("tool.tag"));
    w.press(panel, names.decryptButton);
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(readFile(w.path("panel.dec")), plain);
}

void FileActionsTest::failedDecryptionKeepsTheOlderFile_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    // false flips the key; true keeps the key and changes one bit of the GCM tag.
    QTest::addColumn<bool>("changeTag"); // else a wrong key
    QTest::addColumn<QString>("status");
    // ECB keeps the outcome of a wrong key fixed: the padding check fails.
    QTest::newRow("AES, wrong key") << Algorithm::AES << false
                                    << "The file cannot be decrypted: the file or the key is wrong.";
    QTest::newRow("GCM, wrong key") << Algorithm::AESGCM << false
                                    << "Authentication failed: the file, the tag or the key is wrong.";
    QTest::newRow("GCM, changed tag") << Algorithm::AESGCM << true
                                      << "Authentication failed: the file, the tag or the key is wrong.";
}

void FileActionsTest::failedDecryptionKeepsTheOlderFile()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(bool, changeTag);
    QFETCH(QString, status);
    Window w;
    SymmetricPanel* panel = w.show(algorithm);
    const PanelNames names = namesOf(algorithm);
    // Index 0 on every panel here; show() had chosen 1.
    panel->modeSelector()->setCurrentIndex(0); // ECB
    writeFile(w.path("a.txt"), "secret text that is longer than a block");
    w.field(names.plain)->setText(w.path("a.txt"));
    w.field(names.encrypted)->setText(w.path("a.enc"));
    w.press(panel, names.encryptButton);
    QCOMPARE(w.errors, QStringList());

    if (changeTag) {
        QByteArray tag = readFile(w.path("a.txt.tag"));
        // XOR with 1 flips the lowest bit of the tag's fourth byte, enough to fail authentication.
        tag[3] = static_cast<char>(tag[3] ^ 0x01);
        writeFile(w.path("a.txt.tag"), tag);
    } else {
        // Same length as the right key, so the key length check passes and the failure comes from
        // decryption.
        w.field(names.key)->setText("fedcba9876543210");
    }
    writeFile(w.path("older.txt"), "an older file of that name");
    w.field(names.plain)->setText(w.path("older.txt"));
    w.press(panel, names.decryptButton);
    // A failed decryption goes to the status line, not to ErrorReport.
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.status(), status);
    // The existing output is left as it was, so the panel does not write into it before the
    // decryption has succeeded.
    QCOMPARE(readFile(w.path("older.txt")), QByteArray("an older file of that name"));
    // A fresh output name is not left behind either.
    w.field(names.plain)->setText(w.path("fresh.txt"));
    w.press(panel, names.decryptButton);
    QVERIFY(!QFileInfo::exists(w.path("fresh.txt")));
    // Hidden files count too, so no partial or temporary file may remain. AES: a.txt, a.enc and
    // older.txt = 3; GCM adds a.txt.tag = 4.
    QCOMPARE(QDir(w.work.path()).entryList(QDir::Files | QDir::Hidden).size(), names.tag ? 4 : 3);
}

void FileActionsTest::sameFileRequestsAreRefused_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    QTest::addColumn<bool>("useEncExtension");
    QTest::addColumn<QString>("destination"); // relative to the work folder; "=" the source itself
    QTest::addColumn<QString>("error");       // through the error report; empty: in the status line

    // The row expects the same-file refusal, so AES with the option off and no typed name derives
    // the input's own path.
    QTest::newRow("AES, option off, empty destination") << Algorithm::AES << false << ""
                                                        << "";
    QTest::newRow("AES, through dir/..") << Algorithm::AES << false << "sub/../a.txt"
                                         << "";
    QTest::newRow("AES, through a symlink") << Algorithm::AES << false << "link"
                                            << "";
    // The literal same path is caught by a plain name check whose text comes through ErrorReport;
    // GCM and SPECK each have their own wording.
    QTest::newRow("GCM, same name") << Algorithm::AESGCM << false << "="
                                    << "The encrypted file must be different from the plain text file";
    // Through a link or a dir/.. path the names differ, and the refusal comes in the status line.
    QTest::newRow("GCM, through a symlink") << Algorithm::AESGCM << false << "link"
                                            << "";
    QTest::newRow("SPECK, same name") << Algorithm::SPECK << false << "="
                                      << "Impossible to encrypt the file in the same file";
    QTest::newRow("Salsa, through dir/..") << Algorithm::Salsa << true << "sub/../a.txt"
                                           << "";
}

void FileActionsTest::sameFileRequestsAreRefused()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(bool, useEncExtension);
    QFETCH(QString, destination);
    QFETCH(QString, error);
    Window w;
    SymmetricPanel* panel = w.show(algorithm);
    const PanelNames names = namesOf(algorithm);
    const QByteArray plain = "must survive";
    writeFile(w.path("a.txt"), plain);
    // sub must exist for sub/../a.txt to lead back to a.txt.
    QVERIFY(QDir(w.work.path()).mkdir("sub"));
    // A link named link that points to a.txt, so the destination reaches the input under another
    // name.
    QVERIFY(QFile::link(w.path("a.txt"), w.path("link")));
    w.window.state().USEENCEXT_FLG = useEncExtension;
    w.field(names.plain)->setText(w.path("a.txt"));
    w.field(names.encrypted)
        ->setText(destination.isEmpty()    ? QString()
                      : destination == "=" ? w.path("a.txt")
                                           : w.path(destination));
    const int before = w.records();
    w.press(panel, names.encryptButton);

    if (error.isEmpty()) {
        QCOMPARE(w.errors, QStringList());
        QVERIFY2(w.status().contains("it is also the input file"), qPrintable(w.status()));
    } else {
        QCOMPARE(w.errors, QStringList{error});
    }
    // The refusal left the input bytes untouched and added no record.
    QCOMPARE(readFile(w.path("a.txt")), plain);
    QCOMPARE(w.records(), before);
}

// The panel's checks and the missing files its rules name, each with its words.
void FileActionsTest::missingInputsAreReported()
{
    Window w;
    SymmetricPanel* aes = w.show(Algorithm::AES);
    // Whitespace alone counts as no key.
    w.field("AEEdtKey")->setText("   ");
    w.field("AEEdit1")->setText(w.path("a.txt"));
    w.press(aes, "AEEncFBtn");
    // Both AES refusals go to the status line; w.errors stays empty, as the later comparison with
    // only GCM texts shows.
    QCOMPARE(w.status(), QString("You must Enter or Generate a Key."));

    w.field("AEEdtKey")->setText("0123456789abcdef");
    w.field("AEEdit1")->clear();
    w.press(aes, "AEEncFBtn");
    QCOMPARE(w.status(), QString("You must select a File to Encrypt. Select from List above or Double Click here."));

    SymmetricPanel* gcm = w.show(Algorithm::AESGCM);
    w.field("AEGEdit1")->setText(w.path("none.txt"));
    // none.txt does not exist, which gives the first reported message.
    w.press(gcm, "AEGEncFBtn");
    w.field("AEGEdit2")->setText(w.path("none.enc"));
    w.field("AEGTagEdit2")->clear();
    // none.enc exists, so the decryption gets past the file check to the missing tag, the second
    // message.
    writeFile(w.path("none.enc"), "x");
    w.press(gcm, "AEGDenFBtn");
    QCOMPARE(w.errors,
             (QStringList{"The file " + w.path("none.txt")
                              + " does not exist: double-click the file field to choose another.",
                          "Enter the tag file made with " + w.path("none.enc") + " in the tag field."}));

    w.errors.clear();
    SymmetricPanel* salsa = w.show(Algorithm::Salsa);
    w.field("SALEdit2")->setText(w.path("gone.enc"));
    w.press(salsa, "SALDenFBtn");
    QCOMPARE(w.errors,
             QStringList{"The file " + w.path("gone.enc")
                         + " does not exist: double-click the file field to choose another."});
    // None of these refused actions recorded anything.
    QCOMPARE(w.records(), 0);
}

// Entering a field marks it as the one the list fills; a double click runs
// the file selection and keeps its previous name after a cancel.
void FileActionsTest::fileFieldsTakeTheirFiles()
{
    Window w;
    // The window must be shown and active, or setFocus would not give the field focus.
    w.window.show();
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    child<QTabWidget>(w.window, "TabControl1")->setCurrentWidget(w.window.encryptTab());
    w.show(Algorithm::SPECK);
    QLineEdit* encrypted = w.field("SPKEdit2");
    encrypted->clear();
    SymmetricPanel::FileFieldFlags& speck = w.window.encryptTab()->speckPanel()->fileFieldFlags();
    // Set against the expected outcome, so the check after the focus change shows that entering
    // the encrypted field cleared it.
    speck.plain = true;
    encrypted->setFocus();
    QTRY_VERIFY(encrypted->hasFocus());
    QCOMPARE(w.status(), QString("Double Click to Locate File."));
    QVERIFY(speck.encrypted && !speck.plain);

    QStringList answer{w.path("chosen.txt"), w.path("other.txt")};
    ScriptedDialogs dialogs;
    // Stands in for the open-files dialog; it returns whatever answer holds at the time of the
    // call.
    dialogs.onOpenFiles = [&answer](const FileDialogRequest&) { return answer; };
    QTest::mouseDClick(encrypted, Qt::LeftButton);
    // The first chosen file goes into the field; all of them go onto the selected files list.
    QCOMPARE(encrypted->text(), w.path("chosen.txt"));
    QCOMPARE(w.window.encryptTab()->selectedFiles()->entries(), answer);
    // An empty answer is how the scripted dialog reports a cancel.
    answer.clear(); // the user cancels
    QLineEdit* plain = w.field("SPKEdit1");
    plain->setText("typed");
    QTest::mouseDClick(plain, Qt::LeftButton);
    // After the cancel the field shows the name last chosen, not the typed text.
    QCOMPARE(plain->text(), w.path("chosen.txt"));
}

void FileActionsTest::cancelLeavesNoOutput()
{
    Window w;
    SymmetricPanel* panel = w.show(Algorithm::AES);
    const QString source = w.path("large.bin");
    // 256 MiB, so the task cannot finish before the first progress triggers Cancel.
    writeLargeFile(source, 256);
    const QByteArray sourceHash = hashOf(source);
    // An earlier output under the name the run will derive; the cancel must leave its bytes as
    // they were.
    writeFile(w.path("large.bin.enc"), "older output");
    w.window.state().USEENCEXT_FLG = true;
    w.field("AEEdit1")->setText(source);

    std::unique_ptr<QString> seen(cancelOnFirstProgress(w.window, "large.bin"));
    child<QPushButton>(w.window, "AEEncFBtn")->click();
    // The click only starts the task; it is still running when click returns.
    QVERIFY(panel->fileTaskRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!seen->isEmpty(), TaskTimeoutMs);
    QElapsedTimer stopping;
    stopping.start();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    // Less than a second from the cancel being seen to the task having ended.
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));

    QCOMPARE(w.status(), QString("Cancelled."));
    QCOMPARE(readFile(w.path("large.bin.enc")), QByteArray("older output"));
    QCOMPARE(hashOf(source), sourceHash);
    // Only large.bin and large.bin.enc; hidden and system entries are counted so that no partial
    // output can hide.
    QCOMPARE(QDir(w.work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    QCOMPARE(w.records(), 0);
    QVERIFY(child<QPushButton>(w.window, "AEEncFBtn")->isEnabled());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
}

void FileActionsTest::windowAnswersWhileALargeFileIsEncrypted()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    child<QTabWidget>(w.window, "TabControl1")->setCurrentWidget(w.window.encryptTab());
    SymmetricPanel* panel = w.show(Algorithm::SPECK);
    const QString source = w.path("large.bin");
    // 64 MiB: 64 × 1,048,576 = 67,108,864 bytes, which the bar shows as 67 MB.
    writeLargeFile(source, 64);
    w.field("SPKEdit1")->setText(source);

    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // Ticks every 10 ms; the count only grows if the window's event loop keeps running.
    timer.start(10);
    child<QPushButton>(w.window, "SPKEncFBtn")->click();
    QVERIFY(panel->fileTaskRunning());
    // Both file buttons stay disabled while the task runs.
    QVERIFY(!child<QPushButton>(w.window, "SPKEncFBtn")->isEnabled());
    QVERIFY(!child<QPushButton>(w.window, "SPKDenFBtn")->isEnabled());
    auto* bar = child<QProgressBar>(w.window, "TaskProgress");
    QCOMPARE(bar->accessibleName(), QString("Progress"));
    QVERIFY(w.window.encryptTab()->taskStrip()->isVisible());
    QVERIFY(!child<QCheckBox>(w.window, "CHKENALL")->isVisible()); // the strip has its row
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, TaskTimeoutMs);
    // The bytes done of the whole (64 MiB), in the unit of the whole.
    static const QRegularExpression figures("^large\\.bin — \\d+(\\.\\d)? of 67 MB(,|$)");
    QVERIFY2(figures.match(bar->text()).hasMatch(), qPrintable(bar->text()));

    // A click on another control is processed while the engine works.
    QTabBar* algorithms = child<QTabWidget>(w.window, "TabControl2")->tabBar();
    // Uses the enum value as the tab index, so the tab order has to follow Algorithm.
    QTest::mouseClick(algorithms, Qt::LeftButton, {}, algorithms->tabRect(int(Algorithm::Salsa)).center());
    QCOMPARE(w.window.encryptTab()->currentAlgorithm(), Algorithm::Salsa);
    // The window's timer goes on ticking while the engine works: had the
    // window's thread been busy with the file, the ticks would come only
    // after the task had ended. (Counting the ticks so far instead depended
    // on whether anything had turned the event loop yet.)
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, TaskTimeoutMs);
    // The task is still running, so the tab switch and the ticks happened during the work.
    QVERIFY(panel->fileTaskRunning());

    QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    QCOMPARE(w.errors, QStringList());
    // Encrypted output is at least as large as its input.
    QCOMPARE(QFileInfo(w.path("large.bin.enc")).size() >= QFileInfo(source).size(), true);
    QCOMPARE(w.records(), 1);
    QVERIFY(child<QCheckBox>(w.window, "CHKENALL")->isVisible());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
}

void FileActionsTest::cancelledBatchKeepsTheFilesBeforeIt()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    child<QTabWidget>(w.window, "TabControl1")->setCurrentWidget(w.window.encryptTab());
    SymmetricPanel* panel = w.show(Algorithm::AESGCM);
    writeFile(w.path("1.txt"), "first");
    // The second file is 256 MiB so that Cancel arrives while it is being encrypted.
    writeLargeFile(w.path("2.bin"), 256);
    writeFile(w.path("3.txt"), "third");
    for (const char* name : {"1.txt", "2.bin", "3.txt"})
        w.window.encryptTab()->selectedFiles()->AddItemtoListBox1(w.path(name));
    child<QCheckBox>(w.window, "CHKENALL")->setChecked(true);
    w.field("AEGEdit1")->setText(w.path("1.txt"));

    // The batch is one progress over its three files: Cancel comes once the
    // second file is under way.
    std::unique_ptr<QString> seen(cancelOnFirstProgress(w.window, "file 2 of 3"));
    child<QPushButton>(w.window, "AEGEncFBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    // The tool tip ends with the batch position; the cancel came while the second of three files
    // was under way.
    QVERIFY2(seen->endsWith("file 2 of 3"), qPrintable(*seen));

    QCOMPARE(QDir(w.work.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"1.txt", "1.txt.enc", "1.txt.tag", "2.bin", "3.txt"}));
    QCOMPARE(w.records(), 1);
    // After a cancel all three entries stay on the list; a batch that ends normally clears them.
    QCOMPARE(child<QListWidget>(w.window, "ListBox1")->count(), 3);
}

// The user starts a SPECK encryption and clicks the Salsa sub-tab before it
// ends: the record names SPECK, with the settings, key and encrypted text
// the SPECK panel had, and reopens into the SPECK panel.
void FileActionsTest::recordKeepsThePanelTheRunStartedOn()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    child<QTabWidget>(w.window, "TabControl1")->setCurrentWidget(w.window.encryptTab());
    w.show(Algorithm::Salsa);
    // The Salsa panel gets a key and memo of its own, so a record taken from the front panel would
    // show them.
    w.field("SALEditKey")->setText("salsa-key-0123456");
    child<QPlainTextEdit>(w.window, "SALMemo2")->setPlainText("salsa memo");
    SymmetricPanel* speck = w.show(Algorithm::SPECK);
    child<QPlainTextEdit>(w.window, "SPKMemo2")->setPlainText("speck memo");
    // 16 MiB keeps the SPECK task running across the tab click.
    writeLargeFile(w.path("large.bin"), 16);
    w.field("SPKEdit1")->setText(w.path("large.bin"));

    child<QPushButton>(w.window, "SPKEncFBtn")->click();
    QVERIFY(speck->fileTaskRunning());
    QTabBar* algorithms = child<QTabWidget>(w.window, "TabControl2")->tabBar();
    QTest::mouseClick(algorithms, Qt::LeftButton, {}, algorithms->tabRect(int(Algorithm::Salsa)).center());
    QCOMPARE(w.window.encryptTab()->currentAlgorithm(), Algorithm::Salsa);
    QVERIFY(speck->fileTaskRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!speck->fileTaskRunning(), TaskTimeoutMs);
    QCOMPARE(w.errors, QStringList());

    HistoryStore& store = w.window.historyTab()->store();
    QCOMPARE(store.count(), 1);
    // The only record; record() may return empty, which the next line checks.
    const auto record = store.record(store.ids().first());
    QVERIFY(record);
    QCOMPARE(*record->EncrpType, QString("SPECK"));
    QCOMPARE(*record->Key.value, QString("0123456789abcdef"));
    // The text of the mode the SPECK panel had, from index namesOf(SPECK).mode.
    QCOMPARE(*record->Mode, speck->modeSelector()->itemText(namesOf(Algorithm::SPECK).mode));
    QCOMPARE(*record->KeyLength, namesOf(Algorithm::SPECK).keyLength);
    QCOMPARE(*record->EncMemo.value, QString("speck memo"));
    // The output name was derived from large.bin with .enc appended.
    QCOMPARE(*record->DstFilePath, w.path("large.bin.enc"));
}

void FileActionsTest::keepBothNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken"); // files that exist besides name
    QTest::addColumn<QString>("kept");
    QTest::newRow("first") << "note.txt" << QStringList{} << "note (1).txt";
    // The counter goes on from the highest one taken: with (1) and (2) present, the result is (3).
    QTest::newRow("next free") << "note.txt" << QStringList{"note (1).txt", "note (2).txt"} << "note (3).txt";
    // The counter goes before the last extension only: a.tar.gz gives a.tar (1).gz.
    QTest::newRow("last extension") << "a.tar.gz" << QStringList{} << "a.tar (1).gz";
    QTest::newRow("no extension") << "README" << QStringList{} << "README (1)";
    // A leading dot does not start an extension, so .profile takes the counter at its end.
    QTest::newRow("leading dot") << ".profile" << QStringList{} << ".profile (1)";
    // A dot in the folder name is not an extension of the file.
    QTest::newRow("dot in the folder") << "dir.d/README" << QStringList{} << "dir.d/README (1)";
}

void FileActionsTest::keepBothNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, kept);
    QTemporaryDir work;
    // Needed by the dir.d row; created for every row.
    QVERIFY(QDir(work.path()).mkdir("dir.d"));
    // The name itself exists too, so a counter is always needed.
    taken << name;
    for (const QString& file : taken)
        writeFile(work.filePath(file), "x");
    QCOMPARE(FileNaming::keepBothName(work.filePath(name)), work.filePath(kept));
}

void FileActionsTest::decryptionAsksBeforeReplacingAFileNotNamedForIt_data()
{
    QTest::addColumn<QString>("howNamed"); // how the plain field got its text
    // -1 requires that no question is asked at all.
    QTest::addColumn<int>("answer");       // ExistingFileQuestion::Answer, or -1: no question expected
    QTest::addColumn<QByteArray>("noteAfter");
    // Empty when no second file was written.
    QTest::addColumn<QString>("keptAs"); // the file the decryption wrote besides note.txt, if any
    QTest::addColumn<QString>("plainField");

    const int replace = int(ExistingFileQuestion::Answer::Replace);
    const int keepBoth = int(ExistingFileQuestion::Answer::KeepBoth);
    const int cancel = int(ExistingFileQuestion::Answer::Cancel);
    // keep both writes the decrypted text to note (1).txt and leaves the edited note; the field
    // then names the new file.
    QTest::newRow("reopened, keep both") << "reopened" << keepBoth << QByteArray("edited note") << "note (1).txt"
                                         << "note (1).txt";
    // replace puts the decrypted first note over the edited one.
    QTest::newRow("reopened, replace") << "reopened" << replace << QByteArray("first note") << ""
                                       << "note.txt";
    QTest::newRow("reopened, cancel") << "reopened" << cancel << QByteArray("edited note") << ""
                                      << "note.txt";
    // A name filled in from a panel information text is asked about like a reopened one.
    QTest::newRow("from an information text") << "received" << cancel << QByteArray("edited note") << ""
                                              << "note.txt";
    // A name still in the field from the encryption is asked about too.
    QTest::newRow("left from the encryption") << "encrypted" << keepBoth << QByteArray("edited note") << "note (1).txt"
                                              << "note (1).txt";
    // A name typed for this decryption is replaced without a question.
    QTest::newRow("typed by the user") << "typed" << -1 << QByteArray("first note") << ""
                                       << "note.txt";
}

// Encrypt note.txt, edit it, reopen the entry from the History tab and press
// "Decrypt file": the edited note is replaced only after a question that
// names it; a name the user typed for this decryption is replaced as asked.
void FileActionsTest::decryptionAsksBeforeReplacingAFileNotNamedForIt()
{
    QFETCH(QString, howNamed);
    QFETCH(int, answer);
    QFETCH(QByteArray, noteAfter);
    QFETCH(QString, keptAs);
    QFETCH(QString, plainField);

    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    SymmetricPanel* panel = w.show(Algorithm::AES);
    // On, so the encryption writes note.txt.enc, which the decryption then reads.
    w.window.state().USEENCEXT_FLG = true;
    const QString note = w.path("note.txt");
    writeFile(note, "first note");
    w.field("AEEdit1")->setText(note);
    w.press(panel, "AEEncFBtn");
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.field("AEEdit2")->text(), note + ".enc");
    // The plain file is changed after encrypting, so any replacement by the decryption is visible.
    writeFile(note, "edited note");

    if (howNamed == "reopened") {
        // Fields and key are cleared so that only the reopened record can fill them back.
        w.field("AEEdit1")->clear();
        w.field("AEEdit2")->clear();
        w.field("AEEdtKey")->clear();
        HistoryTab* history = w.window.historyTab();
        auto* list = child<QListView>(*history, "ListBox2");
        QCOMPARE(list->model()->rowCount(), 1);
        list->setCurrentIndex(list->model()->index(0, 0));
        // TSelectBtn loads the selected history entry into the panel it was made on.
        QTest::mouseClick(child<QPushButton>(*history, "TSelectBtn"), Qt::LeftButton);
        QCOMPARE(w.field("AEEdit1")->text(), note);
        QCOMPARE(w.field("AEEdtKey")->text(), QString(namesOf(Algorithm::AES).keyText));
    } else if (howNamed == "received") {
        // The panel as a peer's information text fills it.
        QWidget* page = w.window.encryptTab()->page(Algorithm::AES);
        // Captures the panel while the field still names note.txt.
        const QStringList info = PanelInfo::infoText(page, Algorithm::AES);
        // Typed since: the field's earlier name no longer counts as recalled.
        w.field("AEEdit1")->clear();
        QTest::keyClicks(w.field("AEEdit1"), "other.txt");
        // Reads the captured text back into the panel; the trailing slash ends the folder name.
        PanelInfo::readInfo(page, Algorithm::AES, info, w.work.path() + "/");
        QCOMPARE(w.field("AEEdit1")->text(), note);
    } else if (howNamed == "typed") {
        QLineEdit* plain = w.field("AEEdit1");
        plain->clear();
        QTest::keyClicks(plain, note);
    }

    QStringList questions;
    {
        // The answer is given by the button the user would press.
        ScriptedDialogs dialogs;
        // Records each question's text, then picks the button whose object name matches the answer
        // and returns its index; -1 when no button matches.
        dialogs.onChoose = [&](const ChoiceRequest& request) {
            questions << request.text;
            // The default for Cancel and for -1; with -1 the handler must never run, as the check
            // on questions confirms.
            const char* pressed = "CancelBtn";
            if (ExistingFileQuestion::Answer(answer) == ExistingFileQuestion::Answer::Replace)
                pressed = "ReplaceBtn";
            else if (ExistingFileQuestion::Answer(answer) == ExistingFileQuestion::Answer::KeepBoth)
                pressed = "KeepBothBtn";
            for (int i = 0; i < request.buttons.size(); ++i) {
                if (request.buttons.at(i).objectName == QLatin1String(pressed))
                    return i;
            }
            return -1;
        };
        w.press(panel, "AEDenFBtn");
        // Lists any dialog the script had no handler for; it must be empty.
        QCOMPARE(dialogs.unexpected, QStringList());
    }

    QCOMPARE(w.errors, QStringList());
    if (answer < 0) {
        QCOMPARE(questions, QStringList());
    } else {
        QCOMPARE(questions.size(), 1);
        // The question must name the file about to be replaced.
        QVERIFY2(questions.first().contains(note), qPrintable(questions.first()));
    }
    QCOMPARE(readFile(note), noteAfter);
    if (!keptAs.isEmpty())
        QCOMPARE(readFile(w.path(keptAs)), QByteArray("first note"));
    QStringList expectedFiles{"note.txt", "note.txt.enc"};
    if (!keptAs.isEmpty())
        expectedFiles << keptAs;
    // Sorted to match the name-ordered listing below.
    expectedFiles.sort();
    // No other file, hidden ones included, may be left in the folder.
    QCOMPARE(QDir(w.work.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
    QCOMPARE(w.field("AEEdit1")->text(), w.path(plainField));
    if (answer == int(ExistingFileQuestion::Answer::Cancel))
        QVERIFY2(w.status().contains(note), qPrintable(w.status()));
}

// Builds the application object and runs every private slot; the _data slots feed their rows
// first.
QTEST_MAIN(FileActionsTest)
#include "FileActionsTest.moc"
