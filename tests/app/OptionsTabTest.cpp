#include "app/MainWindow.h"
#include "app/OptionsTab.h"
#include "app/StyleApplier.h"
#include "app/StyleCatalogue.h"
#include "core/ErrorReport.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

const QString FolderMissing =
    QStringLiteral("Folder does not exist. Double click/Tap Folder Field at top to locate folder.");

// The first record of an options file, read through a connection of its own.
QSqlRecord storedRecord(const QString& folder, int* rows = nullptr)
{
    QSqlRecord record;
    {
        // The handle lives in an inner scope so it is gone before `removeDatabase`; Qt warns and
        // keeps the connection if a handle still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tab-probe"));
        db.setDatabaseName(QDir(folder).filePath("Options.cds"));
        if (db.open()) {
            QSqlQuery query(db);
            // Rows are counted only when the caller passes a pointer; a missing table or failed
            // open leaves `*rows` as the caller set it.
            if (rows && query.exec("SELECT COUNT(*) FROM Options") && query.next())
                *rows = query.value(0).toInt();
            if (query.exec("SELECT * FROM Options ORDER BY ID LIMIT 1") && query.next())
                record = query.record();
        }
        // Closed on every path, also when `open` failed.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tab-probe"));
    // An empty record means the file could not be opened or held no row.
    return record;
}

// The processor time this process has used, all its threads, in milliseconds.
qint64 processCpuMilliseconds()
{
#if defined(Q_OS_UNIX)
    rusage usage{};
    // `RUSAGE_SELF` sums user and system time over every thread of this process, not only the
    // calling one.
    getrusage(RUSAGE_SELF, &usage);
    // Microseconds are truncated to whole milliseconds: 2 s and 999999 µs give 2999.
    const auto ms = [](const timeval& time) { return qint64(time.tv_sec) * 1000 + time.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#else
    // Without `getrusage` the figure is always 0, so the idle test's limit can never fail here.
    return 0;
#endif
}

// Every look a user can choose: "built-in N" of the Options tab, or a style
// file of the Select Style window by name.
QStringList everyLook()
{
    QStringList looks;
    for (int i = 0; i < StyleCatalogue::builtInNames().size(); ++i)
        looks << QStringLiteral("built-in %1").arg(i);
    looks << StyleCatalogue::styleFileNames();
    return looks;
}

// Applies one name from `everyLook` to the whole application and returns the applier's success
// flag.
bool applyLook(const QString& look, const WorkingState& state)
{
    if (look.startsWith(QLatin1String("built-in ")))
        return StyleApplier::applyBuiltIn(look.mid(9).toInt());
    // A style file is applied by its position in the catalogue's list, read from the folder that
    // `STYLE_PATH` names.
    return StyleApplier::applyStyleFile(int(StyleCatalogue::styleFileNames().indexOf(look)),
                                        StyleApplier::styleFolder(state.STYLE_PATH));
}

} // namespace

using cryvault::testsupport::ScriptedDialogs;

class OptionsTabTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstShowShowsTheDefaults();
    void optionsChosenAndSavedSurviveARestart();
    void saveWithoutAnExistingFolderWritesNothing_data();
    void saveWithoutAnExistingFolderWritesNothing();
    void saveThatCannotWriteReachesTheErrorReport();
    void choicesActAtOnceAndNeedSaveToLast_data();
    void choicesActAtOnceAndNeedSaveToLast();
    void doubleClickOnTheFolderFieldLocatesAFolder();
    void categoriesShowAndTakeTheirColours();
    void tileFontColourReachesTheFolderTreeHandler();
    void damagedOptionsFileIsKeptAsideAndReported();
    void closingStoresTheGeometry();
    void controlsAreNamedForAssistiveTools();
    void sampleShowsTheChosenColourUnderALook();
    void shownOptionsTabIsIdle_data();
    void shownOptionsTabIsIdle();
    void closeRequestEndsUnderEveryLook();

private:
    template<typename T>
    T* control(const char* name)
    {
        // Looks the name up anywhere under the window, not only on the Options tab.
        T* found = m_window->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }
    void start();
    void restart();
    // Finds the label whose buddy is the control, i.e. the caption that gives it keyboard focus;
    // returns nullptr if there is none.
    QLabel* captionOf(QWidget* control) const
    {
        for (QLabel* label : m_window->findChildren<QLabel*>())
            if (label->buddy() == control)
                return label;
        return nullptr;
    }
    void clickCategory(int row);

    // A new temporary folder per test, so each window starts without an options file and shows
    // defaults.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_errors;
    // Each folder the scripted folder dialog was opened on, in order.
    QStringList m_folderDialogs;
    // What the folder dialog returns; an empty string acts as a cancelled dialog.
    QString m_nextFolder;
    // What the colour chooser returns; empty acts as a cancelled chooser.
    std::optional<QColor> m_nextColour;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void OptionsTabTest::init()
{
    m_errors.clear();
    m_folderDialogs.clear();
    // Errors are collected instead of shown, so tests can compare the exact messages.
    ErrorReport::setSinkForTesting([this](const QString& error) { m_errors << error; });
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dialogs->onFolder = [this](const FileDialogRequest& request) {
        m_folderDialogs << request.folder;
        return m_nextFolder;
    };
    // Every colour request gets the same scripted answer, whatever colour the chooser was opened
    // with.
    m_dialogs->onColour = [this](const QColor&) { return m_nextColour; };
    m_root = std::make_unique<QTemporaryDir>();
    // The window is built last, after the dialogs and sink are in place, so anything it reports or
    // asks while starting goes to them.
    start();
}

void OptionsTabTest::cleanup()
{
    // Looks are set application-wide, so one left behind would change how later tests render.
    qApp->setStyleSheet(QString());
    // The window goes before its folder: closing writes geometry into the options file, which must
    // still exist.
    m_window.reset();
    m_root.reset();
    // Cleared only after the window is gone, so errors raised while it closes are still collected.
    ErrorReport::setSinkForTesting({});
    m_dialogs.reset();
}

void OptionsTabTest::start()
{
    m_window = std::make_unique<MainWindow>(m_root->path());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->showTab(MainWindow::MainTab::Options);
}

void OptionsTabTest::restart()
{
    // Closing before destruction stores the geometry, just as a user close does, before the new
    // window reads the file.
    m_window->close();
    m_window.reset();
    start();
}

void OptionsTabTest::clickCategory(int row)
{
    auto* list = control<QListWidget>("ListBox3");
    // The item must be scrolled into view first, or its visual rect would lie outside the viewport
    // and the click would miss.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // Confirms that the click really selected the row, not some neighbour.
    QCOMPARE(list->currentRow(), row);
}

void OptionsTabTest::firstShowShowsTheDefaults()
{
    const QString sep = QDir::separator();
    // The default save folder is "RecvFiles" under the start folder, in native separators and with
    // a trailing one.
    QCOMPARE(control<QLineEdit>("Edit1")->text(), QDir::toNativeSeparators(m_root->path()) + sep + "RecvFiles" + sep);
    QCOMPARE(control<QLineEdit>("Edit2")->text(), QString());
    QVERIFY(control<QCheckBox>("CHKSTRTTIP")->isChecked());
    QVERIFY(control<QCheckBox>("CHKENCEXT")->isChecked());
    QVERIFY(!control<QCheckBox>("CHKVIEWER")->isChecked());
    QVERIFY(control<QRadioButton>("RDENCAPPS")->isChecked());
    QVERIFY(!control<QRadioButton>("RDALLAPPS")->isChecked());

    auto* list = control<QListWidget>("ListBox3");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    QCOMPARE(entries,
             (QStringList{"Image File Color", "Document File Color", "Video File Color", "Music File Color",
                          "Sound File Color", "Database File Color", "Folder Color", "Tile Font Color"}));
    // "Folder Color" is the preselected category at first show.
    QCOMPARE(list->currentItem()->text(), QString("Folder Color"));
    QCOMPARE(m_window->optionsTab()->pickedColour(), quint32(0xFF000000));
    QCOMPARE(control<QPushButton>("ColorBox1")->palette().color(QPalette::Button).rgba(), 0xFF000080u);

    QVERIFY(control<QToolButton>("TOpnSavBtn")->isEnabled());
    // On the Options tab the toolbar offers Save only.
    QVERIFY(!control<QToolButton>("TOpnStylBtn")->isEnabled());
    QVERIFY(!control<QToolButton>("TOpnHelpBtn")->isEnabled());
}

void OptionsTabTest::optionsChosenAndSavedSurviveARestart()
{
    // A save folder deeper than 200 characters, named in more than ASCII.
    QString folder = m_root->path();
    // Each segment carries the current length, so names never repeat; the loop stops once past 220
    // characters, deeper than 200.
    while (folder.size() <= 220)
        folder += QStringLiteral("/Ordner-Ærø-%1").arg(folder.size());
    QVERIFY(QDir().mkpath(folder));
    const QString typedFolder = QDir::toNativeSeparators(folder) + QDir::separator();
    const QString user = QStringLiteral("Zoë 東京");

    auto* name = control<QLineEdit>("Edit2");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Zo")); // the test keyboard types Latin-1 only
    // Everything past "Zo" is inserted directly, since key clicks cannot type "ë" or the CJK
    // characters.
    name->insert(user.mid(2));
    control<QLineEdit>("Edit1")->setText(typedFolder);
    // Category rows follow the list order checked in `firstShowShowsTheDefaults`.
    clickCategory(3); // "Music File Color"
    m_nextColour = QColor::fromRgba(0xFF000080);
    QTest::mouseClick(control<QPushButton>("ColorBox1"), Qt::LeftButton);
    QCOMPARE(m_window->state().MUSICFILE_CLR, 0xFF000080u);
    control<QCheckBox>("CHKENCEXT")->click();
    control<QCheckBox>("CHKVIEWER")->click();
    control<QCheckBox>("CHKSTRTTIP")->click();
    control<QRadioButton>("RDALLAPPS")->click();
    QCOMPARE(control<QLineEdit>("EditPairPassword")->text(), QString("4826"));
    control<QLineEdit>("EditPairPassword")->setText("7391");
    QTest::mouseClick(control<QToolButton>("TOpnSavBtn"), Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));

    const QSqlRecord record = storedRecord(m_root->path());
    // The colour is stored as a signed 32-bit number: 0xFF000080 less 2^32 is -16777088.
    QCOMPARE(record.value("MusicColor").toLongLong(), -16777088LL);
    // The folder is stored exactly as typed, trailing separator included.
    QCOMPARE(record.value("SaveFileFldr").toString(), typedFolder);
    QCOMPARE(record.value("LocalUser").toString(), user);
    QCOMPARE(record.value("PairingPassword").toString(), QString("7391"));

    restart();
    QCOMPARE(control<QLineEdit>("EditPairPassword")->text(), QString("7391"));
    QCOMPARE(m_window->state().PAIRING_PASSWORD, QString("7391"));
    QCOMPARE(control<QLineEdit>("Edit2")->text(), user);
    QCOMPARE(control<QLineEdit>("Edit1")->text(), typedFolder);
    QCOMPARE(m_window->state().SENDFILE_PATH, typedFolder);
    QCOMPARE(m_window->state().MUSICFILE_CLR, 0xFF000080u);
    QVERIFY(!control<QCheckBox>("CHKENCEXT")->isChecked());
    QVERIFY(control<QCheckBox>("CHKVIEWER")->isChecked());
    QVERIFY(!control<QCheckBox>("CHKSTRTTIP")->isChecked());
    QVERIFY(control<QRadioButton>("RDALLAPPS")->isChecked());
    QVERIFY(m_window->state().TETHALLAPPS_FLG);
    QCOMPARE(m_window->state().TETHAPPOROF_TXT, QString("SlidoraApp1"));
    // The user name shows in the window title between " - " and a space.
    QVERIFY2(m_window->windowTitle().contains(" - " + user + " "), qPrintable(m_window->windowTitle()));
}

void OptionsTabTest::saveWithoutAnExistingFolderWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("deleted folder") << "deleted";
    QTest::newRow("a file") << "file";
    QTest::newRow("blank") << "blank";
}

void OptionsTabTest::saveWithoutAnExistingFolderWritesNothing()
{
    QFETCH(QString, kind);
    // Whitespace only is the "blank" case; the other kinds replace it with a real path.
    QString folder = "   ";
    if (kind == "deleted") {
        folder = m_root->filePath("gone");
        QVERIFY(QDir().mkdir(folder));
        // Made and then removed, so the path names a folder that surely no longer exists.
        QVERIFY(QDir().rmdir(folder));
    } else if (kind == "file") {
        folder = m_root->filePath("plain.txt");
        QFile file(folder);
        // The file exists but is empty; the path names a file, not a folder.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const WorkingState before = m_window->state();
    control<QLineEdit>("Edit1")->setText(folder);
    control<QLineEdit>("Edit2")->setText("Ann");
    // A name is typed as well, to show that a refused save takes none of the edits.
    QTest::mouseClick(control<QToolButton>("TOpnSavBtn"), Qt::LeftButton);

    // Exactly one message, the folder hint, and nothing else.
    QCOMPARE(m_errors, QStringList{FolderMissing});
    int rows = -1;
    storedRecord(m_root->path(), &rows);
    // Zero rows: no record was written, not even partly.
    QCOMPARE(rows, 0);
    // The typed name "Ann" did not reach the working state either.
    QCOMPARE(m_window->state().LOCAL_USER, before.LOCAL_USER);
    QCOMPARE(m_window->state().SENDFILE_PATH, before.SENDFILE_PATH);
}

// Another program holds the file: the store's error is reported, the values
// stay in memory, and the file keeps what it held.
void OptionsTabTest::saveThatCannotWriteReachesTheErrorReport()
{
    const QString connection = QStringLiteral("tab-lock");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(m_root->path()).filePath("Options.cds"));
        QVERIFY(db.open());
        QSqlQuery lock(db);
        // An exclusive transaction keeps every other connection from writing the file until it
        // ends.
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));

        control<QLineEdit>("Edit2")->setText("Ann");
        QTest::mouseClick(control<QToolButton>("TOpnSavBtn"), Qt::LeftButton);
        QCOMPARE(m_errors.size(), 1);
        // The reported error names the options file.
        QVERIFY2(m_errors.first().contains("Options.cds"), qPrintable(m_errors.first()));
        // The failed write still leaves the new value in memory.
        QCOMPARE(m_window->state().LOCAL_USER, QString("Ann"));

        QVERIFY(lock.exec("ROLLBACK"));
        // The query is released before `close`, since an active query keeps its connection in use.
        lock = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    int rows = -1;
    storedRecord(m_root->path(), &rows);
    // The locked save left no row behind.
    QCOMPARE(rows, 0);
}

void OptionsTabTest::choicesActAtOnceAndNeedSaveToLast_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CHKENCEXT") << "CHKENCEXT";
    QTest::newRow("CHKSTRTTIP") << "CHKSTRTTIP";
    QTest::newRow("CHKVIEWER") << "CHKVIEWER";
    QTest::newRow("RDALLAPPS") << "RDALLAPPS";
}

void OptionsTabTest::choicesActAtOnceAndNeedSaveToLast()
{
    QFETCH(QString, name);
    // Returns a reference into the live state, fetched anew on each call, so after `restart` it
    // reads the new window's state.
    auto flag = [&]() -> bool& {
        WorkingState& state = m_window->state();
        if (name == "CHKENCEXT")
            return state.USEENCEXT_FLG;
        if (name == "CHKSTRTTIP")
            return state.STRTTIPS_FLG;
        if (name == "CHKVIEWER")
            return state.USEEXTVIEWR_FLG;
        return state.TETHALLAPPS_FLG;
    };
    auto* button = control<QAbstractButton>(qPrintable(name));
    const bool initial = flag();
    QCOMPARE(button->isChecked(), initial);
    // Clicked near the left edge, where the check mark or radio indicator sits.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QCOMPARE(flag(), !initial);
    // Checkboxes take three clicks and so end toggled; a radio button cannot be unchecked by
    // clicking it again.
    if (name != "RDALLAPPS") { // a radio choice is taken back by its partner
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QCOMPARE(flag(), initial);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    } else {
        // Choosing the partner radio turns the flag back.
        control<QRadioButton>("RDENCAPPS")->click();
        QCOMPARE(flag(), initial);
        button->click();
    }
    // The flag has changed in memory, but nothing was saved.
    QCOMPARE(flag(), !initial);

    // Without "Save" the next start has the stored (default) value again.
    restart();
    QCOMPARE(flag(), initial);
    QCOMPARE(control<QAbstractButton>(qPrintable(name))->isChecked(), initial);
}

void OptionsTabTest::doubleClickOnTheFolderFieldLocatesAFolder()
{
    auto* field = control<QLineEdit>("Edit1");
    const QString shown = field->text();
    m_nextFolder = QString();
    // Clicking twice opens the scripted folder dialog, which returns an empty string, i.e. a
    // cancel.
    QTest::mouseDClick(field, Qt::LeftButton);
    // The dialog opens on the field's text without surrounding whitespace.
    QCOMPARE(m_folderDialogs, QStringList{shown.trimmed()});
    QCOMPARE(field->text(), shown); // cancelled

    const QString chosen = m_root->filePath("SendHere");
    QVERIFY(QDir().mkdir(chosen));
    m_nextFolder = chosen;
    QTest::mouseDClick(field, Qt::LeftButton);
    // The chosen folder is shown in native form with a trailing separator.
    QCOMPARE(field->text(), QDir::toNativeSeparators(chosen) + QDir::separator());
    // Stored only by "Save".
    QCOMPARE(m_window->state().SENDFILE_PATH, shown);
    QTest::mouseClick(control<QToolButton>("TOpnSavBtn"), Qt::LeftButton);
    // Only Save copies the field into `SENDFILE_PATH`.
    QCOMPARE(m_window->state().SENDFILE_PATH, QDir::toNativeSeparators(chosen) + QDir::separator());
    QVERIFY(m_errors.isEmpty());
}

void OptionsTabTest::categoriesShowAndTakeTheirColours()
{
    // Pairs a category's colour member in `WorkingState` with its list entry, so each row can be
    // read and checked through a member pointer.
    struct Row {
        quint32 WorkingState::*colour;
        const char* entry;
    };
    const Row rows[] = {
        {&WorkingState::IMAGEFILE_CLR, "Image File Color"}, {&WorkingState::TEXTFILE_CLR, "Document File Color"},
        {&WorkingState::VIDEOFILE_CLR, "Video File Color"}, {&WorkingState::MUSICFILE_CLR, "Music File Color"},
        {&WorkingState::SOUNDFILE_CLR, "Sound File Color"}, {&WorkingState::DATABASEFILE_CLR, "Database File Color"},
        {&WorkingState::FOLDERTILE_CLR, "Folder Color"},    {&WorkingState::FONT_COLOR, "Tile Font Color"},
    };
    auto* sample = control<QLineEdit>("Edit3");
    auto* box = control<QPushButton>("ColorBox1");
    for (int row = 0; row < 8; ++row) {
        // A reference, so the checks below see what the colour click writes; `before` is a copy to
        // compare the others against.
        WorkingState& state = m_window->state();
        const WorkingState before = state;
        clickCategory(row);
        QCOMPARE(m_window->optionsTab()->pickedColour(), state.*rows[row].colour);
        QCOMPARE(sample->text(), QString(rows[row].entry));
        QCOMPARE(sample->palette().color(QPalette::Text).rgba(), state.*rows[row].colour);
        QCOMPARE(box->palette().color(QPalette::Button).rgba(), state.*rows[row].colour);

        // A distinct colour per row: row 0 gives 0xFF101010, row 7 gives 0xFF808080, so a colour
        // written to the wrong category shows up.
        const quint32 picked = 0xFF000000u | (0x101010u * quint32(row + 1));
        m_nextColour = QColor::fromRgba(picked);
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(m_window->optionsTab()->pickedColour(), picked);
        QCOMPARE(state.*rows[row].colour, picked);
        QCOMPARE(sample->palette().color(QPalette::Text).rgba(), picked);
        QCOMPARE(box->palette().color(QPalette::Button).rgba(), picked);
        // The "Save Files Folder:" caption takes the picked colour too, whichever category is
        // selected.
        QLabel* caption = captionOf(control<QLineEdit>("Edit1"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QString("Save Files Folder:"));
        QCOMPARE(caption->palette().color(QPalette::WindowText).rgba(), picked);
        // No other category moved.
        for (int other = 0; other < 8; ++other)
            if (other != row)
                QCOMPARE(state.*rows[other].colour, before.*rows[other].colour);
    }
    // A cancelled chooser changes nothing.
    const quint32 kept = m_window->state().FONT_COLOR;
    // The loop ends on row 7, so the cancelled chooser targets `FONT_COLOR`.
    m_nextColour.reset();
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(m_window->state().FONT_COLOR, kept);
    QVERIFY(m_errors.isEmpty());
}

void OptionsTabTest::tileFontColourReachesTheFolderTreeHandler()
{
    QList<quint32> delivered;
    // The handler captures a local list, so it must only be called while this test runs.
    m_window->optionsTab()->setTileFontColourHandler([&](quint32 colour) { delivered << colour; });
    clickCategory(6);
    m_nextColour = QColor::fromRgba(0xFF112233);
    QTest::mouseClick(control<QPushButton>("ColorBox1"), Qt::LeftButton);
    // A folder colour change does not reach the handler.
    QVERIFY(delivered.isEmpty());
    clickCategory(7);
    m_nextColour = QColor::fromRgba(0xFF445566);
    QTest::mouseClick(control<QPushButton>("ColorBox1"), Qt::LeftButton);
    // Only a Tile Font Color pick is passed on, once, with the picked value.
    QCOMPARE(delivered, QList<quint32>{0xFF445566u});
}

void OptionsTabTest::damagedOptionsFileIsKeptAsideAndReported()
{
    // The window goes first, so the file it created is closed before being replaced.
    m_window.reset();
    const QString path = QDir(m_root->path()).filePath("Options.cds");
    QFile::remove(path);
    QByteArray bytes(2000, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    start();
    // The damaged file is moved to a name that starts with "Options.cds.damaged-", and there is
    // just one such file.
    const QStringList aside = QDir(m_root->path()).entryList({QStringLiteral("Options.cds.damaged-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(QDir(m_root->path()).filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Kept byte for byte, not rewritten.
    QCOMPARE(kept.readAll(), bytes);
    auto* status = control<QLabel>("Label1");
    // The status label names the kept file and says defaults are used, with the same text as its
    // tooltip.
    QVERIFY2(status->text().contains(aside.first()) && status->text().contains("default"), qPrintable(status->text()));
    QCOMPARE(status->toolTip(), status->text());
    QVERIFY(control<QCheckBox>("CHKENCEXT")->isChecked());
    // The defaults are in force: the extension box is checked and the width is the default one.
    QCOMPARE(m_window->state().WINWIDTH, 427);
}

void OptionsTabTest::closingStoresTheGeometry()
{
    m_window->move(33, 44);
    m_window->resize(640, 560);
    // Read back after the move, since the window manager may place the window elsewhere than
    // asked.
    const QPoint at = m_window->pos();
    m_window->close();
    const QSqlRecord record = storedRecord(m_root->path());
    QCOMPARE(record.value("WinLeft").toInt(), at.x());
    QCOMPARE(record.value("WinTop").toInt(), at.y());
    QCOMPARE(record.value("WinWidth").toInt(), 640);
    QCOMPARE(record.value("WinHeight").toInt(), 560);
    // Closing stores only the geometry: the name and update time stay empty in the newly created
    // row.
    QVERIFY(record.isNull("LocalUser") && record.isNull("LastUpdated"));

    m_window.reset();
    start();
    // The new window takes back the stored size and left edge.
    QCOMPARE(m_window->size(), QSize(640, 560));
    QCOMPARE(m_window->state().WINLEFT, at.x());
}

void OptionsTabTest::controlsAreNamedForAssistiveTools()
{
    const std::pair<const char*, const char*> named[] = {
        {"Edit1", "Save Files Folder"},
        {"Edit2", "User Name"},
        {"EditPairPassword", "Pairing Password"},
        {"ListBox3", "Colour category"},
        {"CHKVIEWER", "Use External Media Viewer"},
        {"CHKENCEXT", "Use enc as Encrypted File Extension"},
        {"CHKSTRTTIP", "Show Start up Tips"},
        {"RDALLAPPS", "Share with Photo Apps"},
        {"RDENCAPPS", "Share with Encryption App Only"},
        {"ListBox4", "Built-in styles"},
        {"TOpnSavBtn", "Save"},
        {"ColorBox1", "Color"},
        {"Edit3", "Sample"},
    };
    // Each control must have its accessible name and, unless it is a button, a label that has it
    // as buddy.
    for (const auto& [name, accessible] : named) {
        auto* widget = control<QWidget>(name);
        QCOMPARE(widget->accessibleName(), QString(accessible));
        if (qobject_cast<QAbstractButton*>(widget))
            continue; // buttons carry their caption themselves
        QVERIFY2(captionOf(widget), name);
    }
    QCOMPARE(control<QLineEdit>("Edit1")->toolTip(),
             QString("Default Folder containing Files sent or ZipFiles created. - Double Click to locate"));
    QCOMPARE(control<QLineEdit>("Edit2")->toolTip(),
             QString("Enter the name you want to show on other computers on the LAN"));
    QCOMPARE(control<QCheckBox>("CHKVIEWER")->toolTip(), QString("Use Other Photo , Text , and Media Player by OS"));
    QCOMPARE(control<QCheckBox>("CHKSTRTTIP")->toolTip(), QString("Show Getting Started Tips when app runs"));

    // Keyboard order follows reading order: the tabbable controls met along
    // the focus chain, from the toolbar on.
    const QStringList expected{"TOpnSavBtn", "Edit1",     "Edit2",     "EditPairPassword", "ListBox3",
                               "ColorBox1",  "Edit3",     "CHKVIEWER", "CHKENCEXT",        "CHKSTRTTIP",
                               "RDALLAPPS",  "RDENCAPPS", "ListBox4"};
    QWidget* tab = m_window->optionsTab();
    QStringList reached;
    // The walk starts at the Save button and follows the focus chain until it comes back round.
    QWidget* widget = control<QWidget>("TOpnSavBtn");
    do {
        // Disabled, unnamed and Qt's own internal widgets are skipped, as are widgets outside the
        // Options tab.
        const bool tabbable = (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
            && !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_");
        // A widget met twice is listed once.
        if (tabbable && tab->isAncestorOf(widget) && !reached.contains(widget->objectName()))
            reached << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != control<QWidget>("TOpnSavBtn"));
    QCOMPARE(reached.join(','), expected.join(','));
}

// A look's style sheet sets the colour of every field; the sample still
// shows the colour chosen, as painted, not only in its palette.
void OptionsTabTest::sampleShowsTheChosenColourUnderALook()
{
    // Built-in look 0 is applied, and the tab is shown again under it.
    QVERIFY(StyleApplier::applyBuiltIn(0));
    m_window->showTab(MainWindow::MainTab::Options);
    clickCategory(6);
    m_nextColour = QColor(Qt::red);
    QTest::mouseClick(control<QPushButton>("ColorBox1"), Qt::LeftButton);
    auto* sample = control<QLineEdit>("Edit3");
    QCOMPARE(sample->text(), QString("Folder Color"));
    // Lets the repaint happen before the sample is grabbed.
    QCoreApplication::processEvents();
    const QImage shot = sample->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Only strongly red pixels count, so anti-aliased edges and the background are left
            // out.
            if (pixel.red() > 180 && pixel.green() < 80 && pixel.blue() < 80)
                ++red;
        }
    // The look is removed before the check, so it is gone even if the check fails.
    qApp->setStyleSheet(QString());
    // More than ten red pixels show that the text really is painted in the chosen red.
    QVERIFY2(red > 10, qPrintable(QString("%1 red pixels").arg(red)));
}

void OptionsTabTest::shownOptionsTabIsIdle_data()
{
    QTest::addColumn<QString>("look");
    // An empty look applies nothing and leaves the desktop's own style.
    QTest::newRow("desktop look") << QString();
    for (const char* look : {"Dark", "BlackLarge", "Light"})
        QTest::newRow(look) << QString(look);
    QTest::newRow("built-in Jet") << QString("built-in 3");
}

// Shown and left alone, the Options tab does nothing: less than 5 % of a core
// over two seconds, measured as the processor time of the whole process.
void OptionsTabTest::shownOptionsTabIsIdle()
{
    QFETCH(QString, look);
    if (!look.isEmpty())
        QVERIFY2(applyLook(look, m_window->state()), qPrintable(look));
    m_window->showTab(MainWindow::MainTab::Options);
    // The Built-in styles list must be shown, i.e. the tab is really in front.
    QVERIFY(control<QWidget>("ListBox4")->isVisible());
    // The look's first layout and the start's background work end first.
    QTest::qWait(1000);

    QElapsedTimer wall;
    wall.start();
    const qint64 before = processCpuMilliseconds();
    QTest::qWait(2000);
    const qint64 used = processCpuMilliseconds() - before;
    const qint64 elapsed = wall.elapsed();
    // Cross-multiplied to keep integers: over 2000 ms the process may use at most 99 ms of
    // processor time.
    QVERIFY2(used * 100 < elapsed * 5,
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(used).arg(elapsed)));
}

// A close request ends the window within two seconds under every look, with
// the Options tab in front.
void OptionsTabTest::closeRequestEndsUnderEveryLook()
{
    // Every look runs in turn on the same window, the one that `init` built.
    for (const QString& look : everyLook()) {
        QVERIFY2(applyLook(look, m_window->state()), qPrintable(look));
        // Shown again, since the previous pass closed it.
        m_window->show();
        m_window->showTab(MainWindow::MainTab::Options);
        QTest::qWait(100);
        // A new spy for each pass, so each close is counted on its own.
        QSignalSpy closed(m_window.get(), &MainWindow::closed);
        QElapsedTimer clock;
        clock.start();
        // Queued with a zero delay, so the close runs from the event loop as a user's close
        // request would.
        QTimer::singleShot(0, m_window.get(), &QWidget::close);
        // Waits at most two seconds for exactly one `closed` signal.
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, 2000);
        QVERIFY2(clock.elapsed() < 2000 && !m_window->isVisible(),
                 qPrintable(QStringLiteral("%1: %2 ms").arg(look).arg(clock.elapsed())));
    }
}

// Builds a QApplication and runs every private slot, calling `init` before each and `cleanup`
// after each.
QTEST_MAIN(OptionsTabTest)
#include "OptionsTabTest.moc"
