#include "app/MainWindow.h"
#include "core/ErrorReport.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "workbench/EncryptTab.h"
#include "workbench/SelectedFilesList.h"
#include "workbench/SymmetricPanel.h"
#include "workbench/TaskStrip.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(Algorithm)

namespace {

constexpr int TaskTimeoutMs = 120000;

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Every file under folder, hidden ones included, "/"-separated below it.
QStringList filesUnder(const QString& folder)
{
    QStringList names;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext())
        names << QDir(folder).relativeFilePath(files.next());
    names.sort();
    return names;
}

// A few KB that differ per file, so a file written under another's name shows.
QByteArray contentOf(int n)
{
    QByteArray bytes;
    for (int i = 0; i < 2000 + n % 1500; ++i)
        bytes += static_cast<char>((i * 31 + n * 7) % 256);
    return bytes;
}

// The folder F under scratch: files in nested folders (a, a/b, a/b/c, ...),
// one hidden file, and links to a file and a folder outside it.
// Returns the visible files below F's parent ("F/...").
QStringList makeFolder(const QString& scratch, int files)
{
    QStringList names;
    for (int i = 0; i < files; ++i) {
        QString folder = QStringLiteral("F");
        for (int level = 0; level < i % 4; ++level)
            folder += QStringLiteral("/d%1").arg((i / 4 + level) % 5);
        const QString name = folder + QStringLiteral("/f%1.dat").arg(i, 4, 10, QChar('0'));
        writeFile(scratch + '/' + name, contentOf(i));
        names << name;
    }
    writeFile(scratch + "/F/.hidden.dat", "hidden");
    writeFile(scratch + "/outside/secret.dat", "not in the folder");
    QFile::link(scratch + "/outside/secret.dat", scratch + "/F/d1/secret-link.dat");
    QFile::link(scratch + "/outside", scratch + "/F/outside-link");
    names.sort();
    return names;
}

struct Window {
    QTemporaryDir root;
    QTemporaryDir work;
    MainWindow window{root.path()};
    ScriptedDialogs dialogs;
    QStringList errors;
    QStringList questions; // object names of the questions asked

    Window()
    {
        ErrorReport::setSinkForTesting([this](const QString& text) { errors << text; });
    }
    ~Window() { ErrorReport::setSinkForTesting({}); }

    SelectedFilesList* list() { return window.encryptTab()->selectedFiles(); }
    QListWidget* entries() { return child<QListWidget>(window, "ListBox1"); }
    QString path(const QString& name) const { return work.filePath(name); }
    QString status() { return child<QLabel>(window, "Label1")->text(); }
    int records() const { return window.historyTab()->store().count(); }

    // Answers the questions asked by their object name.
    void answer(const QMap<QString, int>& answers)
    {
        dialogs.onChoose = [this, answers](const ChoiceRequest& request) {
            questions << request.objectName;
            return answers.value(request.objectName, request.escapeButton);
        };
    }

    // Adds paths as a drop or a second start would, and waits for the listing.
    void add(const QStringList& paths)
    {
        list()->addPaths(paths);
        QTRY_VERIFY_WITH_TIMEOUT(!list()->listingRunning(), TaskTimeoutMs);
    }

    SymmetricPanel* show(Algorithm algorithm)
    {
        window.encryptTab()->showAlgorithm(algorithm);
        auto* panel = static_cast<SymmetricPanel*>(window.encryptTab()->page(algorithm));
        if (algorithm == Algorithm::AES)
            panel->modeSelector()->setCurrentIndex(1);
        panel->keyLengthSelector()->setCurrentIndex(0);
        panel->keyField()->setText("0123456789abcdef");
        return panel;
    }
};

// The entries as paths below the work folder.
QStringList entriesBelow(Window& w)
{
    QStringList names;
    for (int row = 0; row < w.entries()->count(); ++row)
        names << QDir(w.work.path()).relativeFilePath(w.entries()->item(row)->text());
    names.sort();
    return names;
}

} // namespace

class FolderBatchTest : public QObject {
    Q_OBJECT
private slots:
    void folderJoinsTheListAfterTheQuestion();
    void folderButtonAndCancelledListing();
    void batchWritesTheMirrorLayoutAndDecryptsBack_data();
    void batchWritesTheMirrorLayoutAndDecryptsBack();
    void cancelledBatchLeavesNothingPartial();
};

void FolderBatchTest::folderJoinsTheListAfterTheQuestion()
{
    Window w;
    const QStringList visible = makeFolder(w.work.path(), 2000);

    // Declined: nothing joins.
    w.answer({{"ManyFilesQuestion", 1}});
    w.add({w.path("F"), w.path("outside/secret.dat")});
    QCOMPARE(w.questions, QStringList{"ManyFilesQuestion"});
    QCOMPARE(entriesBelow(w), QStringList{"outside/secret.dat"}); // a file given itself joins at once
    QCOMPARE(w.status(), QString("No file of %1 was added.").arg(w.path("F")));

    // Accepted: the 2000 files, none through the links out, not the hidden one.
    w.entries()->clear();
    w.questions.clear();
    w.answer({{"ManyFilesQuestion", 0}});
    w.add({w.path("F")});
    QCOMPARE(w.questions, QStringList{"ManyFilesQuestion"});
    QCOMPARE(entriesBelow(w), visible);
    QCOMPARE(w.status(),
             QString("Added 2000 file(s) from %1. Left out: 1 hidden file(s) or folder(s). Left out: 2 "
                     "link(s) leading out of the folder.")
                 .arg(w.path("F")));

    // Asked for, the hidden file joins; what is there already is not added
    // twice, so there is nothing to ask about.
    w.questions.clear();
    QAction* includeHidden = w.window.findChild<QAction*>("IncludeHiddenFiles");
    QVERIFY(includeHidden && includeHidden->isCheckable());
    includeHidden->setChecked(true);
    w.add({w.path("F")});
    QCOMPARE(w.questions, QStringList());
    QStringList withHidden = visible;
    withHidden << "F/.hidden.dat";
    withHidden.sort();
    QCOMPARE(entriesBelow(w), withHidden);
    QCOMPARE(w.dialogs.unexpected, QStringList());
    QCOMPARE(w.errors, QStringList());
}

void FolderBatchTest::folderButtonAndCancelledListing()
{
    Window w;
    makeFolder(w.work.path(), 20);
    auto* button = child<QAbstractButton>(w.window, "TEFolderBtn");
    QCOMPARE(button->accessibleName(), QString("Folder"));
    w.dialogs.onFolder = [&w](const FileDialogRequest&) { return w.path("F/d1"); };
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.list()->listingRunning(), TaskTimeoutMs);
    const QStringList added = entriesBelow(w);
    QVERIFY(!added.isEmpty());
    for (const QString& name : added)
        QVERIFY2(name.startsWith("F/d1/"), qPrintable(name));

    // Cancel on the strip while the folder is being listed: nothing joins.
    w.entries()->clear();
    w.list()->addPaths({w.path("F")});
    QVERIFY(w.list()->listingRunning());
    QVERIFY(w.window.encryptTab()->taskStrip()->busy());
    child<QPushButton>(w.window, "TaskCancelBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.list()->listingRunning(), TaskTimeoutMs);
    // The walk may have ended before the cancel reached it; then the files
    // are all there, never a part of them.
    QVERIFY2(w.entries()->count() == 0 || w.entries()->count() == 20,
             qPrintable(QString::number(w.entries()->count())));
    QVERIFY(!w.window.encryptTab()->taskStrip()->busy());
    QCOMPARE(w.dialogs.unexpected, QStringList());
}

void FolderBatchTest::batchWritesTheMirrorLayoutAndDecryptsBack_data()
{
    QTest::addColumn<Algorithm>("algorithm");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("encryptButton");
    QTest::addColumn<QString>("decryptButton");
    // Every file of a batch gets its history record on the disk before the
    // next begins (the key of each is there, should the window go), which
    // costs a few synchronous writes per file: the folder of 2000 files of
    // the listing test takes minutes here, so the batch runs on fewer, unless
    // CRYVAULT_FOLDER_BATCH_FILES asks for more.
    const int many = qEnvironmentVariableIntValue("CRYVAULT_FOLDER_BATCH_FILES");
    QTest::newRow("AES, many files") << Algorithm::AES << (many > 0 ? many : 300) << "AEEncFBtn"
                                     << "AEDenFBtn";
    QTest::newRow("AES GCM, with tags") << Algorithm::AESGCM << 30 << "AEGEncFBtn"
                                        << "AEGDenFBtn";
}

void FolderBatchTest::batchWritesTheMirrorLayoutAndDecryptsBack()
{
    QFETCH(Algorithm, algorithm);
    QFETCH(int, files);
    QFETCH(QString, encryptButton);
    QFETCH(QString, decryptButton);

    Window w;
    const QStringList visible = makeFolder(w.work.path(), files);
    SymmetricPanel* panel = w.show(algorithm);
    w.answer({{"ManyFilesQuestion", 0}, {"BatchOutputQuestion", 0}});
    QString outputFolder = w.path("out");
    w.dialogs.onFolder = [&outputFolder](const FileDialogRequest&) { return outputFolder; };
    QVERIFY(QDir().mkpath(outputFolder));
    w.add({w.path("F")});
    QCOMPARE(w.entries()->count(), files);
    child<QCheckBox>(w.window, "CHKENALL")->setChecked(true);

    // One progress for the whole batch: it never goes back, and it counts
    // the files.
    auto* bar = child<QProgressBar>(w.window, "TaskProgress");
    QList<int> values;
    QSet<QString> items;
    connect(bar, &QProgressBar::valueChanged, bar, [&values, &items, bar](int value) {
        values << value;
        items << bar->toolTip().section(" — ", -1);
    });

    child<QPushButton>(w.window, qPrintable(encryptButton))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    QCOMPARE(w.errors, QStringList());
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(values.size() > 1);
    QVERIFY2(items.contains(QString("file %1 of %1").arg(files)), qPrintable(QStringList(items.values()).join('|')));
    QCOMPARE(w.status().left(QString("Encrypted %1 file(s) into %2").arg(files).arg(outputFolder).size()),
             QString("Encrypted %1 file(s) into %2").arg(files).arg(outputFolder));

    // The mirror layout, with the tags beside the encrypted files.
    QStringList expected;
    for (const QString& name : visible) {
        expected << name + ".enc";
        if (algorithm == Algorithm::AESGCM)
            expected << name + ".tag";
    }
    expected.sort();
    QCOMPARE(filesUnder(outputFolder), expected);
    for (const QString& name : visible)
        QVERIFY(readFile(outputFolder + '/' + name + ".enc") != readFile(w.path(name)));

    // One history record per file, naming its source and its output.
    HistoryStore& store = w.window.historyTab()->store();
    QCOMPARE(store.count(), files);
    QSet<QString> recorded;
    for (qint64 id : store.ids()) {
        const auto record = store.record(id);
        QVERIFY(record && record->OrgFilePath && record->DstFilePath);
        QCOMPARE(*record->DstFilePath,
                 QString(outputFolder + '/' + QDir(w.work.path()).relativeFilePath(*record->OrgFilePath) + ".enc"));
        recorded << *record->OrgFilePath;
    }
    QCOMPARE(recorded.size(), files);

    // Back: the encrypted folder into a third folder, byte for byte; the
    // tags in the list are passed over.
    QCOMPARE(w.entries()->count(), 0); // an encryption batch empties the list
    w.add({outputFolder + "/F"});
    outputFolder = w.path("back");
    values.clear();
    child<QPushButton>(w.window, qPrintable(decryptButton))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    QCOMPARE(w.errors, QStringList());
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(filesUnder(outputFolder), visible);
    for (const QString& name : visible) {
        if (readFile(outputFolder + '/' + name) != readFile(w.path(name)))
            QFAIL(qPrintable(name + " did not decrypt to its original"));
    }
    QCOMPARE(store.count(), files); // decryptions write no record
    QCOMPARE(w.dialogs.unexpected, QStringList());
}

// Cancel while the second of three files is under way: the first is whole
// in the mirror, nothing of the second (nor the folder made for it), and
// the third was not begun.
void FolderBatchTest::cancelledBatchLeavesNothingPartial()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    child<QTabWidget>(w.window, "TabControl1")->setCurrentWidget(w.window.encryptTab());
    writeFile(w.path("F/a.dat"), contentOf(1));
    {
        QVERIFY(QDir().mkpath(w.path("F/big")));
        QFile large(w.path("F/big/b.dat"));
        QVERIFY(large.open(QIODevice::WriteOnly));
        const QByteArray piece(1 << 20, 'b');
        for (int i = 0; i < 256; ++i)
            QCOMPARE(large.write(piece), piece.size());
    }
    writeFile(w.path("F/c.dat"), contentOf(3));
    SymmetricPanel* panel = w.show(Algorithm::AES);
    w.answer({{"BatchOutputQuestion", 0}});
    w.dialogs.onFolder = [&w](const FileDialogRequest&) { return w.path("out"); };
    w.add({w.path("F")});
    child<QCheckBox>(w.window, "CHKENALL")->setChecked(true);

    auto* bar = child<QProgressBar>(w.window, "TaskProgress");
    auto* cancel = child<QPushButton>(w.window, "TaskCancelBtn");
    QString seen;
    connect(bar, &QProgressBar::valueChanged, cancel, [&seen, bar, cancel](int value) {
        if (seen.isEmpty() && value > 0 && bar->toolTip().endsWith("file 2 of 3")) {
            seen = bar->toolTip();
            cancel->click();
        }
    });
    child<QPushButton>(w.window, "AEEncFBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
    QVERIFY2(seen.startsWith("F — "), qPrintable(seen));

    QCOMPARE(w.status(), QString("Cancelled."));
    QCOMPARE(filesUnder(w.path("out")), QStringList{"F/a.dat.enc"});
    QVERIFY(!QFileInfo::exists(w.path("out/F/big")));
    QCOMPARE(w.records(), 1);
    QCOMPARE(w.entries()->count(), 3);
    QVERIFY(!w.window.encryptTab()->taskStrip()->isVisible());
    QCOMPARE(w.errors, QStringList());
}

QTEST_MAIN(FolderBatchTest)
#include "FolderBatchTest.moc"
