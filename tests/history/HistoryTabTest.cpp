/*
 * Exercises the History tab through its widgets, over a real store kept in a temporary folder.
 * Each slot builds its own Fixture, or a whole MainWindow, over its own folder. It writes records
 * through the tab or the store, then drives the list, buttons and check box, and checks the store,
 * the list model and the Encrypt tab's panels. The Fixture routes the tab's outward calls into
 * counters and lists so each effect can be checked. Source pictures and texts are read off the
 * window's thread, so tests wait on sourcesBeingKept() or waitForThumbnails() before reading what
 * a record holds.
 */
#include "app/MainWindow.h"
#include "core/ErrorReport.h"
#include "core/WorkingState.h"
#include "exchange/PackageToolbar.h"
#include "history/HistoryListModel.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "workbench/EncryptTab.h"
#include "workbench/EngineSet.h"
#include "workbench/WorkbenchContext.h"

#include "crypto/rsa/RSAEncSign.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QMessageBox>
#include <QtTest>

#include <atomic>

using namespace cryvault;

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

// A History tab over a store in a temporary folder, beside a real Encrypt tab,
// with the calls it makes outside itself recorded.
struct Fixture {
    // Declared first because every later initializer uses its path. Members are built in
    // declaration order and destroyed in reverse, so the folder outlives the store, the Encrypt
    // tab and the History tab.
    QTemporaryDir root;
    WorkingState state = WorkingState::forStartFolder(root.path());
    EngineSet engines;
    QStringList statusLines;
    QString statusShown;
    // The first callback records a status line and makes it the one shown; the second returns the
    // line shown. Both capture this, so a Fixture must stay where it was built: a copy or move
    // would leave them pointing at the old object.
    PanelStatus panelStatus{[this](const QString& line) {
                                statusLines << line;
                                statusShown = line;
                            },
                            [this] { return statusShown; }};
    WorkbenchContext workbench{engines, state, panelStatus};
    // The Encrypt tab builds its PackageToolbar from this factory, parented to the tab itself, so
    // the toolbar is destroyed with it.
    EncryptTab encryptTab{workbench,
                          [this](EncryptTab& encrypt) { return new PackageToolbar(workbench, encrypt, &encrypt); }};
    // Same folder as state and the tab, so records written here are what the tab lists and what
    // MainWindow-free checks read back.
    HistoryStore store{root.path(), HistoryStore::fileKeySources(root.path())};
    QStringList selectedFiles;
    // Counts calls of the context's "show the Encrypt tab" callback; reopen tests expect 1 after
    // one Select and 0 when nothing is reopened.
    int encryptTabShown = 0;
    // Held by pointer so it can be built in the constructor body, after every member its context
    // refers to exists.
    std::unique_ptr<HistoryTab> tab;

    Fixture()
    {
        // Each callback forwards to the real Encrypt tab or appends to a list in the fixture. This
        // status callback only appends to statusLines and leaves statusShown as it was, unlike
        // panelStatus.
        HistoryTabContext context{
            state,
            &encryptTab,
            [this](Algorithm algorithm) { encryptTab.showAlgorithm(algorithm); },
            [this] { return encryptTab.currentAlgorithm(); },
            [this] { ++encryptTabShown; },
            [this](const QString& path) { selectedFiles << path; },
            [this](const QString& line) { statusLines << line; },
        };
        tab = std::make_unique<HistoryTab>(store, std::move(context));
        tab->resize(427, 400);
        // Opens the store through the tab before any test writes; the fixture never opens store
        // directly.
        tab->OpenHistoryStore();
    }

    QListView* list() { return child<QListView>(*tab, "ListBox2"); }
    HistoryListModel* model() { return tab->model(); }
    // Linear search from the record id to its current row; sorting and deleting move rows, so
    // tests look rows up by id. Returns -1 when the id is not listed.
    int rowOf(qint64 id)
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->idAt(row) == id)
                return row;
        return -1;
    }
    // Sets the current index on the view directly, without a mouse event, which is how the Select
    // and Delete buttons find their entry.
    void selectRow(int row) { list()->setCurrentIndex(model()->index(row)); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(*tab, name), Qt::LeftButton); }
    // The entry's caption text: the pieces joined by " - ", with the key masked unless CHKSHOWKEYS
    // is checked.
    QString caption(int row) { return model()->index(row).data(Qt::DisplayRole).toString(); }
    QString iconName(int row) { return model()->index(row).data(HistoryListModel::IconNameRole).toString(); }
    template<typename T>
    T* panel(const char* name)
    {
        // Looks widgets up under the Encrypt tab, not the History tab, since reopening fills the
        // Encrypt panels.
        return child<T>(encryptTab, name);
    }
};

// Widget object names of one symmetric panel's eight fields, in the order namesOf lists them for
// each algorithm.
struct PanelNames {
    const char* key;
    const char* plainFile;
    const char* encryptedFile;
    const char* plainMemo;
    const char* encryptedMemo;
    const char* mode;
    const char* format;
    const char* keyLength;
};

// Covers only the four panels reopenIntoEachPanel uses. Any other algorithm reaches default, whose
// {} leaves all eight pointers null.
PanelNames namesOf(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES:
        return {"AEEdtKey", "AEEdit1", "AEEdit2", "AEMemo1", "AEMemo2", "AECMBMode", "AECMBFormt", "AECMBKeyLen"};
    case Algorithm::AESGCM:
        return {"AEGEditKey", "AEGEdit1",   "AEGEdit2",    "AEGMemo1",
                "AEGMemo2",   "AEGCMBMode", "AEGCMBFormt", "AEGCMBKeyLen"};
    case Algorithm::SPECK:
        return {"SPKEditKey", "SPKEdit1",   "SPKEdit2",    "SPKMemo1",
                "SPKMemo2",   "SPKCMBMode", "SPKCMBFormt", "SPKCMBKeyLen"};
    case Algorithm::Salsa:
        return {"SALEditKey", "SALEdit1",   "SALEdit2",    "SALMemo1",
                "SALMemo2",   "SALCMBMode", "SALCMBFormt", "SALCMBKeyLen"};
    default: return {};
    }
}

// Creates the file or replaces whatever it held with exactly these bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace

// QtTest runs the private slots in declaration order, each with fresh objects.
// reopenIntoEachPanel_data supplies the rows reopenIntoEachPanel runs once each.
class HistoryTabTest : public QObject {
    Q_OBJECT
private slots:
    void controlsHaveNamesAndCaptions();
    void iconsAndThumbnails();
    void reopenIntoEachPanel_data();
    void reopenIntoEachPanel();
    void reopenRsaWithA4096BitKey();
    void reopenOfAVanishedRecordOnlyListsTheFile();
    void entryThatDoesNotOpenIsNeverReopened();
    void selectAndDeleteNeedASelection();
    void deleteAsksFirst();
    void sortCycle();
    void keysAreMaskedUnlessShown();
    void restartAndDecryptAgain();
    void unreadableStoreIsReported();
    void lockedStoreIsReportedAndLeftInPlace();
    void narrowedKeyFileIsNoted();
    void onlyShownEntriesAreRead();
    void sourceIsReadOffTheWindowsThread();
    void aRecordWrittenAgainKeepsItsNewestSource();
};

// The record is there as soon as it is written; its picture is read on
// another thread and joins it later, unless the record went in between.
void HistoryTabTest::sourceIsReadOffTheWindowsThread()
{
    Fixture f;
    std::atomic<bool> release{false};
    std::atomic<QThread*> readOn{nullptr};
    // The reader notes the thread it runs on, then holds until release is set, so both records are
    // written and checked while their pictures are still being read.
    f.store.setPictureReader([&](const QString&) {
        readOn = QThread::currentThread();
        QElapsedTimer waited;
        waited.start();
        // The 10 s cap ends the wait even if release is never set, so a stuck hand-off fails the
        // checks instead of hanging the run.
        while (!release && waited.elapsed() < 10000)
            QThread::msleep(1);
        return std::optional<QByteArray>(QByteArray("picture bytes"));
    });
    const QString kept = f.root.filePath("kept.png");
    const QString gone = f.root.filePath("gone.png");
    writeFile(kept, "a picture");
    writeFile(gone, "another picture");

    const qint64 keptId = f.tab->WriteHistoryRecord(kept, kept + ".enc", "OFB", "hexa", "192", "kept-key");
    const qint64 goneId = f.tab->WriteHistoryRecord(gone, gone + ".enc", "OFB", "hexa", "192", "gone-key");
    // Both reads are still held, so both sources count as being kept.
    QCOMPARE(f.tab->sourcesBeingKept(), 2);
    const auto written = f.store.record(keptId);
    QVERIFY(written);
    QCOMPARE(*written->Key.value, QString("kept-key"));
    // The record exists with its key, but the held read has not delivered the picture yet.
    QVERIFY(written->OrgPhoto.isNull());
    // The second record is deleted while its read is still pending; after release its late picture
    // must not bring the record back, which the checks against goneId and count() confirm.
    QVERIFY(f.store.deleteRecord(goneId));

    release = true;
    QTRY_COMPARE(f.tab->sourcesBeingKept(), 0);
    QVERIFY(readOn.load() && readOn.load() != QThread::currentThread());
    QCOMPARE(*f.store.record(keptId)->OrgPhoto.value, QByteArray("picture bytes"));
    QVERIFY(!f.store.record(goneId));
    QCOMPARE(f.store.count(), 1);
}

// The same source encrypted twice in a row: the first read of the picture is
// slow and ends last, and the record still keeps what the second one read.
void HistoryTabTest::aRecordWrittenAgainKeepsItsNewestSource()
{
    // The second read must run while the first is held. With one pool thread it would queue behind
    // the first, which waits up to 10 s, past QTRY_COMPARE's default 5 s, and the check at the
    // first QTRY_COMPARE would fail.
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        QThreadPool::globalInstance()->setMaxThreadCount(2);
    Fixture f;
    std::atomic<int> reads{0};
    std::atomic<bool> releaseFirst{false};
    f.store.setPictureReader([&](const QString&) {
        // fetch_add returns the count before adding, so only the first call sees 0 and is held;
        // the second returns "newer picture" at once.
        if (reads.fetch_add(1) == 0) {
            QElapsedTimer waited;
            waited.start();
            while (!releaseFirst && waited.elapsed() < 10000)
                QThread::msleep(1);
            return std::optional<QByteArray>(QByteArray("older picture"));
        }
        return std::optional<QByteArray>(QByteArray("newer picture"));
    });
    const QString source = f.root.filePath("photo.png");
    writeFile(source, "a picture");

    const qint64 first = f.tab->WriteHistoryRecord(source, source + ".enc", "OFB", "hexa", "192", "first-key");
    const qint64 second = f.tab->WriteHistoryRecord(source, source + ".enc", "OFB", "hexa", "192", "second-key");
    // Writing the same source again updates its record and returns the same id rather than adding
    // a second record.
    QCOMPARE(second, first);
    QTRY_COMPARE(f.tab->sourcesBeingKept(), 1); // the newer read is in
    QCOMPARE(*f.store.record(first)->OrgPhoto.value, QByteArray("newer picture"));

    // The held read now ends last. Its "older picture" must not replace the newer one, and the key
    // stays the one from the second write.
    releaseFirst = true;
    QTRY_COMPARE(f.tab->sourcesBeingKept(), 0);
    QCOMPARE(reads.load(), 2);
    QCOMPARE(*f.store.record(first)->OrgPhoto.value, QByteArray("newer picture"));
    QCOMPARE(*f.store.record(first)->Key.value, QString("second-key"));
}

void HistoryTabTest::onlyShownEntriesAreRead()
{
    Fixture f;
    constexpr int Records = 120;
    // Written straight to the store, so no source is read and no thumbnail work starts.
    for (int n = 0; n < Records; ++n)
        f.store.WriteHistoryRecord({QString("/d/%1.bin").arg(n, 4, 10, QChar('0')), QString("/d/%1.enc").arg(n), "OFB",
                                    "hexa", "192", QString("key-%1").arg(n), "AES", "", "", ""});
    // At 90 per entry, a height of 524 shows about six entries; the bounds below leave room for
    // rows built around the visible ones.
    f.tab->resize(427, 524);
    f.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    f.tab->RefreshHistoryList();
    // Lets queued layout and paint events run, which is when the view asks the model for the rows
    // it shows.
    QTest::qWait(50);
    QCOMPARE(f.model()->rowCount(), Records);
    // A window's worth of entries (90 units each), not the whole history.
    QVERIFY2(f.model()->entriesBuilt() > 0 && f.model()->entriesBuilt() < 20,
             qPrintable(QString::number(f.model()->entriesBuilt())));
    // Jumping to the end builds only the rows now in view; the total stays under 40, so the middle
    // of the 120 is never built.
    f.list()->scrollToBottom();
    QTest::qWait(50);
    QVERIFY(f.model()->entriesBuilt() < 40);
    QVERIFY(f.caption(Records - 1).startsWith("/d/0119.bin"));
}

void HistoryTabTest::unreadableStoreIsReported()
{
    QTemporaryDir root;
    // Puts plain text where the store file is expected, so opening it cannot succeed.
    writeFile(root.filePath("EncrpHist.cds"), "not a history at all, but somebody's notes");
    QStringList reports;
    // Collects error reports instead of showing them; the empty sink at the end puts the default
    // back.
    ErrorReport::setSinkForTesting([&](const QString& text) { reports << text; });
    {
        // The window lives in its own scope so it is destroyed before the sink is restored and
        // before the folder is inspected.
        MainWindow window(root.path());
        QCOMPARE(window.historyTab()->model()->rowCount(), 0);
    }
    ErrorReport::setSinkForTesting({});
    QCOMPARE(reports.size(), 1);
    // The unreadable file is renamed with a suffix after ".unreadable-", and exactly one such copy
    // exists. The report names it, and its bytes are unchanged.
    const QStringList kept = QDir(root.path()).entryList({"EncrpHist.cds.unreadable-*"});
    QCOMPARE(kept.size(), 1);
    QVERIFY2(reports.first().contains(kept.first()), qPrintable(reports.first()));
    QFile aside(root.filePath(kept.first()));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("not a history at all, but somebody's notes"));
}

// Another program holds the store in an exclusive transaction while the
// window starts: the history is shown read-only with a note, nothing is set
// aside, and recording or deleting says why it does not happen.
void HistoryTabTest::lockedStoreIsReportedAndLeftInPlace()
{
    QTemporaryDir root;
    qint64 id = 0;
    {
        // A scoped store writes one record and is closed at the end of the scope, so the file
        // exists before the other connection locks it.
        HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
        store.OpenHistoryStore();
        id = store.WriteHistoryRecord({"/d/a.txt", "/d/a.txt.enc", "OFB", "hexa", "192", "k", "AES", "", {}, {}});
    }
    QStringList reports;
    ErrorReport::setSinkForTesting([&](const QString& text) { reports << text; });
    {
        // A separate connection name keeps this handle apart from the store's own connections.
        // BEGIN EXCLUSIVE holds SQLite's exclusive lock on the file until ROLLBACK.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        db.setDatabaseName(root.filePath("EncrpHist.cds"));
        QVERIFY(db.open());
        QSqlQuery lock(db);
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
        {
            MainWindow window(root.path());
            QCOMPARE(window.status(), HistoryTab::inUseNotice());
            QCOMPARE(HistoryTab::inUseNotice(),
                     QString("History is in use by another program: it is shown read-only."));
            QVERIFY(window.historyTab()->store().isReadOnly());
            // While read-only, writing a record through the tab throws std::runtime_error rather
            // than failing quietly.
            QVERIFY_THROWS_EXCEPTION(
                std::runtime_error,
                window.historyTab()->WriteHistoryRecord("/d/b.txt", "/d/b.txt.enc", "OFB", "hexa", "192", "k"));

            // Released while the window runs: the list shows the entry, and
            // deleting it is still refused with the same words.
            QVERIFY(lock.exec("ROLLBACK"));
            // The lock is gone, so the refresh can now read the one record, but the store stays
            // read-only for this window.
            window.historyTab()->RefreshHistoryList();
            auto* list = child<QListView>(*window.historyTab(), "ListBox2");
            QCOMPARE(list->model()->rowCount(), 1);
            list->setCurrentIndex(list->model()->index(0, 0));
            // Clearing the status first proves that the Delete click itself set the notice again.
            window.setStatus(QString());
            QTest::mouseClick(child<QPushButton>(*window.historyTab(), "TDeleteBtn"), Qt::LeftButton);
            QCOMPARE(window.status(), HistoryTab::inUseNotice());
            QCOMPARE(list->model()->rowCount(), 1);
        }
        // The query and connection are closed, and the QSqlDatabase object leaves scope, before
        // removeDatabase, which Qt expects once no handle of that connection remains.
        lock.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("other-program");
    ErrorReport::setSinkForTesting({});
    // Being locked is only a notice: no error report and no file set aside, and the record written
    // before is still there when opened later.
    QCOMPARE(reports, QStringList());
    QVERIFY(QDir(root.path()).entryList({"*unreadable*"}).isEmpty());
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    QCOMPARE(store.ids(), QList<qint64>{id});
}

void HistoryTabTest::narrowedKeyFileIsNoted()
{
    QTemporaryDir root;
    {
        HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
        store.OpenHistoryStore();
    }
    const QString keyFile = root.filePath("EncrpHist.key");
    QVERIFY(QFile::setPermissions(
        keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    MainWindow window(root.path());
    // The window's status names the file in narrowedNotice's words, and the key file has lost its
    // group and other read bits afterwards.
    QVERIFY2(window.status().contains(HistoryTab::narrowedNotice({"EncrpHist.key"})), qPrintable(window.status()));
    QVERIFY(window.status().contains("EncrpHist.key could be read by other users"));
    QCOMPARE(QFile::permissions(keyFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void HistoryTabTest::controlsHaveNamesAndCaptions()
{
    Fixture f;
    // Each pair is an object name and the accessible name its widget must carry.
    const std::pair<const char*, const char*> controls[] = {
        {"TSelectBtn", "Select"}, {"TDeleteBtn", "Delete"},     {"TSortBtn", "Sort"},
        {"THelpBtn", "Help"},     {"CHKSHOWKEYS", "Show keys"}, {"ListBox2", "History"},
    };
    for (const auto& [name, accessible] : controls) {
        auto* control = child<QWidget>(*f.tab, name);
        QVERIFY2(control, name);
        QCOMPARE(control->accessibleName(), QString(accessible));
    }
    QVERIFY(!child<QCheckBox>(*f.tab, "CHKSHOWKEYS")->isChecked());
    bool listHasCaption = false;
    // The list has no caption of its own, so some label in the tab must name it as its buddy.
    for (QLabel* label : f.tab->findChildren<QLabel*>())
        listHasCaption = listHasCaption || label->buddy() == f.list();
    QVERIFY(listHasCaption);
}

void HistoryTabTest::iconsAndThumbnails()
{
    Fixture f;
    const QString picture = f.root.filePath("cat.jpg");
    // A 200 × 100 picture of one colour, so the colour at the thumbnail's middle can be checked
    // after JPEG loss.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(picture, "JPG"));
    const QString text = f.root.filePath("notes.txt");
    writeFile(text, "line one\nline two\n");
    const QString zip = f.root.filePath("bundle.zip");
    // A zip holds neither a picture nor text, so its record keeps neither.
    writeFile(zip, "PK");
    const qint64 pictureId = f.tab->WriteHistoryRecord(picture, picture + ".enc", "OFB", "hexa", "192", "k");
    const qint64 textId = f.tab->WriteHistoryRecord(text, text + ".enc", "OFB", "hexa", "192", "k");
    const qint64 zipId = f.tab->WriteHistoryRecord(zip, zip + ".enc", "OFB", "hexa", "192", "k");
    f.tab->RefreshHistoryList();

    // The picture is kept as PNG; the text as its lines; the zip as neither.
    QTRY_COMPARE(f.tab->sourcesBeingKept(), 0);
    const auto pictureRecord = f.store.record(pictureId);
    // The stored picture starts with the PNG signature, though the source was a JPEG.
    QVERIFY(pictureRecord->OrgPhoto.value && pictureRecord->OrgPhoto.value->startsWith("\x89PNG"));
    // "line one\nline two\n" is kept with CRLF between lines and without the final line break.
    QCOMPARE(*f.store.record(textId)->OrgMemo.value, QString("line one\r\nline two"));
    QVERIFY(f.store.record(zipId)->OrgPhoto.isNull() && f.store.record(zipId)->OrgMemo.isNull());

    // The thumbnail arrives after the entry is shown, off the window's thread.
    QCOMPARE(f.iconName(f.rowOf(pictureId)), QString("Question"));
    f.model()->waitForThumbnails();
    QCOMPARE(f.iconName(f.rowOf(pictureId)), QString("Picture"));
    // Scaled into the 80 × 80 square, the picture's own colour in its middle.
    const QPixmap thumbnail = f.model()->index(f.rowOf(pictureId)).data(Qt::DecorationRole).value<QPixmap>();
    // 200 × 100 scaled by 0.4 fills 80 × 40. Centred, it takes rows 20 to 59, so (40, 40) is green
    // and (40, 5) is a transparent margin.
    QCOMPARE(thumbnail.size(), QSize(80, 80));
    const QColor middle = thumbnail.toImage().pixelColor(40, 40);
    // A tolerance of 16 on green and red allows for JPEG loss in the colour.
    QVERIFY2(qAbs(middle.green() - QColor(Qt::darkGreen).green()) < 16 && middle.red() < 16, qPrintable(middle.name()));
    QCOMPARE(thumbnail.toImage().pixelColor(40, 5).alpha(), 0);
    QCOMPARE(f.iconName(f.rowOf(textId)), QString("Text"));
    QCOMPARE(f.iconName(f.rowOf(zipId)), QString("Question"));

    // Without its source on disk, the picture entry falls back to the "Question" icon on the next
    // refresh.
    QVERIFY(QFile::remove(picture));
    f.tab->RefreshHistoryList();
    f.model()->waitForThumbnails();
    QCOMPARE(f.iconName(f.rowOf(pictureId)), QString("Question"));
}

void HistoryTabTest::reopenIntoEachPanel_data()
{
    // Each row gives the mode, format and key length stored in the record and the selector index
    // each must show after reopening.
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("keyLength");
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<int>("keyLengthIndex");
    QTest::newRow("AES") << int(Algorithm::AES) << "OFB"
                         << "base64"
                         << "256" << 2 << 1 << 2;
    QTest::newRow("AES GCM") << int(Algorithm::AESGCM) << "CTR"
                             << "hexa"
                             << "128" << 3 << 3 << 0;
    // SPECK records keep the selector position: 6 is "(48, 3)".
    QTest::newRow("SPECK") << int(Algorithm::SPECK) << "CBC"
                           << "base32"
                           << "6" << 1 << 1 << 6;
    QTest::newRow("Salsa") << int(Algorithm::Salsa) << "CTR"
                           << "base64Url"
                           << "256" << 1 << 3 << 1;
    // Stored texts that match no selector entry leave all three selectors with no current item,
    // index -1.
    QTest::newRow("setting no entry matches") << int(Algorithm::AES) << "XTS"
                                              << ""
                                              << "" << -1 << -1 << -1;
}

void HistoryTabTest::reopenIntoEachPanel()
{
    QFETCH(int, algorithm);
    QFETCH(QString, mode);
    QFETCH(QString, format);
    QFETCH(QString, keyLength);
    QFETCH(int, modeIndex);
    QFETCH(int, formatIndex);
    QFETCH(int, keyLengthIndex);
    const Algorithm panel = static_cast<Algorithm>(algorithm);
    const PanelNames names = namesOf(panel);

    Fixture f;
    const QString source = f.root.filePath("letter.txt");
    writeFile(source, "Dear Ann");
    // The panel is shown before writing, so its encrypted memo and, for AES GCM, the tag path are
    // what the record keeps and reopening must restore.
    f.encryptTab.showAlgorithm(panel);
    f.panel<QPlainTextEdit>(names.encryptedMemo)->setPlainText("C1PHER\nTEXT");
    if (panel == Algorithm::AESGCM)
        f.panel<QLineEdit>("AEGTagEdit2")->setText("/d/letter.tag");
    // The key has blanks at both ends; reopening must give it back exactly, blanks included.
    const qint64 id = f.tab->WriteHistoryRecord(source, source + ".enc", mode, format, keyLength, " key with blanks ");
    f.tab->RefreshHistoryList();
    // The plain memo is filled from the text kept from the source, so the write must finish before
    // reopening.
    QTRY_COMPARE(f.tab->sourcesBeingKept(), 0); // the text source joins its record

    // Everything the reopening fills is first made different.
    f.encryptTab.showAlgorithm(Algorithm::SHA3);
    for (const char* field : {names.key, names.plainFile, names.encryptedFile})
        f.panel<QLineEdit>(field)->setText("stale");
    for (const char* memo : {names.plainMemo, names.encryptedMemo})
        f.panel<QPlainTextEdit>(memo)->setPlainText("stale");
    for (const char* selector : {names.mode, names.format, names.keyLength})
        f.panel<QComboBox>(selector)->setCurrentIndex(0);
    if (panel == Algorithm::AESGCM)
        f.panel<QLineEdit>("AEGTagEdit2")->clear();

    f.selectRow(f.rowOf(id));
    f.click("TSelectBtn");
    QCOMPARE(f.encryptTab.currentAlgorithm(), panel);
    // One Select shows the Encrypt tab once.
    QCOMPARE(f.encryptTabShown, 1);
    QCOMPARE(f.panel<QLineEdit>(names.key)->text(), QString(" key with blanks "));
    QCOMPARE(f.panel<QLineEdit>(names.plainFile)->text(), source);
    QCOMPARE(f.panel<QLineEdit>(names.encryptedFile)->text(), source + ".enc");
    QCOMPARE(f.panel<QPlainTextEdit>(names.plainMemo)->toPlainText(), QString("Dear Ann"));
    QCOMPARE(f.panel<QPlainTextEdit>(names.encryptedMemo)->toPlainText(), QString("C1PHER\nTEXT"));
    QCOMPARE(f.panel<QComboBox>(names.mode)->currentIndex(), modeIndex);
    QCOMPARE(f.panel<QComboBox>(names.format)->currentIndex(), formatIndex);
    QCOMPARE(f.panel<QComboBox>(names.keyLength)->currentIndex(), keyLengthIndex);
    if (panel == Algorithm::AESGCM)
        QCOMPARE(f.panel<QLineEdit>("AEGTagEdit2")->text(), QString("/d/letter.tag"));

    // Each reopening lists the source again; double click is Select.
    f.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    const QRect entry = f.list()->visualRect(f.model()->index(f.rowOf(id)));
    // A double click is a press and release followed by the double-click event.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, entry.center());
    QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, entry.center());
    // Once from the Select button and once from the double click.
    QCOMPARE(f.selectedFiles, QStringList({source, source}));
}

void HistoryTabTest::reopenRsaWithA4096BitKey()
{
    TRSAEncSign generator;
    generator.setKeyLength(TRSAKeyLength::kl4096);
    // A fresh 4096-bit key pair; the cipher below is made with it so the reopened fields can be
    // proved to work together.
    generator.GenerateKeys();
    const QString modulus = QString::fromStdU16String(generator.modulus());
    const QString publicExponent = QString::fromStdU16String(generator.PublicExponent());
    const QString privateExponent = QString::fromStdU16String(generator.PrivateExponent());
    const std::u16string cipher = generator.Encrypt(u"reopened and still usable");
    QVERIFY(modulus.size() >= 1024);

    Fixture f;
    f.encryptTab.showAlgorithm(Algorithm::RSA);
    // The exponents and the ciphertext are set in the RSA panel before writing, while the modulus
    // is passed as the record's key.
    f.panel<QLineEdit>("RSAEditKey2")->setText(privateExponent);
    f.panel<QLineEdit>("RSAEditKey3")->setText(publicExponent);
    f.panel<QPlainTextEdit>("RSAMemo2")->setPlainText(QString::fromStdU16String(cipher));
    const QString saved = f.root.filePath("keys.txt");
    // The saved keys file is both source and destination.
    const qint64 id = f.tab->WriteHistoryRecord(saved, saved, "OAEP/PSS", "hexa", "4096", modulus);
    f.tab->RefreshHistoryList();
    // Every field reopening fills is cleared, the selectors are moved off the expected positions,
    // and another panel is shown.
    for (const char* field : {"RSAEditKey1", "RSAEditKey2", "RSAEditKey3", "RSAEdit4"})
        f.panel<QLineEdit>(field)->clear();
    f.panel<QPlainTextEdit>("RSAMemo2")->clear();
    f.panel<QComboBox>("RSACMBKEYLEN")->setCurrentIndex(0);
    f.panel<QComboBox>("RSACMBType")->setCurrentIndex(1);
    f.encryptTab.showAlgorithm(Algorithm::AES);

    f.selectRow(f.rowOf(id));
    f.click("TSelectBtn");
    QCOMPARE(f.encryptTab.currentAlgorithm(), Algorithm::RSA);
    QCOMPARE(f.panel<QComboBox>("RSACMBKEYLEN")->currentIndex(), 2);
    QCOMPARE(f.panel<QComboBox>("RSACMBType")->currentIndex(), 0);
    QCOMPARE(f.panel<QComboBox>("RSACMBFormt")->currentIndex(), 0);
    QCOMPARE(f.panel<QLineEdit>("RSAEditKey1")->text(), modulus);
    QCOMPARE(f.panel<QLineEdit>("RSAEditKey2")->text(), privateExponent);
    QCOMPARE(f.panel<QLineEdit>("RSAEditKey3")->text(), publicExponent);
    QCOMPARE(f.panel<QLineEdit>("RSAEdit4")->text(), saved);

    // The reopened key decrypts what the original key encrypted.
    TRSAEncSign reopened(TRSAKeyLength::kl4096, f.panel<QLineEdit>("RSAEditKey1")->text().toStdU16String(),
                         f.panel<QLineEdit>("RSAEditKey3")->text().toStdU16String(),
                         f.panel<QLineEdit>("RSAEditKey2")->text().toStdU16String(), generator.hashFunction(),
                         generator.outputFormat(), generator.Unicode(), true);
    const QString memo = f.panel<QPlainTextEdit>("RSAMemo2")->toPlainText();
    QCOMPARE(QString::fromStdU16String(reopened.Decrypt(memo.toStdU16String())), QString("reopened and still usable"));
}

void HistoryTabTest::reopenOfAVanishedRecordOnlyListsTheFile()
{
    Fixture f;
    const qint64 id = f.tab->WriteHistoryRecord("/d/gone.bin", "/d/gone.enc", "OFB", "hexa", "192", "k");
    f.tab->RefreshHistoryList();
    f.selectRow(f.rowOf(id));
    // Reading the entry builds it now, while its record still exists.
    QVERIFY(f.model()->index(0).data().isValid()); // the entry is built while the record exists
    // The record is removed behind the tab, which still lists the entry.
    QVERIFY(f.store.deleteRecord(id));
    f.panel<QLineEdit>("AEEdtKey")->setText("untouched");
    f.click("TSelectBtn");
    // Select then leaves the key field as it was and does not show the Encrypt tab; it only lists
    // the source path.
    QCOMPARE(f.panel<QLineEdit>("AEEdtKey")->text(), QString("untouched"));
    QCOMPARE(f.encryptTabShown, 0);
    QCOMPARE(f.selectedFiles, QStringList{"/d/gone.bin"});
}

void HistoryTabTest::entryThatDoesNotOpenIsNeverReopened()
{
    Fixture f;
    const qint64 first = f.tab->WriteHistoryRecord("/d/1.bin", "/d/1.enc", "OFB", "hexa", "192", "first-key");
    const qint64 second = f.tab->WriteHistoryRecord("/d/2.bin", "/d/2.enc", "OFB", "hexa", "192", "second-key");
    {
        // A separate connection copies the first record's stored Key value into the second's, so
        // the second no longer yields a key and its caption says "(key unavailable)".
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plain");
        db.setDatabaseName(f.store.filePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QString("UPDATE History SET Key = (SELECT Key FROM History WHERE ID = %1) WHERE ID = %2")
                               .arg(first)
                               .arg(second)));
    }
    // Removed after the scope, once no handle of this connection remains.
    QSqlDatabase::removeDatabase("plain");
    f.tab->RefreshHistoryList();
    f.tab->show();
    QVERIFY(f.caption(f.rowOf(second)).contains("(key unavailable)"));
    QVERIFY(f.caption(f.rowOf(first)).contains("••••••••"));

    f.panel<QLineEdit>("AEEdtKey")->setText("untouched");
    f.selectRow(f.rowOf(second));
    // Selecting that entry fills nothing, lists no file, and the last status line says it was "not
    // reopened".
    f.click("TSelectBtn");
    QCOMPARE(f.panel<QLineEdit>("AEEdtKey")->text(), QString("untouched"));
    QVERIFY(f.selectedFiles.isEmpty());
    QVERIFY(!f.statusLines.isEmpty() && f.statusLines.last().contains("not reopened"));
}

void HistoryTabTest::selectAndDeleteNeedASelection()
{
    Fixture f;
    int questions = 0;
    ScriptedDialogs dialogs;
    dialogs.onChoose = [&](const ChoiceRequest&) {
        ++questions;
        return 0; // Yes
    };
    // Select and Delete on an empty list, then on a list whose record is not selected; neither
    // asks, lists a file, or deletes.
    f.click("TSelectBtn");
    f.click("TDeleteBtn");
    f.tab->WriteHistoryRecord("/d/1.bin", "/d/1.enc", "OFB", "hexa", "192", "k");
    f.tab->RefreshHistoryList();
    f.click("TSelectBtn");
    f.click("TDeleteBtn");
    QCOMPARE(questions, 0);
    QVERIFY(f.selectedFiles.isEmpty());
    QCOMPARE(f.store.count(), 1);
}

void HistoryTabTest::deleteAsksFirst()
{
    Fixture f;
    const qint64 a = f.tab->WriteHistoryRecord("/b/a.bin", "/b/a.enc", "OFB", "hexa", "192", "k");
    const qint64 b = f.tab->WriteHistoryRecord("/a/b.bin", "/a/b.enc", "CBC", "hexa", "192", "k");
    const qint64 c = f.tab->WriteHistoryRecord("/c/c.bin", "/c/c.enc", "ECB", "hexa", "192", "k");
    f.tab->RefreshHistoryList();
    // The source names are a.bin, b.bin and c.bin, so this order is a, b, c although the folders
    // are /b, /a and /c.
    f.click("TSortBtn"); // by source name: a, b, c
    QCOMPARE(f.store.ids(), (QList<qint64>{a, b, c}));

    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    ScriptedDialogs dialogs;
    dialogs.onChoose = [&](const ChoiceRequest& request) {
        asked << request.text;
        // Choice 0 answers Yes and 1 answers No.
        return answer == QMessageBox::Yes ? 0 : 1; // Yes, No
    };
    f.selectRow(f.rowOf(a));
    f.click("TDeleteBtn");
    // The question names the destination path of the selected entry, and a No leaves all three
    // rows.
    QCOMPARE(asked, QStringList{"Do You want to Delete this Entry from the History - /b/a.enc ? "});
    QCOMPARE(f.model()->rowCount(), 3);

    answer = QMessageBox::Yes;
    f.selectRow(f.rowOf(a));
    f.click("TDeleteBtn");
    QCOMPARE(f.model()->rowCount(), 2);
    QVERIFY(!f.store.record(a));
    // After a deletion the list is back in path order; the sort step stays.
    QCOMPARE(f.store.order(), QString("OrgFilePath;DstFilePath"));
    QCOMPARE(f.model()->idAt(0), b);
    QCOMPARE(f.model()->idAt(1), c);
    QCOMPARE(f.tab->sortStep(), 1);
}

void HistoryTabTest::sortCycle()
{
    Fixture f;
    f.tab->WriteHistoryRecord("/d/a.bin", "/d/a.enc", "OFB", "hexa", "192", "k");
    f.tab->RefreshHistoryList();
    // Each click moves one step on: 1, 2, 3, 4, then 0, then 1 again, so five orders cycle and the
    // sixth click repeats the first.
    const QStringList expected{"OrgFileName;DstFileName", "Mode;OrgFileName",      "Format;OrgFileName",
                               "EncrpType;OrgFileName",   "Yearmnday;OrgFileName", "OrgFileName;DstFileName"};
    const QList<int> steps{1, 2, 3, 4, 0, 1};
    for (int click = 0; click < expected.size(); ++click) {
        f.click("TSortBtn");
        QCOMPARE(f.store.order(), expected[click]);
        QCOMPARE(f.tab->sortStep(), steps[click]);
    }
    QCOMPARE(f.model()->rowCount(), 1);
}

void HistoryTabTest::keysAreMaskedUnlessShown()
{
    Fixture f;
    f.tab->WriteHistoryRecord("/d/a.bin", "/d/a.enc", "OFB", "hexa", "192", "Sup3rSecret");
    f.tab->RefreshHistoryList();
    // Source, destination, destination name, mode and format, then eight bullets in place of the
    // key.
    const QString masked = "/d/a.bin - /d/a.enc - a.enc - OFB - hexa - •••••••• - ";
    QVERIFY2(f.caption(0).startsWith(masked), qPrintable(f.caption(0)));
    QVERIFY(!f.caption(0).contains("Sup3rSecret"));
    // The accessible text equals the masked caption, so it does not carry the key either.
    QCOMPARE(f.model()->index(0).data(Qt::AccessibleTextRole).toString(), f.caption(0));

    // Checking shows the key in place of the mask; unchecking restores the mask.
    child<QCheckBox>(*f.tab, "CHKSHOWKEYS")->setChecked(true);
    QVERIFY(f.caption(0).contains(" - hexa - Sup3rSecret - "));
    child<QCheckBox>(*f.tab, "CHKSHOWKEYS")->setChecked(false);
    QVERIFY(f.caption(0).startsWith(masked));
}

void HistoryTabTest::restartAndDecryptAgain()
{
    QTemporaryDir root;
    const QString source = root.filePath("report.bin");
    const QString plain = "The figures for May";
    {
        // The first window does the encryption and writes the record, then is destroyed; the
        // second window sees only what reached the disk.
        MainWindow window(root.path());
        // The file key notice is expected only when the store opened with the file key.
        if (window.historyTab()->store().openReport().usesFileKey)
            QCOMPARE(window.status(), HistoryTab::fileKeyNotice());
        QVERIFY(!window.historyTab()->store().openReport().keysUnavailable);
        EncryptTab* tab = window.encryptTab();
        tab->showAlgorithm(Algorithm::AES);
        child<QComboBox>(*tab, "AECMBMode")->setCurrentText("OFB");
        child<QComboBox>(*tab, "AECMBFormt")->setCurrentText("hexa");
        child<QComboBox>(*tab, "AECMBKeyLen")->setCurrentText("192");
        child<QLineEdit>(*tab, "AEEdtKey")->setText("0123456789abcdef01234567");
        child<QPlainTextEdit>(*tab, "AEMemo1")->setPlainText(plain);
        // Encrypting fills AEMemo2; decrypting it after the restart must give the plain text back.
        QTest::mouseClick(child<QPushButton>(*tab, "AEEncBtn"), Qt::LeftButton);
        QVERIFY(!child<QPlainTextEdit>(*tab, "AEMemo2")->toPlainText().isEmpty());
        window.historyTab()->WriteHistoryRecord(source, source + ".enc", "OFB", "hexa", "192",
                                                "0123456789abcdef01234567");
        window.historyTab()->RefreshHistoryList();
    }
    MainWindow window(root.path());
    HistoryTab* history = window.historyTab();
    auto* list = child<QListView>(*history, "ListBox2");
    QCOMPARE(list->model()->rowCount(), 1);
    const QString caption = list->model()->index(0, 0).data().toString();
    // After the restart the caption still masks the key.
    QVERIFY2(caption.contains("••••••••") && !caption.contains("0123456789abcdef"), qPrintable(caption));

    EncryptTab* tab = window.encryptTab();
    // Clearing the key, the plain text and the selectors means only reopening can restore them.
    child<QLineEdit>(*tab, "AEEdtKey")->clear();
    child<QPlainTextEdit>(*tab, "AEMemo1")->clear();
    for (const char* selector : {"AECMBMode", "AECMBFormt", "AECMBKeyLen"})
        child<QComboBox>(*tab, selector)->setCurrentIndex(0);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::mouseClick(child<QPushButton>(*history, "TSelectBtn"), Qt::LeftButton);
    // Select switched the window to the Encrypt tab, index 1 of TabControl1, with the key
    // restored.
    QCOMPARE(child<QTabWidget>(window, "TabControl1")->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>(*tab, "AEEdtKey")->text(), QString("0123456789abcdef01234567"));
    QTest::mouseClick(child<QPushButton>(*tab, "AEDecBtn"), Qt::LeftButton);
    // QTRY_COMPARE waits for the plain text to appear after the decrypt click.
    QTRY_COMPARE(child<QPlainTextEdit>(*tab, "AEMemo1")->toPlainText(), plain);

    // Nothing of the key or the texts is readable in the store file.
    QFile file(window.historyTab()->store().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw file holds the source path in UTF-8, but neither the key nor the plain text in
    // readable form.
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains(source.toUtf8()));
    QVERIFY(!bytes.contains("0123456789abcdef"));
    QVERIFY(!bytes.contains(plain.toUtf8()));
}

QTEST_MAIN(HistoryTabTest)
#include "HistoryTabTest.moc"
