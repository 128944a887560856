/*
 * Tests the Display Files window, which shows a folder's files in pages of fifty tiles. The paging
 * arithmetic is checked on its own from tables of expected ranges. Other tests cover control
 * names, thumbnails decoded after the page is filled, kind icons for files that do not decode, and
 * reuse of kept thumbnails. They also cover clicking, viewing, selecting and closing. Most tests
 * drive a window built by Harness, whose callbacks record into its fields, over temporary folders
 * built by Folder. Two tests use the full set of application windows to check the Select tab's
 * toggle and the hand-off to the encrypt tab.
 */
#include "app/ApplicationWindows.h"
#include "app/MainWindow.h"
#include "workbench/EncryptTab.h"
#include "browser/FileTypeCatalogue.h"
#include "browser/SelectTab.h"
#include "workbench/SelectedFilesList.h"
#include "browser/TileRoles.h"
#include "core/WorkingState.h"
#include "support/WidgetLookup.h"
#include "viewers/DisplayFilesWindow.h"
#include "viewers/DisplayPaging.h"
#include "viewers/ThumbnailLoader.h"
#include "viewers/ThumbnailPageModel.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using cryvault::testsupport::child;

// 120 files: 118 pictures, one text and one file that only looks like a
// picture. Named so that the listing order is p000 ... p119.
struct Folder {
    QTemporaryDir dir;
    // dir is declared first and so is created first, which means its path exists when this is set.
    QString folder = QDir::toNativeSeparators(dir.path());

    explicit Folder(int count = 120)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int i = 0; i < count; ++i) {
            const QString stem = QString("p%1").arg(i, 3, 10, QLatin1Char('0'));
            // A folder of fewer than five files holds neither odd file; Folder(3) holds three
            // pictures.
            if (i == 3) {
                QFile text(dir.filePath(stem + ".txt"));
                text.open(QIODevice::WriteOnly);
                text.write("not a picture");
            } else if (i == 4) {
                QFile broken(dir.filePath(stem + ".png"));
                broken.open(QIODevice::WriteOnly);
                broken.write("\x89PNG but nothing more");
            } else {
                // A hue of i*3 gives each of the 120 pictures its own colour.
                picture.fill(QColor::fromHsv(i * 3 % 360, 200, 200));
                picture.save(dir.filePath(stem + ".png"));
            }
        }
    }

    QString path(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
};

// Builds a window whose callbacks report to these fields: the status it reads, the paths it
// selects and views, and help requests. window is declared last, so state, fileTypes and the
// fields exist before any lambda capturing this can run.
struct Harness {
    WorkingState state = WorkingState::forStartFolder(QDir::tempPath());
    FileTypeCatalogue fileTypes;
    QString mainStatus;
    QStringList selected;
    QStringList viewed;
    int helpShown = 0;
    DisplayFilesWindow window{DisplayFilesContext{
        state,
        fileTypes,
        [this] { return mainStatus; },
        [this](const QString& path) { selected << path; },
        [this](const QString& path) { viewed << path; },
        [this] { ++helpShown; },
    }};

    // The spy is made before show(), so a pageFilled emitted while showing is not missed. wait()
    // returns false after 10 s without one.
    bool open(const QString& status)
    {
        mainStatus = status;
        QSignalSpy filled(&window, &DisplayFilesWindow::pageFilled);
        window.show();
        return filled.wait(10000);
    }

    ThumbnailPageModel* model() const { return window.pageModel(); }
    QString caption(int row) const { return model()->index(row).data().toString(); }
    int picture(int row) const { return model()->index(row).data(TileRoles::Picture).toInt(); }
    // True once no row of the current page is still waiting for its thumbnail. An empty page
    // counts as decoded.
    bool allDecoded() const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->isPending(row))
                return false;
        }
        return true;
    }
};

} // namespace

class DisplayFilesTest : public QObject {
    Q_OBJECT
private slots:
    void paging_data();
    void paging();
    void controlsCarryTheirNames();
    void pagesOfFiftyWithThumbnailsAndKindIcons();
    void pagingBackTakesTheKeptThumbnails();
    void clickViewAndSelect();
    void aBlankStatusKeepsThePage();
    void toggleOpensItForTheListedFolder();
    void closeAndEscapeCloseIt();
    void itShowsTheTilesFolderNotTheStatusLines();
};

void DisplayFilesTest::paging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("steps");
    // In the first row, Forward from 100–120 gives 70–120, a full last page. Prior then steps back
    // fifty at a time to 20–70 and stays at 0–50.
    QTest::addColumn<QList<int>>("ranges");
    // Each step gives the range [first, end) it leads to.
    QTest::newRow("120") << 120 << "offfpppp"
                         << QList<int>{0, 50, 50, 100, 100, 120, 70, 120, 20, 70, 0, 50, 0, 50, 0, 50};
    // From the short page 100–120, Prior goes to 50–100.
    QTest::newRow("back from the short page") << 120 << "offp" << QList<int>{0, 50, 50, 100, 100, 120, 50, 100};
    // 74 files open as one page 0–74, yet Forward still moves to 50–74 and Prior returns to 0–74.
    QTest::newRow("74 on one page") << 74 << "ofpp" << QList<int>{0, 74, 50, 74, 0, 74, 0, 74};
    // At 75, Forward from 50–75 gives 25–75.
    QTest::newRow("75 pages") << 75 << "off" << QList<int>{0, 50, 50, 75, 25, 75};
    // Exactly two pages: Forward at the end shows the last page, not an
    // empty one.
    QTest::newRow("100") << 100 << "offp" << QList<int>{0, 50, 50, 100, 50, 100, 0, 50};
    QTest::newRow("20") << 20 << "ofp" << QList<int>{0, 20, 0, 20, 0, 20};
    QTest::newRow("empty") << 0 << "ofp" << QList<int>{0, 0, 0, 0, 0, 0};
}

void DisplayFilesTest::paging()
{
    QFETCH(int, total);
    QFETCH(QString, steps);
    QFETCH(QList<int>, ranges);
    DisplayPaging paging;
    QList<int> seen;
    for (const QChar step : steps) {
        if (step == 'o')
            paging.open(total);
        else if (step == 'f')
            paging.forward();
        else
            paging.prior();
        // Two values are appended after each step, so seen holds one pair per step, in order, to
        // match the row's list.
        seen << paging.L1 << paging.L2;
    }
    QCOMPARE(seen, ranges);
    // The total given to open() is kept through every forward and prior step.
    QCOMPARE(paging.TOTPICTS, total);
}

void DisplayFilesTest::controlsCarryTheirNames()
{
    Harness h;
    QCOMPARE(h.window.windowTitle(), QString("Display Files"));
    const std::pair<const char*, const char*> buttons[] = {{"DisplaySelectBtn", "Select"},
                                                           {"DisplayPriorBtn", "Prior"},
                                                           {"DisplayForwardBtn", "Forward"},
                                                           {"DisplayViewBtn", "View"},
                                                           {"DisplayHelpBtn", "Help"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = child<QToolButton>(h.window, name);
        QCOMPARE(button->text(), QString(caption));
        QCOMPARE(button->accessibleName(), QString(caption));
    }
    auto* autoView = child<QCheckBox>(h.window, "CHKAUTO");
    QCOMPARE(autoView->text(), QString("Display Photo every Click"));
    QCOMPARE(autoView->accessibleName(), autoView->text());
    QVERIFY(!autoView->isChecked());
    QCOMPARE(child<QListView>(h.window, "TileList1")->accessibleName(), QString("Thumbnails"));
    h.window.HelpBtnClick();
    QCOMPARE(h.helpShown, 1);
    // The status line is the window's width less 120.
    h.window.resize(700, 500);
    h.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window));
    // 700 - 120 = 580. The width is read only after the window is exposed, so its layout has been
    // applied.
    QCOMPARE(child<QLabel>(h.window, "DisplayStatus")->width(), 580);
}

void DisplayFilesTest::pagesOfFiftyWithThumbnailsAndKindIcons()
{
    Folder f;
    Harness h;
    QVERIFY(h.open(f.folder));
    // All 120 entries are listed, while the page model holds only the first fifty.
    QCOMPARE(h.window.WkArr().size(), std::size_t(120));
    QCOMPARE(h.model()->rowCount(), 50);
    QCOMPARE(h.caption(0), QString("p000.png"));
    QCOMPARE(h.model()->index(0).data(TileRoles::Badge).toString(), QString(".PNG"));
    QCOMPARE(h.model()->index(0).data(TileRoles::Detail).toString(), f.path("p000.png"));
    QCOMPARE(h.model()->index(0).data(TileRoles::Fill).value<QColor>().rgba(), 0xFFFFE4C4u);
    // The status line follows the main window's.
    QCOMPARE(h.window.statusText(), f.folder);

    // Thumbnails arrive after pageFilled, so the test waits until every row has left the pending
    // state.
    QTRY_VERIFY_WITH_TIMEOUT(h.allDecoded(), 10000);
    QCOMPARE(h.picture(0), int(TileRoles::Thumbnail));
    const QImage thumbnail = h.model()->index(0).data(Qt::DecorationRole).value<QImage>();
    QCOMPARE(thumbnail.size(), QSize(64, 48));
    QCOMPARE(h.caption(3), QString("p003.txt"));
    QCOMPARE(h.picture(3), int(TileRoles::KindIcon));
    QCOMPARE(h.model()->index(3).data(TileRoles::SymbolColour).value<QColor>().rgba(), h.state.TEXTFILE_CLR);
    // A file that only looks like a picture gets the symbol, not an error.
    QCOMPARE(h.caption(4), QString("p004.png"));
    QCOMPARE(h.picture(4), int(TileRoles::KindIcon));

    // Forward twice gives 50–100, then the twenty rows from p100. Prior then returns to p050, and
    // twice more stays on p000.
    const std::pair<void (DisplayFilesWindow::*)(), int> steps[] = {
        {&DisplayFilesWindow::ForwardBtnClick, 50}, {&DisplayFilesWindow::ForwardBtnClick, 20},
        {&DisplayFilesWindow::PriorBtnClick, 50},   {&DisplayFilesWindow::PriorBtnClick, 50},
        {&DisplayFilesWindow::PriorBtnClick, 50},
    };
    const char* firstCaptions[] = {"p050.png", "p100.png", "p050.png", "p000.png", "p000.png"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        (h.window.*steps[i].first)();
        QCOMPARE(h.model()->rowCount(), steps[i].second);
        QCOMPARE(h.caption(0), QString(firstCaptions[i]));
    }
}

void DisplayFilesTest::pagingBackTakesTheKeptThumbnails()
{
    Folder f;
    Harness h;
    QVERIFY(h.open(f.folder));
    QTRY_VERIFY_WITH_TIMEOUT(h.allDecoded(), 10000);
    // The next page is decoded ahead while this one is looked at.
    QTRY_VERIFY_WITH_TIMEOUT(h.window.loader()->isIdle(), 10000);
    // The first page holds 48 pictures (p003 and p004 are not pictures) and the page read ahead
    // holds 50, so at least 98 thumbnails are kept.
    QVERIFY(h.window.cache().count() >= 98);
    h.window.ForwardBtnClick();
    // There is no wait here: a page decoded ahead must have every row filled at once.
    QVERIFY(h.allDecoded());
    h.window.PriorBtnClick();
    QVERIFY(h.allDecoded());
    QCOMPARE(h.picture(0), int(TileRoles::Thumbnail));

    // A changed file is read again.
    QImage bigger(80, 80, QImage::Format_RGB32);
    bigger.fill(Qt::red);
    QTest::qWait(20);
    QVERIFY(bigger.save(f.dir.filePath("p000.png")));
    QSignalSpy filled(&h.window, &DisplayFilesWindow::pageFilled);
    h.window.openFor(f.folder);
    QVERIFY(filled.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(h.allDecoded(), 10000);
    const QImage thumbnail = h.model()->index(0).data(Qt::DecorationRole).value<QImage>();
    // The old p000 was hue 0 at saturation and value 200, not pure red, so this passes only if the
    // rewritten file was decoded again.
    QCOMPARE(thumbnail.pixelColor(40, 40), QColor(Qt::red));
}

void DisplayFilesTest::clickViewAndSelect()
{
    Folder f(10);
    Harness h;
    // With a file path as the status, the window lists that file's folder, here all ten files.
    QVERIFY(h.open(f.path("p001.png")));
    QCOMPARE(h.model()->rowCount(), 10);
    QListView* tiles = h.window.tileList();

    h.window.ViewBtnClick(); // nothing selected
    QVERIFY(h.viewed.isEmpty());
    const QModelIndex second = h.model()->index(2);
    tiles->setCurrentIndex(second);
    // The click puts the tile's path in the status line; with CHKAUTO unchecked it does not call
    // the view callback.
    h.window.TileList1ItemClick(second);
    QCOMPARE(h.window.statusText(), f.path("p002.png"));
    QVERIFY(h.viewed.isEmpty()); // "Display Photo every Click" is off
    h.window.ViewBtnClick();
    QCOMPARE(h.viewed, QStringList{f.path("p002.png")});

    child<QCheckBox>(h.window, "CHKAUTO")->setChecked(true);
    const QModelIndex sixth = h.model()->index(5);
    tiles->setCurrentIndex(sixth);
    // With CHKAUTO checked, the click alone views the file.
    h.window.TileList1ItemClick(sixth);
    QCOMPARE(h.viewed.last(), f.path("p005.png"));

    // Select passes on the last clicked file and hides the window.
    h.window.SelectBtnClick();
    QCOMPARE(h.selected, QStringList{f.path("p005.png")});
    QVERIFY(!h.window.isVisible());
}

void DisplayFilesTest::aBlankStatusKeepsThePage()
{
    Folder f(10);
    Harness h;
    QVERIFY(h.open(f.folder));
    h.window.hide();
    // A status of only spaces makes the window keep its listing when shown again, rather than
    // start a new one.
    h.mainStatus = "   ";
    h.window.show();
    QVERIFY(!h.window.isListing());
    QCOMPARE(h.model()->rowCount(), 10);
    // Select with the folder in the line adds nothing.
    h.window.SelectBtnClick();
    // The status line still holds the folder, not a file, so Select passes on nothing.
    QVERIFY(h.selected.isEmpty());
}

void DisplayFilesTest::toggleOpensItForTheListedFolder()
{
    Folder f(12);
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& main = windows.mainWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SelectTab* tab = main.selectTab();
    QSignalSpy listed(tab, &SelectTab::tileListFilled);
    tab->fillTileList(f.folder);
    // Waits until the latest tileListFilled carries this folder. The isEmpty check avoids calling
    // last() on an empty spy.
    QTRY_COMPARE(listed.isEmpty() ? QString() : listed.last().at(0).toString(), f.folder);

    DisplayFilesWindow* display = windows.displayFiles();
    QSignalSpy filled(display, &DisplayFilesWindow::pageFilled);
    QAbstractButton* toggle = child<QAbstractButton>(*tab, "TSTogBtn");
    toggle->click(); // the tree
    // The first click switches the tab to its tree and leaves Display Files hidden. The second
    // shows the tiles and opens the window for the listed folder.
    QVERIFY(!display->isVisible());
    toggle->click(); // the tiles and Display Files
    QVERIFY(display->isVisible());
    QVERIFY(filled.wait(5000));
    QCOMPARE(display->pageModel()->rowCount(), 12);

    display->tileList()->setCurrentIndex(display->pageModel()->index(7));
    display->TileList1ItemClick(display->pageModel()->index(7));
    child<QToolButton>(*display, "DisplaySelectBtn")->click();
    // Select adds the file to the encrypt tab's list and switches TabControl1 to index 1.
    QCOMPARE(main.encryptTab()->selectedFiles()->entries(), QStringList{f.path("p007.png")});
    QCOMPARE(child<QTabWidget>(main, "TabControl1")->currentIndex(), 1);
    QVERIFY(!display->isVisible());
}

void DisplayFilesTest::closeAndEscapeCloseIt()
{
    Folder f(3);
    Harness h;
    auto* close = child<QToolButton>(h.window, "DisplayCloseBtn");
    QCOMPARE(close->text(), QString("Close"));
    QCOMPARE(close->accessibleName(), QString("Close"));
    // There are three ways to close the window: the Close button, Escape in the tile list and
    // Escape on the checkbox. Each is tried after the window is opened again.
    const std::function<void()> ways[] = {
        [close] { QTest::mouseClick(close, Qt::LeftButton); },
        [&h] { QTest::keyClick(h.window.tileList(), Qt::Key_Escape); },
        [&h] { QTest::keyClick(child<QCheckBox>(h.window, "CHKAUTO"), Qt::Key_Escape); },
    };
    for (const auto& closeIt : ways) {
        QVERIFY(h.open(f.folder));
        // Waiting for activation lets the mouse and key clicks reach the window.
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        QVERIFY(h.window.isVisible());
        closeIt();
        QVERIFY(!h.window.isVisible());
    }
}

// The tiles list one folder while the status line names another (a file
// picked in the tree elsewhere): Display Files shows the tiles' folder.
void DisplayFilesTest::itShowsTheTilesFolderNotTheStatusLines()
{
    Folder many(12);
    Folder mixed(3);
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& main = windows.mainWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SelectTab* tab = main.selectTab();
    QSignalSpy listed(tab, &SelectTab::tileListFilled);
    tab->fillTileList(many.folder);
    QTRY_COMPARE(listed.isEmpty() ? QString() : listed.last().at(0).toString(), many.folder);
    // The main status now names a file in a different folder from the tiles.
    main.setStatus(mixed.path("p001.png"));

    DisplayFilesWindow* display = windows.displayFiles();
    QSignalSpy filled(display, &DisplayFilesWindow::pageFilled);
    display->show();
    QVERIFY(filled.wait(5000));
    QCOMPARE(display->pageModel()->rowCount(), 12);
    // The status line shows the tiles' folder rather than the main window's status.
    QCOMPARE(display->statusText(), many.folder);

    // Open already, Toggle lists the tiles' folder again.
    display->openFor(mixed.folder);
    QVERIFY(filled.wait(5000));
    QCOMPARE(display->pageModel()->rowCount(), 3);
    // With TOGGLE_COUNT set to 1, the test expects the next click of TSTogBtn to refill the open
    // window from the tiles' folder.
    main.state().TOGGLE_COUNT = 1;
    child<QAbstractButton>(*tab, "TSTogBtn")->click();
    QVERIFY(filled.wait(5000));
    QCOMPARE(display->pageModel()->rowCount(), 12);
    QCOMPARE(display->statusText(), many.folder);
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot in turn.
QTEST_MAIN(DisplayFilesTest)
#include "DisplayFilesTest.moc"
