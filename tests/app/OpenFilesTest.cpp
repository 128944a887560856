/*
 * Tests how the main window takes in files from outside, through openFiles and through drag and
 * drop. Each test gets a shown window in its own temporary start folder from ShownWindow, writes
 * real files in a second temporary folder and seeds the history store with records. It then opens
 * or drops paths and checks the main tab, the cipher, the named file and key fields, the
 * selected-files list and the status message. As the tests show, the request's second flag skips
 * the history lookup, and the third marks a part of a larger request, which never opens an entry.
 */
#include "app/MainWindow.h"
#include "app/OpenRequest.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "workbench/EncryptTab.h"
#include "workbench/SelectedFilesList.h"
#include "support/WidgetLookup.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

using cryvault::testsupport::child;

// Paths are compared in the platform's separator form, the same form the list and fields are
// expected to hold.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString makeFile(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    // Writes exactly 10 bytes; any failure ends the whole test run, since every later step needs
    // the file.
    if (!file.open(QIODevice::WriteOnly) || file.write("some bytes") != 10)
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return native(file.fileName());
}

// A shown window in a start folder of its own.
struct ShownWindow {
    // Declared before window, so the folder exists when the window is built from its path and is
    // destroyed only after the window.
    QTemporaryDir root;
    MainWindow window{root.path()};

    ShownWindow()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
    }

    int mainTab() const { return child<QTabWidget>(window, "TabControl1")->currentIndex(); }
    QString field(const char* name) const { return child<QLineEdit>(window, name)->text(); }
    QStringList entries() const { return window.encryptTab()->selectedFiles()->entries(); }
    // Adds a history record through the store; apart from the source, destination and key, every
    // record here carries the same fixed field values.
    qint64 record(const QString& source, const QString& destination, const QString& key)
    {
        return window.historyTab()->store().WriteHistoryRecord(
            {source, destination, "OFB", "hexa", "192", key, "AES", "", {}, {}});
    }
};

// A drag of urls that enters at widget and is dropped there, as a file
// manager's is; true when the drop was taken.
bool dropOn(QWidget* widget, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = widget->rect().center();
    // A refused enter ends the drag there, as in a real drag, and nothing is dropped.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
    // The drop's own acceptance decides the result, so a drop the widget receives but refuses
    // counts as not taken.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

} // namespace

// Files handed to the window from outside: the command line, the file
// manager, a later start in the same folder, a drop.
class OpenFilesTest : public QObject {
    Q_OBJECT
private slots:
    void aKnownEncryptedFileOpensItsHistoryEntry();
    void aLinkedPathFindsTheEntryToo();
    void aSingleOtherFileGoesToThePlainField();
    void encryptSkipsTheHistory();
    void manyFilesOnlyJoinTheList();
    void droppedAnywhereJoinsTheList();
};

void OpenFilesTest::aKnownEncryptedFileOpensItsHistoryEntry()
{
    ShownWindow shown;
    QTemporaryDir files;
    const QString plain = makeFile(files, "report.pdf");
    const QString encrypted = makeFile(files, "report.pdf.enc");
    // Both records are for the same encrypted file; the one written later carries the key that
    // must appear.
    shown.record(native(files.filePath("older.pdf")), encrypted, "older-key");
    shown.record(plain, encrypted, "newest-key");
    // Another cipher and another tab are current beforehand, so the test shows that opening
    // switches to Encrypt and AES.
    shown.window.encryptTab()->showAlgorithm(Algorithm::SHA3);
    shown.window.showTab(MainWindow::MainTab::History);

    shown.window.openFiles({{encrypted}, false, false});
    QCOMPARE(shown.mainTab(), int(MainWindow::MainTab::Encrypt));
    QCOMPARE(shown.window.encryptTab()->currentAlgorithm(), Algorithm::AES);
    // The newest entry for that file, with its key: one click on Decrypt away.
    QCOMPARE(shown.field("AEEdtKey"), QString("newest-key"));
    QCOMPARE(shown.field("AEEdit2"), encrypted);
    QCOMPARE(shown.field("AEEdit1"), plain);
    // The list holds just the opened file.
    QCOMPARE(shown.entries(), QStringList{encrypted});
    QCOMPARE(shown.window.status(), QString("report.pdf.enc is in the history: its entry is open, ready to decrypt."));
}

void OpenFilesTest::aLinkedPathFindsTheEntryToo()
{
#if defined(Q_OS_UNIX)
    ShownWindow shown;
    QTemporaryDir files;
    const QString encrypted = makeFile(files, "x.bin");
    // The record holds the canonical path, and the file is then opened through a symbolic link to
    // its folder.
    shown.record(native(files.filePath("x")), native(QFileInfo(encrypted).canonicalFilePath()), "linked-key");
    const QString link = shown.root.filePath("via");
    QVERIFY(QFile::link(files.path(), link));
    const QString throughLink = native(link + "/x.bin");
    shown.window.openFiles({{throughLink}, false, false});
    QCOMPARE(shown.field("AEEdtKey"), QString("linked-key"));
    // The list keeps the path as it was given, through the link.
    QCOMPARE(shown.entries(), QStringList{throughLink});
#else
    QSKIP("Links are a Unix test here.");
#endif
}

void OpenFilesTest::aSingleOtherFileGoesToThePlainField()
{
    ShownWindow shown;
    QTemporaryDir files;
    const QString plain = makeFile(files, "notes.txt");
    const QString unknown = makeFile(files, "unknown.enc");
    // The history knows notes.txt as a source only.
    shown.record(plain, plain + ".enc", "k");
    // SPECK is current, so the plain file lands in the SPECK panel's field.
    shown.window.encryptTab()->showAlgorithm(Algorithm::SPECK);

    shown.window.openFiles({{plain}, false, false});
    QCOMPARE(shown.mainTab(), int(MainWindow::MainTab::Encrypt));
    QCOMPARE(shown.field("SPKEdit1"), plain);
    QVERIFY(shown.field("SPKEditKey").isEmpty());
    QCOMPARE(shown.window.status(), QString("notes.txt is in the list and in the panel's file field."));

    // An encrypted extension the history does not know: the plain field too.
    shown.window.encryptTab()->showAlgorithm(Algorithm::SHA3);
    shown.window.openFiles({{unknown}, false, false});
    // The file goes to the field of whichever panel is current, here SHA3's.
    QCOMPARE(shown.field("SHAEdit1"), unknown);
    QCOMPARE(shown.entries(), (QStringList{plain, unknown}));
}

void OpenFilesTest::encryptSkipsTheHistory()
{
    ShownWindow shown;
    QTemporaryDir files;
    const QString encrypted = makeFile(files, "again.enc");
    shown.record(native(files.filePath("again")), encrypted, "history-key");
    // With the second flag set, the known encrypted file goes into the plain field and no history
    // key is filled in.
    shown.window.openFiles({{encrypted}, true, false});
    QCOMPARE(shown.mainTab(), int(MainWindow::MainTab::Encrypt));
    QCOMPARE(shown.field("AEEdit1"), encrypted);
    QVERIFY(shown.field("AEEdtKey").isEmpty());
}

void OpenFilesTest::manyFilesOnlyJoinTheList()
{
    ShownWindow shown;
    QTemporaryDir files;
    const QString one = makeFile(files, "one.txt");
    const QString two = makeFile(files, "two.enc");
    shown.record(one, two, "k");
    // This file is never created, so it is reported as not found and left out.
    const QString gone = native(files.filePath("gone.txt"));
    shown.window.openFiles({{one, gone, two}, false, false});
    // The two existing files join the list in request order; with more than one file, no field is
    // filled.
    QCOMPARE(shown.entries(), (QStringList{one, two}));
    QVERIFY(shown.field("AEEdit1").isEmpty());
    QVERIFY(shown.field("AEEdit2").isEmpty());
    QVERIFY(shown.field("AEEdtKey").isEmpty());
    QCOMPARE(shown.window.status(),
             QString("Files added to the list: 2 Not found, so not added: %1. Check the path "
                     "and open it again.")
                 .arg(gone));

    // A part of a larger request never opens an entry; a file already in
    // the list is not added twice.
    shown.window.openFiles({{two}, false, true});
    QVERIFY(shown.field("AEEdtKey").isEmpty());
    QCOMPARE(shown.entries(), (QStringList{one, two}));
}

void OpenFilesTest::droppedAnywhereJoinsTheList()
{
    ShownWindow shown;
    QTemporaryDir files;
    const QString one = makeFile(files, "one.txt");
    const QString two = makeFile(files, "two.txt");
    shown.window.showTab(MainWindow::MainTab::History);
    // Onto the history list, which takes no drops itself.
    auto* history = child<QListView>(*shown.window.historyTab(), "ListBox2");
    // The remote URL is ignored and only the local file joins the list; the window then shows the
    // Encrypt tab.
    QVERIFY(dropOn(history->viewport(), {QUrl::fromLocalFile(one), QUrl("https://example.org/x.png")}));
    QCOMPARE(shown.entries(), QStringList{one});
    QCOMPARE(shown.mainTab(), int(MainWindow::MainTab::Encrypt));
    QCOMPARE(shown.window.status(), QString("Files added to the list: 1"));
    // Onto the status line.
    QVERIFY(dropOn(child<QLabel>(shown.window, "Label1"), {QUrl::fromLocalFile(two)}));
    QCOMPARE(shown.entries(), (QStringList{one, two}));
    // Nothing local, nothing taken.
    QVERIFY(!dropOn(history->viewport(), {QUrl("https://example.org/y.png")}));
    QCOMPARE(shown.entries().size(), 2);
}

QTEST_MAIN(OpenFilesTest)
#include "OpenFilesTest.moc"
