/*
 * Tests the encrypt tab's list of selected files and the helper InStrRev. Most tests build a
 * MainWindow over a temporary directory, through ShownWindow or ApplicationWindows, and fill the
 * list with AddItemtoListBox1. They then drive it with real clicks, key presses, synthesized
 * drag-and-drop events, the View and Select buttons or the context menu. Each test checks the
 * list's entries, the working state's paths, the status line, focus, and the symmetric panels'
 * file fields. File dialogs are answered by ScriptedDialogs, and the external viewer's opener is
 * swapped for a recording lambda that cleanup resets after every test.
 */
#include "app/ApplicationWindows.h"
#include "workbench/EncryptTab.h"
#include "workbench/AesGcmPanel.h"
#include "workbench/AesPanel.h"
#include "workbench/RsaPanel.h"
#include "workbench/SalsaPanel.h"
#include "workbench/SpeckPanel.h"
#include "app/MainWindow.h"
#include "workbench/SelectedFilesList.h"
#include "workbench/SelectedFilesRules.h"
#include "viewers/ExternalViewer.h"
#include "viewers/ViewFilesWindow.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

// The eight line edits that a click on an entry may fill. The routing test checks every one of
// them, so that only the expected field gets the path and all the others stay empty.
const char* const FileFields[] = {"AEEdit1",  "AEEdit2",  "AEGEdit1", "AEGEdit2",
                                  "SPKEdit1", "SPKEdit2", "SALEdit1", "SALEdit2"};

// Clicks the centre of the row's visual rectangle on the viewport, so the list's own mouse
// handling sets the current row and emits its click signals, unlike a programmatic setCurrentRow.
// On a missing row, QVERIFY records the failure and returns from this helper only.
void clickEntry(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Sends a drop of urls onto the list's viewport, as a file manager does.
bool dropUrls(QListWidget* list, const QList<QUrl>& urls)
{
    // The mime data lives on the stack and the events only point to it, so it must outlive both
    // sendEvent calls. The drop is only meaningful after the enter event, and the result is true
    // only when the viewport accepted both.
    QMimeData data;
    data.setUrls(urls);
    const QPointF at = list->viewport()->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Member order matters: root is declared before window, so the directory exists when MainWindow is
// built on its path and is removed only after the window is destroyed.
struct ShownWindow {
    QTemporaryDir root;
    MainWindow window{root.path()};
    QListWidget* list = nullptr;

    ShownWindow()
    {
        window.show();
        window.showTab(MainWindow::MainTab::Encrypt);
        // Looked up by object name; controlsAndNames verifies it was found.
        list = child<QListWidget>(window, "ListBox1");
    }
};

} // namespace

class SelectedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void inStrRev_data();
    void inStrRev();
    void controlsAndNames();
    void clickRoutesIntoTheLastEnteredField_data();
    void clickRoutesIntoTheLastEnteredField();
    void selectAppendsTheChosenFilesInOrder();
    void deleteKeyRemovesTheSelectedEntry();
    void droppedFilesAreAppended();
    void viewOpensTheSelectedEntry();
    void viewWithTheExternalViewer();
    void viewFilesSelectAddsToTheList();
    void theListGrowsWithTheWindow_data();
    void theListGrowsWithTheWindow();
    void deleteAfterAClickRemovesThatEntry();
    void removeInTheMenuTakesTheEntryUnderIt();
};

// Runs after every test function and data row. Clearing the opener keeps
// viewWithTheExternalViewer's lambda, which captures a local list by reference, from being called
// after that list is gone.
void SelectedFilesTest::cleanup()
{
    ExternalViewer::setOpener({});
}

// Positions are 1-based and absence gives -1, not 0. In "C:\a\b.txt" the last backslash is the
// fifth character. In "/home/ann/x.tar.gz" the last dot is at 16, before "gz". The search is case
// sensitive, so "b" is not found in "ABC".
void SelectedFilesTest::inStrRev_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("position");
    QTest::newRow("last separator") << "C:\\a\\b.txt"
                                    << "\\" << 5;
    QTest::newRow("extension dot") << "C:\\a\\b.txt"
                                   << "." << 7;
    QTest::newRow("absent") << "C:\\a\\b.txt"
                            << "|" << -1;
    QTest::newRow("empty text") << ""
                                << "\\" << -1;
    QTest::newRow("first character") << "\\abc"
                                     << "\\" << 1;
    QTest::newRow("last character") << "abc."
                                    << "." << 4;
    QTest::newRow("case sensitive") << "ABC"
                                    << "b" << -1;
    QTest::newRow("unix path") << "/home/ann/x.tar.gz"
                               << "." << 16;
}

void SelectedFilesTest::inStrRev()
{
    QFETCH(QString, text);
    QFETCH(QString, character);
    QFETCH(int, position);
    // Only the first character of the column is passed.
    QCOMPARE(InStrRev(text, character.at(0)), position);
}

void SelectedFilesTest::controlsAndNames()
{
    ShownWindow shown;
    QVERIFY(shown.list);
    QCOMPARE(shown.list->accessibleName(), QString("Selected files"));
    auto* select = child<QPushButton>(shown.window, "TEOpnBtn");
    auto* view = child<QPushButton>(shown.window, "TEViewBtn");
    QVERIFY(select && view);
    QCOMPARE(select->text(), QString("Select"));
    QCOMPARE(select->accessibleName(), QString("Select"));
    QCOMPARE(view->text(), QString("View"));
    QCOMPARE(view->accessibleName(), QString("View"));
    const QList<QLabel*> labels = shown.window.encryptTab()->findChildren<QLabel*>();
    // Some label on the tab must have the list as its buddy, so the label's mnemonic can move
    // focus to the list.
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == shown.list; }));
    // The list sits above the panels and starts empty.
    QVERIFY(shown.list->mapTo(&shown.window, QPoint()).y()
            < child<QTabWidget>(shown.window, "TabControl2")->mapTo(&shown.window, QPoint()).y());
    QCOMPARE(shown.list->count(), 0);
}

// The algorithm is stored as an int and cast back in the test. The flags name the file fields that
// count as entered before the panel is shown, and an empty expected field means no edit may
// receive the path. The SPECK and Salsa rows show that those panels start with no flag set. The
// RSA row shows that an RSA memo flag routes into no file field.
void SelectedFilesTest::clickRoutesIntoTheLastEnteredField_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("field");
    const auto row = [](const char* name, Algorithm algorithm, QStringList flags, const char* field) {
        QTest::newRow(name) << static_cast<int>(algorithm) << flags << QString(field);
    };
    // "start" keeps the flags of the first show.
    row("AES after start-up", Algorithm::AES, {"start"}, "AEEdit1");
    row("AES encrypted field entered", Algorithm::AES, {"AEEDIT2"}, "AEEdit2");
    row("AES GCM after start-up", Algorithm::AESGCM, {"start"}, "AEGEdit1");
    row("AES GCM encrypted field entered", Algorithm::AESGCM, {"AEGEDIT2"}, "AEGEdit2");
    row("SPECK before any field", Algorithm::SPECK, {"start"}, "");
    row("SPECK plain field", Algorithm::SPECK, {"SPKEDIT1"}, "SPKEdit1");
    row("SPECK encrypted field", Algorithm::SPECK, {"SPKEDIT2"}, "SPKEdit2");
    row("Salsa before any field", Algorithm::Salsa, {"start"}, "");
    row("Salsa plain field", Algorithm::Salsa, {"SALEDIT1"}, "SALEdit1");
    row("Salsa encrypted field", Algorithm::Salsa, {"SALEDIT2"}, "SALEdit2");
    row("AES flags do not reach SPECK", Algorithm::SPECK, {"AEEDIT1", "AEGEDIT2", "SALEDIT1"}, "");
    row("no AES field entered", Algorithm::AES, {}, "");
    row("RSA", Algorithm::RSA, {"start", "RSAMEMO2"}, "");
    row("SHA3", Algorithm::SHA3, {"start"}, "");
}

// The flags are set first and the algorithm is shown after. Two entries are then clicked, second
// one first, so the state, status and field must follow the latest click and not the order the
// entries were added.
void SelectedFilesTest::clickRoutesIntoTheLastEnteredField()
{
    QFETCH(int, algorithm);
    QFETCH(QStringList, flags);
    QFETCH(QString, field);
    ShownWindow shown;
    WorkingState& state = shown.window.state();
    EncryptTab* tab = shown.window.encryptTab();
    SymmetricPanel::FileFieldFlags& aes = tab->aesPanel()->fileFieldFlags();
    SymmetricPanel::FileFieldFlags& gcm = tab->aesGcmPanel()->fileFieldFlags();
    SymmetricPanel::FileFieldFlags& speck = tab->speckPanel()->fileFieldFlags();
    SymmetricPanel::FileFieldFlags& salsa = tab->salsaPanel()->fileFieldFlags();
    RsaPanel::MemoFlags& rsa = tab->rsaPanel()->memoFlags();
    // Without "start", the AES and AES GCM plain flags are cleared. The start-up rows show that
    // the window sets these flags at first show.
    if (!flags.contains("start")) {
        for (bool* flag : {&aes.plain, &gcm.plain})
            *flag = false;
    }
    const std::pair<const char*, bool*> named[] = {
        {"AEEDIT1", &aes.plain},      {"AEEDIT2", &aes.encrypted},    {"AEGEDIT1", &gcm.plain},
        {"AEGEDIT2", &gcm.encrypted}, {"SPKEDIT1", &speck.plain},     {"SPKEDIT2", &speck.encrypted},
        {"SALEDIT1", &salsa.plain},   {"SALEDIT2", &salsa.encrypted}, {"RSAMEMO2", &rsa.encrypted}};
    // The partner swaps the trailing digit: "SPKEDIT2" gives "SPKEDIT1", whose flag is cleared.
    // "RSAMEMO2" gives "RSAMEMO1", which is not in the table, so nothing is cleared.
    for (const auto& [name, flag] : named) {
        if (flags.contains(name)) {
            *flag = true;
            // Entering a field clears its partner.
            const QString partner =
                QString(name).left(QString(name).size() - 1) + (QString(name).endsWith('1') ? "2" : "1");
            for (const auto& [otherName, other] : named)
                if (partner == otherName)
                    *other = false;
        }
    }
    shown.window.encryptTab()->showAlgorithm(static_cast<Algorithm>(algorithm));

    const QString first = "/data/photos/cat.png";
    // A path with spaces, to check the entry is taken whole.
    const QString second = "/data/notes and more/report.txt";
    shown.window.AddItemtoListBox1(first);
    shown.window.AddItemtoListBox1(second);
    clickEntry(shown.list, 1);
    QCOMPARE(state.PHOTO_PATH, second);
    QCOMPARE(shown.window.status(), second);
    clickEntry(shown.list, 0);
    QCOMPARE(state.PHOTO_PATH, first);
    QCOMPARE(shown.window.status(), first);

    // Only the field named by the row holds the last clicked path; every other edit must be empty.
    for (const char* name : FileFields) {
        auto* edit = child<QLineEdit>(shown.window, name);
        QVERIFY2(edit, name);
        QCOMPARE(edit->text(), field == QLatin1String(name) ? first : QString());
    }
    // Focus moves into a field only when one received the path.
    if (!field.isEmpty())
        QCOMPARE(shown.window.focusWidget(), child<QLineEdit>(shown.window, qPrintable(field)));
}

// The answers are consumed in order by takeFirst. The third is an empty list, which stands for a
// cancelled dialog.
void SelectedFilesTest::selectAppendsTheChosenFilesInOrder()
{
    ShownWindow shown;
    QList<QStringList> answers = {{"/a/one.txt", "/b/two.png", "/c/three.wav"}, {"/b/two.png"}, {}};
    int asked = 0;
    ScriptedDialogs dialogs;
    dialogs.onOpenFiles = [&](const FileDialogRequest&) {
        ++asked;
        return answers.takeFirst();
    };
    auto* select = child<QPushButton>(shown.window, "TEOpnBtn");
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(shown.window.encryptTab()->selectedFiles()->entries(),
             (QStringList{"/a/one.txt", "/b/two.png", "/c/three.wav"}));
    // The same file again is a second entry; a cancelled dialog adds nothing.
    QTest::mouseClick(select, Qt::LeftButton);
    QTest::mouseClick(select, Qt::LeftButton);
    // The dialog opened on each of the three clicks, including the one that added nothing.
    QCOMPARE(asked, 3);
    QCOMPARE(shown.window.encryptTab()->selectedFiles()->entries(),
             (QStringList{"/a/one.txt", "/b/two.png", "/c/three.wav", "/b/two.png"}));
}

// Delete with no selection removes nothing, and Backspace is not a removal key. Delete on row 1
// removes "/a/2.txt". After that, row 1 is "/a/3.txt", which the last Delete takes.
void SelectedFilesTest::deleteKeyRemovesTheSelectedEntry()
{
    ShownWindow shown;
    for (const char* path : {"/a/1.txt", "/a/2.txt", "/a/3.txt"})
        shown.window.AddItemtoListBox1(path);
    SelectedFilesList* files = shown.window.encryptTab()->selectedFiles();
    shown.list->setFocus();
    shown.list->clearSelection();
    QTest::keyClick(shown.list, Qt::Key_Delete);
    QCOMPARE(files->entries().size(), 3);

    shown.list->setCurrentRow(1);
    QTest::keyClick(shown.list, Qt::Key_Backspace);
    QCOMPARE(files->entries().size(), 3);
    QTest::keyClick(shown.list, Qt::Key_Delete);
    QCOMPARE(files->entries(), (QStringList{"/a/1.txt", "/a/3.txt"}));

    shown.list->setCurrentRow(1);
    QTest::keyClick(shown.list, Qt::Key_Delete);
    QCOMPARE(files->entries(), (QStringList{"/a/1.txt"}));
}

// The two local files are never created; only their names in the temporary directory are used.
void SelectedFilesTest::droppedFilesAreAppended()
{
    ShownWindow shown;
    QTemporaryDir dir;
    shown.window.AddItemtoListBox1("/already/there.txt");
    const QString one = dir.filePath("picture one.png");
    const QString two = dir.filePath("notes.txt");
    QVERIFY(
        dropUrls(shown.list, {QUrl::fromLocalFile(one), QUrl("https://example.org/x.png"), QUrl::fromLocalFile(two)}));
    // The https URL is skipped. The local ones are appended after the existing entry in drop
    // order, with native separators.
    QCOMPARE(shown.window.encryptTab()->selectedFiles()->entries(),
             (QStringList{"/already/there.txt", QDir::toNativeSeparators(one), QDir::toNativeSeparators(two)}));
    // Nothing that names no local file is taken.
    QVERIFY(!dropUrls(shown.list, {QUrl("https://example.org/y.png")}));
    // The rejected drop (dropUrls is false) leaves the count at three.
    QCOMPARE(shown.window.encryptTab()->selectedFiles()->entries().size(), 3);
}

// ApplicationWindows is used so that the file viewer window exists beside the main window. View on
// the selected row sets CURRFILE_PATH and opens the viewer on its Text tab.
void SelectedFilesTest::viewOpensTheSelectedEntry()
{
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& window = windows.mainWindow();
    window.show();
    window.showTab(MainWindow::MainTab::Encrypt);
    const QString text = root.filePath("notes.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("first line\n\tsecond line\n");
    file.close();

    window.AddItemtoListBox1(text);
    auto* list = child<QListWidget>(window, "ListBox1");
    list->setCurrentRow(0);
    QTest::mouseClick(child<QPushButton>(window, "TEViewBtn"), Qt::LeftButton);
    QCOMPARE(window.state().CURRFILE_PATH, text);
    ViewFilesWindow* view = windows.viewFiles();
    QVERIFY(view->isVisible());
    QCOMPARE(view->currentTab(), ViewFilesWindow::Tab::Text);
    QCOMPARE(view->statusText(), text);
    // The file's text may arrive after the click, so the check polls until loading ends.
    QTRY_VERIFY(!view->isLoading());
    QCOMPARE(view->textView()->toPlainText(), QString("first line\n\tsecond line\n"));
    view->close();

    // Without a selection the current file is viewed; one without extension
    // is not.
    list->clearSelection();
    window.state().CURRFILE_PATH = root.path() + "/Makefile";
    QTest::mouseClick(child<QPushButton>(window, "TEViewBtn"), Qt::LeftButton);
    QVERIFY(!view->isVisible());
}

// USEEXTVIEWR_FLG sends View to the external opener. The opener is replaced so that it records the
// URLs instead of launching anything.
void SelectedFilesTest::viewWithTheExternalViewer()
{
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& window = windows.mainWindow();
    window.show();
    window.state().USEEXTVIEWR_FLG = true;
    QList<QUrl> opened;
    ExternalViewer::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    window.AddItemtoListBox1("/data/a.mp3");
    window.AddItemtoListBox1("/data/b.png");
    auto* list = child<QListWidget>(window, "ListBox1");
    auto* view = child<QPushButton>(window, "TEViewBtn");
    // Row 0 is clicked, then row 1 is made current. The opened URL shows that View uses the
    // current selection, not the last clicked entry.
    clickEntry(list, 0);
    list->setCurrentRow(1);
    QTest::mouseClick(view, Qt::LeftButton);
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile("/data/b.png")}));
    QVERIFY(!windows.viewFiles()->isVisible());

    // With no selection, View falls back to CURRFILE_PATH. "README" has no extension, so nothing
    // more is opened and the count stays at one.
    window.state().CURRFILE_PATH = "/data/README";
    list->clearSelection();
    QTest::mouseClick(view, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
}

// ViewSelectBtn adds the file named on the viewer's status line to the list, switches TabControl1
// to index 1, and hides the viewer.
void SelectedFilesTest::viewFilesSelectAddsToTheList()
{
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& window = windows.mainWindow();
    window.show();
    ViewFilesWindow* view = windows.viewFiles();
    const QString text = root.filePath("shown.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    view->showText(text);
    view->show();
    QTest::mouseClick(child<QPushButton>(*view, "ViewSelectBtn"), Qt::LeftButton);
    QCOMPARE(window.encryptTab()->selectedFiles()->entries(), QStringList{text});
    QCOMPARE(child<QTabWidget>(window, "TabControl1")->currentIndex(), 1);
    QVERIFY(!view->isVisible());
    // Waits for the load started by showText to end before the test returns.
    QTRY_VERIFY(!view->isLoading());

    // An empty status line names no file: nothing is added.
    ViewFilesWindow fresh;
    fresh.setSelectFile([&](const QString& path) { window.AddItemtoListBox1(path); });
    fresh.show();
    QTest::mouseClick(child<QPushButton>(fresh, "ViewSelectBtn"), Qt::LeftButton);
    QCOMPARE(window.encryptTab()->selectedFiles()->entries().size(), 1);
}

// How many entries are wholly in view.
int rowsInView(QListWidget* list)
{
    // Counts only rows whose rectangle lies wholly inside the viewport; a row cut off at the edge
    // is not counted.
    int rows = 0;
    for (int row = 0; row < list->count(); ++row) {
        if (list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
            ++rows;
    }
    return rows;
}

// The ranges bound the number of wholly visible rows at each window size. Thirty entries keep the
// list longer than any of these views.
void SelectedFilesTest::theListGrowsWithTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    QTest::newRow("default") << QSize(427, 524) << 3 << 4;
    QTest::newRow("large") << QSize(1280, 900) << 10 << 16;
}

// Resizing may finish only after the window is exposed. The test waits for the exact size and
// processes events so the layout settles before rows are counted.
void SelectedFilesTest::theListGrowsWithTheWindow()
{
    QFETCH(QSize, size);
    QFETCH(int, least);
    QFETCH(int, most);
    ShownWindow shown;
    for (int i = 0; i < 30; ++i)
        shown.window.AddItemtoListBox1(QString("/files/entry-%1.txt").arg(i));
    shown.window.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QTRY_COMPARE(shown.window.size(), size);
    QCoreApplication::processEvents();
    const int rows = rowsInView(shown.list);
    QVERIFY2(rows >= least && rows <= most, qPrintable(QString::number(rows)));
    // The panels keep the larger part of the page.
    QVERIFY(child<QTabWidget>(shown.window, "TabControl2")->height() > 2 * shown.list->height());
}

// The click puts the entry into the file field and the focus goes there;
// Delete still removes the entry, as long as it would not edit the field.
void SelectedFilesTest::deleteAfterAClickRemovesThatEntry()
{
    ShownWindow shown;
    // The window must be active for QApplication::focusWidget to report the field.
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    for (const char* path : {"/a/1.txt", "/a/2.txt", "/a/3.txt"})
        shown.window.AddItemtoListBox1(path);
    SelectedFilesList* files = shown.window.encryptTab()->selectedFiles();
    auto* field = child<QLineEdit>(shown.window, "AEEdit1");
    clickEntry(shown.list, 1);
    QCOMPARE(field->text(), QString("/a/2.txt"));
    QCOMPARE(QApplication::focusWidget(), field);
    // Delete goes to the field that has focus, yet it removes the clicked entry "/a/2.txt" from
    // the list, and the field keeps its text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(files->entries(), (QStringList{"/a/1.txt", "/a/3.txt"}));
    QCOMPARE(field->text(), QString("/a/2.txt"));

    // Editing the field: Delete edits, the list stays.
    clickEntry(shown.list, 0);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QString("a/1.txt"));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(files->entries(), (QStringList{"/a/1.txt", "/a/3.txt"}));
}

// Row 0 is current, but the menu is requested at row 2's centre by emitting the signal directly.
// Remove must take "/a/3.txt", the entry under the point.
void SelectedFilesTest::removeInTheMenuTakesTheEntryUnderIt()
{
    ShownWindow shown;
    for (const char* path : {"/a/1.txt", "/a/2.txt", "/a/3.txt"})
        shown.window.AddItemtoListBox1(path);
    shown.list->setCurrentRow(0);
    const QPoint at = shown.list->visualItemRect(shown.list->item(2)).center();
    emit shown.list->customContextMenuRequested(at);
    auto* menu = shown.list->findChild<QMenu*>("SelectedFilesMenu");
    QVERIFY(menu);
    auto* remove = menu->findChild<QAction*>("RemoveEntry");
    QVERIFY(remove);
    QCOMPARE(remove->text(), QString("Remove"));
    remove->trigger();
    QCOMPARE(shown.window.encryptTab()->selectedFiles()->entries(), (QStringList{"/a/1.txt", "/a/2.txt"}));
    // The menu is closed after the action so it does not stay open after the test.
    menu->close();
}

QTEST_MAIN(SelectedFilesTest)
#include "SelectedFilesTest.moc"
