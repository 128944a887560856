/*
 * Drives the main window's SHA3 panel through its named controls and checks each digest it
 * computes against the openssl command-line tool, which hashes the same bytes on stdin or the same
 * file. Each test builds a fresh Window that routes error reports into a list and puts SHA3 in
 * front. settle then picks the type, format, length and size, and a click on a hash button starts
 * the work. File hashes run as tasks that the tests poll with QTRY until hashTaskRunning turns
 * false. A 256 MiB file, written once in initTestCase, keeps a hash running long enough to cancel
 * it, click elsewhere, or try to start a second operation. The last tests check where the file
 * dialog opens for a field's text, both through the window and through FileNaming::dialogFolderOf.
 */
#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "workbench/SelectedFilesList.h"
#include "core/ErrorReport.h"
#include "workbench/FileNaming.h"
#include "workbench/AesPanel.h"
#include "workbench/Sha3Panel.h"
#include "workbench/TaskStrip.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Lets Algorithm values serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Algorithm)

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

// Bounds both the openssl process waits and the QTRY polls, so a hung tool or task fails the test
// after a minute instead of blocking it.
constexpr int TaskTimeoutMs = 60000;
// The large file is written as this many copies of one 1 MiB piece.
constexpr qint64 LargeFileMiB = 256;

// The digest of bytes as the openssl tool computes it, in hexa (lower case);
// empty when the tool failed.
QByteArray opensslDigest(const QStringList& algorithm, const QByteArray& bytes, const QString& file = QString())
{
    // Only QProcess's blocking waits are used, so the helper needs no running event loop.
    QProcess openssl;
    QStringList arguments{"dgst"};
    // "-r" makes openssl print the digest first, then a space and the input's name, which is why
    // only the first field is kept below.
    arguments << algorithm << "-r";
    if (!file.isEmpty())
        arguments << file;
    openssl.start("openssl", arguments);
    if (!openssl.waitForStarted(TaskTimeoutMs))
        return {};
    // Without a file argument the tool reads stdin, and closing the write channel gives it end of
    // input. With a file argument, the write of an empty array adds nothing.
    openssl.write(bytes);
    openssl.closeWriteChannel();
    // A tool that cannot start, hangs, or exits non-zero (for example on an unknown algorithm
    // option) yields the empty result that callers check with QVERIFY2.
    if (!openssl.waitForFinished(TaskTimeoutMs) || openssl.exitCode() != 0)
        return {};
    // value(0) gives an empty array when there is no output, and trimmed drops the line end when
    // the digest is the only field.
    return openssl.readAllStandardOutput().split(' ').value(0).trimmed();
}

// A hexa digest in the panel's text form for format position (hexa,
// base64, base64Url, base32 are not all needed: the rows use the first three).
QString inFormat(const QByteArray& hex, int format)
{
    // The base64 forms are built from the raw bytes, not from the hex text. For example, hex "fb"
    // gives "FB", then "+w==", then "-w==" in URL form, where the padding is kept.
    const QByteArray bytes = QByteArray::fromHex(hex);
    switch (format) {
    case 0: return QString::fromLatin1(hex).toUpper();
    case 1: return QString::fromLatin1(bytes.toBase64());
    default: return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes that differ from position to position, so a lost or repeated piece
// changes the digest.
QByteArray patterned(qint64 size, int seed)
{
    QByteArray bytes(size, '\0');
    // Each seed gives its own starting state, so rows with different sizes hash different
    // contents.
    quint32 x = 0x9E3779B9u * static_cast<quint32>(seed + 1);
    for (qint64 i = 0; i < size; ++i) {
        // Three shift-and-xor steps advance the state once per byte, and only its low 8 bits are
        // stored.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

// A main window in a start folder of its own with the SHA3 panel in front.
struct Window {
    // Declared before window because members are built in declaration order and window's
    // constructor takes root.path(). In reverse order, the window is destroyed before either
    // folder is removed.
    QTemporaryDir root;
    // Holds the files a test creates, kept apart from the window's start folder.
    QTemporaryDir work;
    MainWindow window{root.path()};
    // Collects each text sent to ErrorReport while this Window lives. Tests compare it with an
    // empty list or with the single expected message.
    QStringList errors;

    Window()
    {
        // The sink captures this, so the destructor must clear it before errors is destroyed.
        ErrorReport::setSinkForTesting([this](const QString& text) { errors << text; });
        window.encryptTab()->showAlgorithm(Algorithm::SHA3);
    }
    ~Window() { ErrorReport::setSinkForTesting({}); }

    Sha3Panel* panel() const { return window.encryptTab()->sha3Panel(); }
    template<typename T>
    T* control(const char* name)
    {
        return child<T>(window, name);
    }
    QString path(const QString& name) const { return work.filePath(name); }
    // Label1 is the status line that carries the cancel, busy and unreadable-file messages.
    QString status() { return control<QLabel>("Label1")->text(); }

    // type: 0 Classical, 1 Extended; length: SHACMBLEN position; size:
    // SHACMBSIZE position; bytes: SHAEdit2.
    void settle(int type, int format, int length, int size, const QString& bytes)
    {
        control<QComboBox>("SHACMBTYPE")->setCurrentIndex(type);
        control<QComboBox>("SHACMBFRMT")->setCurrentIndex(format);
        control<QComboBox>("SHACMBLEN")->setCurrentIndex(length);
        control<QComboBox>("SHACMBSIZE")->setCurrentIndex(size);
        // SHAEdit2 is set as text, so a row can pass a value such as "12a" that is not a number.
        control<QLineEdit>("SHAEdit2")->setText(bytes);
    }
};

// Presses Cancel the moment the bar first moves, in the same turn of the
// event loop, so the hash cannot end in between.
bool* cancelOnFirstProgress(MainWindow& window)
{
    // Allocated on the heap because the connected lambda keeps using it after this function
    // returns. The caller owns it and deletes it; cancelStopsAndLeavesThePanelAsItWas holds it in
    // a unique_ptr.
    auto* pressed = new bool(false);
    auto* bar = child<QProgressBar>(window, "TaskProgress");
    auto* cancel = child<QPushButton>(window, "TaskCancelBtn");
    // The cancel button is the connection's context object, so the connection ends if the button
    // is destroyed.
    QObject::connect(bar, &QProgressBar::valueChanged, cancel, [cancel, pressed](int value) {
        // The flag makes the click happen only once while valueChanged keeps firing, and "value >
        // 0" ignores the bar's start at zero.
        if (!*pressed && value > 0) {
            *pressed = true;
            cancel->click();
        }
    });
    return pressed;
}

// The settings rows share: name, type, format, length, size, bytes, openssl algorithm.
void addSettingsColumns()
{
    // The rows stream their values in this column order, after the row name, so each newRow must
    // follow it.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QStringList>("algorithm");
}

} // namespace

class Sha3PanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textHashes_data();
    void textHashes();
    void fileHashIsTheToolsDigest_data();
    void fileHashIsTheToolsDigest();
    void fileThatCannotBeHashed_data();
    void fileThatCannotBeHashed();
    void cancelStopsAndLeavesThePanelAsItWas();
    void windowAnswersWhileAFileIsHashed();
    void oneOperationAtATime();
    void fileFieldsOpenTheDialogWhereTheyShould_data();
    void fileFieldsOpenTheDialogWhereTheyShould();
    void dialogFolderOfAFieldText_data();
    void dialogFolderOfAFieldText();

private:
    // Lives for the whole test case, so the large file is written once and shared by the tests
    // that need a long task.
    QTemporaryDir m_large;
    QString largeFile() const { return m_large.filePath("large.iso"); }
};

// One large file for the tests that need a hash still running when they look.
void Sha3PanelTest::initTestCase()
{
    QVERIFY(m_large.isValid());
    QFile file(largeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One piece of 1 << 20 bytes is generated once and repeated, so every MiB of the file has the
    // same content.
    const QByteArray piece = patterned(1 << 20, 7);
    for (qint64 i = 0; i < LargeFileMiB; ++i)
        QCOMPARE(file.write(piece), piece.size());
}

void Sha3PanelTest::textHashes_data()
{
    addSettingsColumns();
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("published"); // a digest given in the function's standard, where there is one

    const QString abc = "abc";
    // With type 0, the length index picks the digest size: in these rows 0, 1, 2 and 3 give
    // SHA3-224, 256, 384 and 512.
    QTest::newRow("SHA3-224") << 0 << 0 << 0 << 0 << "256" << QStringList{"-sha3-224"} << abc
                              << "E642824C3F8CF24AD09234EE7D3C766FC9A3A5168D0C94AD73B46FDF";
    // An empty memo checks the digest of zero bytes.
    QTest::newRow("SHA3-256 of nothing") << 0 << 0 << 1 << 0 << "256" << QStringList{"-sha3-256"} << ""
                                         << "A7FFC6F8BF1ED76651C14756A061D662F580FF4DE43B49FA82D80A4B80F8434A";
    QTest::newRow("SHA3-384") << 0 << 0 << 2 << 0 << "256" << QStringList{"-sha3-384"} << abc << "";
    QTest::newRow("SHA3-512") << 0 << 0 << 3 << 0 << "256" << QStringList{"-sha3-512"} << abc << "";
    // Format 1 is base64. "é" becomes two UTF-8 bytes, and each "\n" becomes "\r\n" before
    // hashing, including the final one.
    QTest::newRow("SHA3-256 base64, lines and UTF-8")
        << 0 << 1 << 1 << 0 << "256" << QStringList{"-sha3-256"} << "café\nline two\n"
        << "";
    // With type 1, size 0 picks SHAKE128 and size 1 picks SHAKE256. The bytes text is the output
    // length that openssl receives as -xoflen.
    QTest::newRow("SHAKE128 32 bytes") << 1 << 0 << 0 << 0 << "32" << QStringList{"-shake128", "-xoflen", "32"} << abc
                                       << "";
    QTest::newRow("SHAKE128 initial 256 bytes")
        << 1 << 0 << 0 << 0 << "256" << QStringList{"-shake128", "-xoflen", "256"} << abc << "";
    // 200 output bytes are more than SHAKE128's 168-byte rate, so more than one output block is
    // squeezed. Format 2 checks the base64url form.
    QTest::newRow("SHAKE128 past its rate")
        << 1 << 2 << 0 << 0 << "200" << QStringList{"-shake128", "-xoflen", "200"} << "x"
        << "";
    QTest::newRow("SHAKE256 64 bytes") << 1 << 0 << 3 << 1 << "64" << QStringList{"-shake256", "-xoflen", "64"} << abc
                                       << "";
    // 1000 input bytes span several of SHAKE256's 136-byte input blocks, while the output is a
    // single byte.
    QTest::newRow("SHAKE256 1 byte") << 1 << 0 << 0 << 1 << "1" << QStringList{"-shake256", "-xoflen", "1"}
                                     << QString(1000, u'z') << "";
}

void Sha3PanelTest::textHashes()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(int, length);
    QFETCH(int, size);
    QFETCH(QString, bytes);
    QFETCH(QStringList, algorithm);
    QFETCH(QString, text);
    QFETCH(QString, published);

    Window w;
    w.settle(type, format, length, size, bytes);
    w.control<QPlainTextEdit>("SHAMemo1")->setPlainText(text);
    w.control<QPushButton>("SHAHshBtn")->click();

    // The memo's lines reach the engine joined by CR LF, as UTF-8.
    QString joined = text;
    joined.replace("\n", "\r\n");
    // The tool hashes the same bytes the engine should see: the memo text with CR LF line ends, as
    // UTF-8.
    const QByteArray hex = opensslDigest(algorithm, joined.toUtf8());
    QVERIFY2(!hex.isEmpty(), "openssl dgst failed");
    const QString digest = w.control<QPlainTextEdit>("SHAMemo2")->toPlainText();
    // The panel's digest must equal the tool's in the row's format, for example upper-case hex for
    // format 0.
    QCOMPARE(digest, inFormat(hex, format));
    if (!published.isEmpty())
        QCOMPARE(digest, published);
    // For SHAKE rows, this confirms the tool was asked for exactly the byte count typed into
    // SHAEdit2, so the equality above also checks the panel's output length.
    if (type == 1)
        QCOMPARE(QByteArray::fromHex(hex).size(), bytes.toInt());
    // A successful hash reports no error.
    QCOMPARE(w.errors, QStringList());
}

void Sha3PanelTest::fileHashIsTheToolsDigest_data()
{
    addSettingsColumns();
    // fileSize is also the seed of the file's content. "Across chunks" is 3 * 31824 + 100 = 95572
    // bytes: three whole chunks and a 100-byte tail.
    QTest::addColumn<qint64>("fileSize");
    // 31824 bytes is the engine's chunk; SHAKE128's rate of 168 does not divide it.
    QTest::newRow("SHA3-256 across chunks")
        << 0 << 0 << 1 << 0 << "256" << QStringList{"-sha3-256"} << qint64(3 * 31824 + 100);
    // 2 * 31824 = 63648 bytes ends exactly on a chunk boundary, with no tail.
    QTest::newRow("SHA3-512 whole chunks")
        << 0 << 0 << 3 << 0 << "256" << QStringList{"-sha3-512"} << qint64(2 * 31824);
    // A zero-byte file gives the digest of nothing.
    QTest::newRow("SHA3-224 empty file") << 0 << 0 << 0 << 0 << "256" << QStringList{"-sha3-224"} << qint64(0);
    // 100000 bytes is three chunks (95472) plus 4528 bytes. Since 31824 is not a multiple of 168,
    // SHAKE128's blocks straddle chunk ends.
    QTest::newRow("SHAKE128 100 bytes") << 1 << 0 << 0 << 0 << "100" << QStringList{"-shake128", "-xoflen", "100"}
                                        << qint64(100000);
    // 31825 bytes is one full chunk followed by a single byte.
    QTest::newRow("SHAKE256 base64") << 1 << 1 << 0 << 1 << "48" << QStringList{"-shake256", "-xoflen", "48"}
                                     << qint64(31824 + 1);
}

void Sha3PanelTest::fileHashIsTheToolsDigest()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(int, length);
    QFETCH(int, size);
    QFETCH(QString, bytes);
    QFETCH(QStringList, algorithm);
    QFETCH(qint64, fileSize);

    Window w;
    const QString source = w.path("data.bin");
    writeFile(source, patterned(fileSize, static_cast<int>(fileSize)));
    w.settle(type, format, length, size, bytes);
    w.control<QLineEdit>("SHAEdit1")->setText(source);
    // The text digest is preset to show that a file hash writes only to SHAMemo3.
    w.control<QPlainTextEdit>("SHAMemo2")->setPlainText("text digest stays");
    w.control<QPushButton>("SHAHshFleBtn")->click();
    // The click returns with the task already started. The hash then goes on while QTRY spins the
    // event loop.
    QVERIFY(w.panel()->hashTaskRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->hashTaskRunning(), TaskTimeoutMs);

    // The tool reads the file itself, so nothing is piped in.
    const QByteArray hex = opensslDigest(algorithm, {}, source);
    QVERIFY2(!hex.isEmpty(), "openssl dgst failed");
    QCOMPARE(w.control<QPlainTextEdit>("SHAMemo3")->toPlainText(), inFormat(hex, format));
    QCOMPARE(w.control<QPlainTextEdit>("SHAMemo2")->toPlainText(), QString("text digest stays"));
    QCOMPARE(w.errors, QStringList());
    // After the task ends, both hash buttons are enabled again and the progress strip is hidden.
    QVERIFY(w.control<QPushButton>("SHAHshFleBtn")->isEnabled());
    QVERIFY(w.control<QPushButton>("SHAHshBtn")->isEnabled());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
}

void Sha3PanelTest::fileThatCannotBeHashed_data()
{
    QTest::addColumn<QString>("name"); // under the work folder unless absolute; "" for an empty field
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("error");  // the general error report
    QTest::addColumn<QString>("status"); // the status line
    // %1: the field's text; the message names the file and what to do.
    const QString missing = "The file %1 does not exist: double-click the file field to choose another.";
    QTest::newRow("missing") << "missing.bin"
                             << "256" << missing << "";
    QTest::newRow("empty field") << ""
                                 << "256"
                                 << "Choose a file first: double-click the file field to locate it."
                                 << "";
    // A folder gets the same message as a missing file.
    QTest::newRow("a folder") << "folder"
                              << "256" << missing << "";
    // settle uses type 1, so the SHAKE byte count is parsed. "12a" fails with the integer message
    // even though the file exists.
    QTest::newRow("byte count no number") << "data.bin"
                                          << "12a"
                                          << "'12a' is not a valid integer value"
                                          << "";
    // A file that opens but cannot be read, whatever the rights the test runs with.
    QTest::newRow("unreadable") << "/proc/self/mem"
                                << "256"
                                << ""
                                << "/proc/self/mem";
}

// Nothing is started; the earlier digest stays.
void Sha3PanelTest::fileThatCannotBeHashed()
{
    QFETCH(QString, name);
    QFETCH(QString, bytes);
    QFETCH(QString, error);
    QFETCH(QString, status);

    Window w;
    QVERIFY(QDir(w.work.path()).mkdir("folder"));
    writeFile(w.path("data.bin"), "data");

    w.settle(1, 0, 0, 0, bytes);
    // Relative names go under the work folder, while the empty field and absolute paths such as
    // /proc/self/mem are used as they are.
    const QString fieldText = name.isEmpty() || name.startsWith('/') ? name : w.path(name);
    w.control<QLineEdit>("SHAEdit1")->setText(fieldText);
    // Only rows with a %1 marker are filled in with the field's text.
    if (error.contains("%1"))
        error = error.arg(fieldText);
    w.control<QPlainTextEdit>("SHAMemo3")->setPlainText("earlier digest");
    w.control<QPushButton>("SHAHshFleBtn")->click();
    // Passes at once when nothing started. If a task did start, it is waited out so the checks
    // below see the final state.
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->hashTaskRunning(), TaskTimeoutMs);

    // Exactly one error report when the row expects one, and none otherwise; the unreadable row
    // speaks only on the status line.
    QCOMPARE(w.errors, error.isEmpty() ? QStringList() : QStringList{error});
    if (!status.isEmpty())
        QVERIFY2(w.status().contains(status), qPrintable(w.status()));
    QCOMPARE(w.control<QPlainTextEdit>("SHAMemo3")->toPlainText(), QString("earlier digest"));
    QVERIFY(w.control<QPushButton>("SHAHshFleBtn")->isEnabled());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
}

void Sha3PanelTest::cancelStopsAndLeavesThePanelAsItWas()
{
    Window w;
    // SHA3-512 (type 0, length 3) on the large file.
    w.settle(0, 0, 3, 0, "256");
    w.control<QLineEdit>("SHAEdit1")->setText(largeFile());
    w.control<QPlainTextEdit>("SHAMemo3")->setPlainText("earlier digest");

    std::unique_ptr<bool> pressed(cancelOnFirstProgress(w.window));
    w.control<QPushButton>("SHAHshFleBtn")->click();
    QVERIFY(w.panel()->hashTaskRunning());
    // Waits until the first progress step has pressed Cancel.
    QTRY_VERIFY_WITH_TIMEOUT(*pressed, TaskTimeoutMs);
    // Timed from the moment the press is seen, so the one-second bound covers the cancel handling
    // plus QTRY's polling.
    QElapsedTimer stopping;
    stopping.start();
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->hashTaskRunning(), TaskTimeoutMs);
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));

    // Cancel leaves the earlier file digest and the field's path untouched, and reports no error.
    QCOMPARE(w.status(), QString("Cancelled."));
    QCOMPARE(w.control<QPlainTextEdit>("SHAMemo3")->toPlainText(), QString("earlier digest"));
    QCOMPARE(w.control<QLineEdit>("SHAEdit1")->text(), largeFile());
    QCOMPARE(w.errors, QStringList());
    QVERIFY(w.control<QPushButton>("SHAHshFleBtn")->isEnabled());
    QVERIFY(w.control<QPushButton>("SHAHshBtn")->isEnabled());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
}

void Sha3PanelTest::windowAnswersWhileAFileIsHashed()
{
    Window w;
    // Shown and exposed so the mouse click below reaches a real tab bar.
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Brings the encrypt tab to the front of the top-level tabs.
    child<QTabWidget>(w.window, "TabControl1")->setCurrentWidget(w.window.encryptTab());
    // SHAKE256 (type 1, size 1) with 64 output bytes in hex.
    w.settle(1, 0, 0, 1, "64");
    w.control<QLineEdit>("SHAEdit1")->setText(largeFile());

    // Timer events arrive only while the event loop runs, so ticks measures whether the window
    // kept answering.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    w.control<QPushButton>("SHAHshFleBtn")->click();
    QVERIFY(w.panel()->hashTaskRunning());
    // While the task runs, both hash buttons are disabled.
    QVERIFY(!w.control<QPushButton>("SHAHshFleBtn")->isEnabled());
    QVERIFY(!w.control<QPushButton>("SHAHshBtn")->isEnabled());
    auto* bar = w.control<QProgressBar>("TaskProgress");
    QVERIFY(w.window.encryptTab()->taskStrip()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, TaskTimeoutMs);
    // The bar names the file before the dash and the figures.
    QVERIFY2(bar->text().startsWith("large.iso — "), qPrintable(bar->text()));

    // A click on another control is processed while the engine works.
    QTabBar* algorithms = child<QTabWidget>(w.window, "TabControl2")->tabBar();
    // Clicks the centre of the algorithm tab whose index equals Algorithm::AES.
    QTest::mouseClick(algorithms, Qt::LeftButton, {}, algorithms->tabRect(int(Algorithm::AES)).center());
    QCOMPARE(w.window.encryptTab()->currentAlgorithm(), Algorithm::AES);
    QVERIFY(w.panel()->hashTaskRunning());
    // At least two 10 ms ticks during the hash show that the event loop kept running.
    QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));

    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->hashTaskRunning(), TaskTimeoutMs);
    // Same settings as the settle call above: SHAKE256 with 64 bytes.
    const QByteArray hex = opensslDigest({"-shake256", "-xoflen", "64"}, {}, largeFile());
    QVERIFY2(!hex.isEmpty(), "openssl dgst failed");
    QCOMPARE(w.control<QPlainTextEdit>("SHAMemo3")->toPlainText(), inFormat(hex, 0));
    QCOMPARE(w.errors, QStringList());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
}

// The one progress strip follows one operation: a second one is refused
// while the first runs, in both directions, so no running operation loses
// its Cancel.
void Sha3PanelTest::oneOperationAtATime()
{
    Window w;
    const QString busy = "Another operation is running: wait until it ends or cancel it.";
    auto* cancel = w.control<QPushButton>("TaskCancelBtn");
    // Sets up an AES encryption of the large file into large.enc, ready to be tried as the second
    // operation.
    SymmetricPanel* aes = w.window.encryptTab()->aesPanel();
    aes->keyField()->setText("0123456789abcdef");
    aes->plainFileField()->setText(largeFile());
    aes->encryptedFileField()->setText(w.path("large.enc"));
    w.window.state().USEENCEXT_FLG = false;
    w.control<QLineEdit>("SHAEdit1")->setText(largeFile());
    w.control<QPlainTextEdit>("SHAMemo3")->setPlainText("earlier digest");

    // First direction: the hash runs, so the encryption must be refused.
    w.control<QPushButton>("SHAHshFleBtn")->click();
    QVERIFY(w.panel()->hashTaskRunning());
    w.window.encryptTab()->showAlgorithm(Algorithm::AES);
    w.control<QPushButton>("AEEncFBtn")->click();
    // Refused means nothing is started and the busy message goes to the status line.
    QVERIFY(!aes->fileTaskRunning());
    QCOMPARE(w.status(), busy);
    // The strip keeps following the hash.
    QVERIFY(w.window.encryptTab()->taskStrip()->busy());
    // The single Cancel button stops whichever operation the strip follows, here the hash.
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->hashTaskRunning(), TaskTimeoutMs);
    QVERIFY(!w.window.encryptTab()->taskStrip()->busy());

    // Second direction: the encryption runs, so the hash must be refused.
    w.control<QPushButton>("AEEncFBtn")->click();
    QVERIFY(aes->fileTaskRunning());
    w.window.encryptTab()->showAlgorithm(Algorithm::SHA3);
    w.control<QPushButton>("SHAHshFleBtn")->click();
    QVERIFY(!w.panel()->hashTaskRunning());
    QCOMPARE(w.status(), busy);
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!aes->fileTaskRunning(), TaskTimeoutMs);

    // The earlier digest survives both the cancelled hash and the refused one.
    QCOMPARE(w.control<QPlainTextEdit>("SHAMemo3")->toPlainText(), QString("earlier digest"));
    // The cancelled encryption leaves no output file behind.
    QVERIFY(!QFile::exists(w.path("large.enc")));
    QVERIFY(!w.window.encryptTab()->taskStrip()->busy());
    QCOMPARE(w.errors, QStringList());
}

void Sha3PanelTest::fileFieldsOpenTheDialogWhereTheyShould_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder"); // the dialog's folder when it opens
    // Only the GCM output field opens the dialog in a folder taken from its text, up to and
    // including the last separator.
    QTest::newRow("GCM output in a folder") << Algorithm::AESGCM << "AEGEdit2"
                                            << "/data/out/a.txt.enc"
                                            << "/data/out/";
    QTest::newRow("GCM output, other system's path") << Algorithm::AESGCM << "AEGEdit2"
                                                     << "C:\\d\\a.enc"
                                                     << "C:\\d\\";
    // Without a separator, the whole text is passed as the folder.
    QTest::newRow("GCM output, bare name") << Algorithm::AESGCM << "AEGEdit2"
                                           << "a.enc"
                                           << "a.enc";
    QTest::newRow("GCM output empty") << Algorithm::AESGCM << "AEGEdit2"
                                      << ""
                                      << "";
    // The other fields open the dialog with an empty folder.
    QTest::newRow("GCM source field") << Algorithm::AESGCM << "AEGEdit1"
                                      << "/data/out/a.txt"
                                      << "";
    QTest::newRow("AES output field") << Algorithm::AES << "AEEdit2"
                                      << "/data/out/a.txt.enc"
                                      << "";
    QTest::newRow("SHA3 file field") << Algorithm::SHA3 << "SHAEdit1"
                                     << "/data/out/a.iso"
                                     << "";
}

// The field takes the first chosen file; after a cancel, the name chosen last.
void Sha3PanelTest::fileFieldsOpenTheDialogWhereTheyShould()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, folder);

    Window w;
    w.window.encryptTab()->showAlgorithm(algorithm);
    SelectedFilesList* list = w.window.encryptTab()->selectedFiles();
    // Captured by reference, so clearing it below makes the next dialog return nothing, as a
    // cancel would.
    QStringList answer{"/chosen/one.bin", "/chosen/two.bin"};
    QStringList folders;
    ScriptedDialogs dialogs;
    // Records dialogFolder each time the dialog opens, giving one entry per opening.
    dialogs.onOpenFiles = [&](const FileDialogRequest&) {
        folders << list->dialogFolder();
        return answer;
    };
    auto* edit = w.control<QLineEdit>(qPrintable(field));
    edit->setText(text);
    // A double click opens the dialog, and the field takes the first of the two names returned.
    QTest::mouseDClick(edit, Qt::LeftButton);
    QCOMPARE(edit->text(), QString("/chosen/one.bin"));

    answer.clear(); // the user cancels
    // The field text is reset so the second opening starts from the same folder.
    edit->setText(text);
    QTest::mouseDClick(edit, Qt::LeftButton);
    QCOMPARE(edit->text(), QString("/chosen/one.bin"));

    // The Select button's dialog opens where it would anyway.
    w.control<QPushButton>("TEOpnBtn")->click();
    // Two field openings at the row's folder, then the Select button's opening at an empty folder.
    QCOMPARE(folders, (QStringList{folder, folder, QString()}));
    QCOMPARE(w.errors, QStringList());
}

void Sha3PanelTest::dialogFolderOfAFieldText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    // The folder keeps its trailing separator: the text is cut just after the last "/".
    QTest::newRow("path") << "/home/ann/report.pdf.enc"
                          << "/home/ann/";
    QTest::newRow("folder with slash") << "/home/ann/"
                                       << "/home/ann/";
    // "/x" gives "/".
    QTest::newRow("root") << "/x"
                          << "/";
    QTest::newRow("backslashes") << "C:\\d\\sub\\a.enc"
                                 << "C:\\d\\sub\\";
    // The last separator of either kind decides, so "C:\d/sub\a.enc" is cut after its final
    // backslash.
    QTest::newRow("mixed, last wins") << "C:\\d/sub\\a.enc"
                                      << "C:\\d/sub\\";
    // With no separator, the text comes back whole.
    QTest::newRow("no separator") << "a.enc"
                                  << "a.enc";
    QTest::newRow("empty") << ""
                           << "";
}

void Sha3PanelTest::dialogFolderOfAFieldText()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    // A plain function of the text, so no window is built.
    QCOMPARE(FileNaming::dialogFolderOf(text), folder);
}

QTEST_MAIN(Sha3PanelTest)
#include "Sha3PanelTest.moc"
