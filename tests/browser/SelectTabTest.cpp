/*
 * Exercises the Select tab, which lists a folder as tiles or as a folder tree under a filter
 * combo, with View, Select, Toggle and Help buttons. Most tests build the tab through Harness,
 * whose callbacks stand in for the main window. They record status messages, added and viewed
 * files, and how often help, the Encrypt tab and the picture window were asked for. Fixture makes
 * a temporary folder with two subfolders and files of several kinds. Filling the tiles is
 * asynchronous, so tests wait on tileListFilled after each fill, folder click or filter change.
 * The last tests use the real MainWindow and ApplicationWindows to follow View and Select through
 * to the viewer window and the Encrypt tab.
 */
#include "app/ApplicationWindows.h"
#include "app/MainWindow.h"
#include "browser/ColourContrast.h"
#include "browser/FileTypeCatalogue.h"
#include "browser/FolderTreeModel.h"
#include "browser/SelectTab.h"
#include "workbench/SelectedFilesList.h"
#include "browser/TileListModel.h"
#include "browser/TileRoles.h"
#include "workbench/EncryptTab.h"
#include "core/WorkingState.h"
#include "support/WidgetLookup.h"
#include "viewers/ExternalViewer.h"
#include "viewers/ViewFilesWindow.h"

#include <QColor>
#include <QHeaderView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

using cryvault::testsupport::child;

// By default writes a single byte, which is enough for listing and classifying by extension.
// Returns true only if every byte is written.
bool touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The Select tab on its own, with the main window's parts it uses played by
// this harness.
struct Harness {
    WorkingState state = WorkingState::forStartFolder(QDir::tempPath());
    FileTypeCatalogue fileTypes;
    QString status = QStringLiteral(".");
    QStringList added;
    QStringList viewed;
    int encryptTabShown = 0;
    int helpShown = 0;
    int displayOpened = 0;
    bool displayOpen = false;
    // tab is declared after state, fileTypes and the recording fields, so those are built before
    // the tab receives references to them and callbacks that capture this. Declaring it earlier
    // would hand the tab members that are not yet constructed.
    SelectTab tab{SelectTabContext{
        state,
        fileTypes,
        [this](const QString& message) { status = message; },
        [this] { return status; },
        [this](const QString& path) { added << path; },
        [this] { ++encryptTabShown; },
        [this](const QString& path) { viewed << path; },
        [this] { ++helpShown; },
    }};

    Harness()
    {
        // These two callbacks open the picture window and report whether it is open. toggleCycle
        // sets displayOpen to change the toggle sequence.
        tab.setDisplayFiles([this] { ++displayOpened; }, [this] { return displayOpen; });
        // This size gives a 4 x 4 tile grid, as tileGridFollowsTheListSize checks.
        tab.resize(427, 460);
    }

    // The spy is created before fillTileList, so a signal sent during the call is not missed.
    // Returns false if the list is not filled within five seconds.
    bool fill(const QString& folder)
    {
        QSignalSpy filled(&tab, &SelectTab::tileListFilled);
        tab.fillTileList(folder);
        return filled.wait(5000);
    }

    QStringList captions() const
    {
        QStringList out;
        for (int row = 0; row < tab.tileModel()->rowCount(); ++row)
            out << tab.tileModel()->index(row).data().toString();
        return out;
    }

    int rowOf(const QString& caption) const { return captions().indexOf(caption); }

    // Makes the tile current and then calls the click handler directly, so the tab need not be
    // shown or receive real mouse events.
    void click(const QString& caption)
    {
        const QModelIndex index = tab.tileModel()->index(rowOf(caption));
        tab.tileList()->setCurrentIndex(index);
        tab.TileList1TileClick(index);
    }
};

// Builds an empty Alpha folder and a Pictures folder that holds beach.png and an empty trip
// folder. It also writes b.jpg as a real picture and one-byte files with text, log, sound,
// database, video and unknown extensions.
struct Fixture {
    QTemporaryDir dir;
    // Native separators are used because the tab reports folders that way, in SETFOLDER and in the
    // status.
    QString folder = QDir::toNativeSeparators(dir.path());

    Fixture()
    {
        QDir(dir.path()).mkpath("Pictures/trip");
        QDir(dir.path()).mkdir("Alpha");
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(dir.filePath("Pictures/beach.png"));
        for (const char* name : {"a.txt", "c.log", "d.wav", "f.cds", "g.mp4", "e.xyz"})
            touch(dir.filePath(name));
        picture.save(dir.filePath("b.jpg"));
    }

    QString path(const QString& relative) const { return QDir::toNativeSeparators(dir.filePath(relative)); }
};

} // namespace

class SelectTabTest : public QObject {
    Q_OBJECT
private slots:
    void controlsCarryTheirNames();
    void tilesShowTheFolderWithColoursAndBadges();
    void filterRowsChooseTheFiles();
    void folderTilesGoDownAndTheDotGoesUp();
    void aFileTileBecomesTheCurrentFile();
    void selectNeedsAFileTile();
    void viewRoutesThroughTheViewAction();
    void toggleCycle();
    void treeFollowsTheFolderAndFiltersByMasks();
    void aVanishedFolderFallsBackToItsParent();
    void aClickOnTheScreenOpensAFolder();
    void tileGridFollowsTheListSize();
    void mainWindowStartsInTheHomeFolder();
    void viewInTheApplication();
    void selectFromTheTreeAddsTheCurrentFile();
};

// Each button is found by object name, and its caption and accessible name must agree. The filter
// combo holds the 18 filter rows and starts at All Files, the last one. Its label has it as buddy,
// so the label's shortcut moves focus to it.
void SelectTabTest::controlsCarryTheirNames()
{
    Harness h;
    const std::pair<const char*, const char*> buttons[] = {
        {"TSOpenBtn", "View"}, {"TSSelBtn", "Select"}, {"TSTogBtn", "Toggle"}, {"TSHelpBtn", "Help"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = child<QToolButton>(h.tab, name);
        QCOMPARE(button->text(), QString(caption));
        QCOMPARE(button->accessibleName(), QString(caption));
    }
    auto* filter = child<QComboBox>(h.tab, "CMBFILTER");
    QCOMPARE(filter->accessibleName(), QString("Filter"));
    QCOMPARE(filter->count(), 18);
    QCOMPARE(filter->currentText(), QString("All Files"));
    auto* label = qobject_cast<QLabel*>(filter->parentWidget()->findChildren<QLabel*>().value(0));
    QVERIFY(label && label->buddy() == filter);
    QCOMPARE(child<QListView>(h.tab, "TileList1")->accessibleName(), QString("Files"));
    QCOMPARE(child<QTreeView>(h.tab, "TreeViewDir1")->accessibleName(), QString("Folder tree"));

    h.tab.TSHelpBtnClick();
    QCOMPARE(h.helpShown, 1);
}

void SelectTabTest::tilesShowTheFolderWithColoursAndBadges()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    // The up tile comes first, then folders, then files, each group in name order. e.xyz is listed
    // even though it has no kind.
    QCOMPARE(h.captions(),
             (QStringList{".", "Alpha", "Pictures", "a.txt", "b.jpg", "c.log", "d.wav", "e.xyz", "f.cds", "g.mp4"}));
    QCOMPARE(h.state.SETFOLDER, f.folder);
    QCOMPARE(h.status, f.folder);

    const WorkingState& s = h.state;
    struct Row {
        const char* caption;
        const char* detail; // relative to the fixture; "." for the "." tile
        const char* badge;
        quint32 fill;
        int kind;
    };
    // Each row checks the full path in the detail, the upper-case extension as badge (empty for
    // folders), the fill colour of the file's kind, the font colour, the tile kind, and the
    // caption and path as accessible text.
    const Row rows[] = {
        {".", ".", "", s.FOLDERTILEBK_CLR, TileRoles::UpTile},
        {"Alpha", "Alpha", "", s.FOLDERTILEBK_CLR, TileRoles::FolderTile},
        {"a.txt", "a.txt", ".TXT", s.TEXTFILE_CLR, TileRoles::FileTile},
        {"b.jpg", "b.jpg", ".JPG", s.IMAGEFILE_CLR, TileRoles::FileTile},
        {"d.wav", "d.wav", ".WAV", s.SOUNDFILE_CLR, TileRoles::FileTile},
        {"f.cds", "f.cds", ".CDS", s.DATABASEFILE_CLR, TileRoles::FileTile},
        {"g.mp4", "g.mp4", ".MP4", s.VIDEOFILE_CLR, TileRoles::FileTile},
    };
    for (const Row& row : rows) {
        const QModelIndex index = h.tab.tileModel()->index(h.rowOf(row.caption));
        // The up tile's detail is "." itself, not a path.
        const QString detail = QString(row.detail) == "." ? QString(".") : f.path(row.detail);
        QCOMPARE(index.data(TileRoles::Detail).toString(), detail);
        QCOMPARE(index.data(TileRoles::Badge).toString(), QString(row.badge));
        QCOMPARE(index.data(TileRoles::Fill).value<QColor>().rgba(), row.fill);
        QCOMPARE(index.data(TileRoles::CaptionColour).value<QColor>().rgba(), s.FONT_COLOR);
        QCOMPARE(index.data(TileRoles::Kind).toInt(), row.kind);
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), QString(row.caption));
        QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), detail);
    }
    // A changed option colours the tiles at the next paint.
    h.state.TEXTFILE_CLR = 0xFF123456;
    QCOMPARE(h.tab.tileModel()->index(h.rowOf("a.txt")).data(TileRoles::Fill).value<QColor>().rgba(), 0xFF123456u);
}

// Each change of the combo refills the list, so a new spy is made before every change. Folders and
// the up tile stay in every row. Files pass only when their extension is among the row's masks, so
// .log counts as text, and the picture row keeps only b.jpg because beach.png lies in a subfolder.
void SelectTabTest::filterRowsChooseTheFiles()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    auto* filter = child<QComboBox>(h.tab, "CMBFILTER");
    const std::pair<const char*, QStringList> rows[] = {
        {"Text Files", {".", "Alpha", "Pictures", "a.txt", "c.log"}},
        {"All Picture Files", {".", "Alpha", "Pictures", "b.jpg"}},
        {"Wave Files", {".", "Alpha", "Pictures", "d.wav"}},
        {"All Files", {".", "Alpha", "Pictures", "a.txt", "b.jpg", "c.log", "d.wav", "e.xyz", "f.cds", "g.mp4"}},
    };
    for (const auto& [label, expected] : rows) {
        QSignalSpy filled(&h.tab, &SelectTab::tileListFilled);
        filter->setCurrentText(label);
        QVERIFY2(filled.wait(5000), label);
        QCOMPARE(h.captions(), expected);
    }
}

// Clicking a folder makes it both SETFOLDER and PARENTDIR, and the up tile goes to the parent. The
// empty trip folder still lists the up tile, so the way back stays open.
void SelectTabTest::folderTilesGoDownAndTheDotGoesUp()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    QSignalSpy filled(&h.tab, &SelectTab::tileListFilled);
    h.click("Pictures");
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.state.SETFOLDER, f.path("Pictures"));
    QCOMPARE(h.tab.PARENTDIR, f.path("Pictures"));
    QCOMPARE(h.captions(), (QStringList{".", "trip", "beach.png"}));

    h.click("trip");
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.captions(), QStringList{"."});
    h.click(".");
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.state.SETFOLDER, f.path("Pictures"));
    h.click(".");
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.state.SETFOLDER, f.folder);
    QCOMPARE(h.tab.PARENTDIR, f.folder);
    // After going back up, Pictures is again at row 2, after the up tile and Alpha.
    QCOMPARE(h.rowOf("Pictures"), 2);
}

// A file click sets the path, name and status and classifies the file, so d.wav sets the sound
// flag. It does not refill the list, so the row count is unchanged.
void SelectTabTest::aFileTileBecomesTheCurrentFile()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    const int rows = h.tab.tileModel()->rowCount();
    h.click("d.wav");
    QCOMPARE(h.state.CURRFILE_PATH, f.path("d.wav"));
    QCOMPARE(h.state.CURRFILE_NAME, QString("d.wav"));
    QCOMPARE(h.status, f.path("d.wav"));
    QVERIFY(h.fileTypes.kinds().SOUNDFILE_FLG);
    QCOMPARE(h.tab.tileModel()->rowCount(), rows);
}

// Select with no current tile only sets the status. A file tile adds its full path and asks once
// for the Encrypt tab.
void SelectTabTest::selectNeedsAFileTile()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    h.tab.TSSelBtnClick();
    QCOMPARE(h.status, QString("Please Select a File below."));
    QVERIFY(h.added.isEmpty());

    // A folder or the "." tile is no file to encrypt.
    h.tab.tileList()->setCurrentIndex(h.tab.tileModel()->index(h.rowOf("Alpha")));
    h.tab.TSSelBtnClick();
    QCOMPARE(h.status, QString("Please Select a File below."));
    QCOMPARE(h.encryptTabShown, 0);

    h.tab.tileList()->setCurrentIndex(h.tab.tileModel()->index(h.rowOf("a.txt")));
    h.tab.TSSelBtnClick();
    QCOMPARE(h.added, QStringList{f.path("a.txt")});
    QCOMPARE(h.encryptTabShown, 1);
}

void SelectTabTest::viewRoutesThroughTheViewAction()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    // View passes the current file path to the view callback and does nothing while there is none.
    h.tab.TSOpenBtnClick(); // no current file yet
    QVERIFY(h.viewed.isEmpty());
    h.click("b.jpg");
    h.tab.TSOpenBtnClick();
    QCOMPARE(h.viewed, QStringList{f.path("b.jpg")});
    // A folder tree node is no file to show, whatever its name looks like.
    QVERIFY(QDir(f.dir.path()).mkdir("album.jpg"));
    h.state.CURRFILE_PATH = f.path("album.jpg");
    h.tab.TSOpenBtnClick();
    QCOMPARE(h.viewed.size(), 1);
}

void SelectTabTest::toggleCycle()
{
    Fixture f;
    Harness h;
    h.tab.loadFolderTree(QDir::rootPath());
    QVERIFY(h.fill(f.folder));
    auto* tiles = h.tab.tileList();
    auto* tree = h.tab.folderTree();
    struct Expect {
        bool treeShown;
        int opened;
    };
    // Tree; tiles with the picture window; tiles; tree.
    const Expect presses[] = {{true, 0}, {false, 1}, {false, 1}, {true, 1}};
    for (const Expect& expect : presses) {
        h.tab.TSTogBtnClick();
        QCOMPARE(!tree->isHidden(), expect.treeShown);
        QCOMPARE(tree->isEnabled(), expect.treeShown);
        QCOMPARE(tiles->isHidden(), expect.treeShown);
        QCOMPARE(h.displayOpened, expect.opened);
    }
    // The tree draws its nodes in the tile font colour where that is
    // readable on its background, else in black or white.
    const QColor treeText = tree->palette().color(QPalette::Text);
    const QColor treeBase = tree->palette().color(QPalette::Base);
    // The tree text must reach the Readable contrast ratio and equal what readableOn picks for the
    // font colour, so the kept colour and the replacement follow one rule.
    QVERIFY(ColourContrast::ratio(treeText, treeBase) >= ColourContrast::Readable);
    QCOMPARE(treeText, ColourContrast::readableOn(QColor::fromRgba(h.state.FONT_COLOR), treeBase));

    // An open picture window ends the cycle early: tiles, then the tree.
    h.displayOpen = true;
    h.tab.TSTogBtnClick();
    QVERIFY(tree->isHidden());
    QCOMPARE(h.displayOpened, 2);
    h.state.FONT_COLOR = 0xFF000080; // navy reads well on the tree's white: kept
    h.tab.TSTogBtnClick();
    QVERIFY(!tree->isHidden());
    QCOMPARE(tree->palette().color(QPalette::Text).rgba(), h.state.FONT_COLOR);
}

// Before any fill, the tree model already has five columns, the last one showing free space and
// total size, and column 3 is 200 pixels wide.
void SelectTabTest::treeFollowsTheFolderAndFiltersByMasks()
{
    Fixture f;
    Harness h;
    h.tab.setUpFolderTreeColumns();
    FolderTreeModel* model = h.tab.treeModel();
    QCOMPARE(model->columnCount(), 5);
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QString("Free space and total size"));
    QCOMPARE(h.tab.folderTree()->header()->sectionSize(3), 200);

    QVERIFY(h.fill(f.folder));
    h.tab.TSTogBtnClick(); // the tree, opened at the listed folder
    QTreeView* tree = h.tab.folderTree();
    const QModelIndex folder = model->index(f.dir.path());
    QCOMPARE(tree->currentIndex(), folder);
    QVERIFY(tree->isExpanded(folder));
    QCOMPARE(h.state.SETFOLDER, f.folder); // opening the way is not a choice

    // Selecting a file node makes it the current file.
    QTRY_VERIFY(model->rowCount(folder) >= 9);
    const QModelIndex wav = model->index(f.dir.filePath("d.wav"));
    tree->setCurrentIndex(wav);
    QCOMPARE(h.state.CURRFILE_PATH, f.path("d.wav"));
    QCOMPARE(h.status, f.path("d.wav"));
    QCOMPARE(model->data(wav).toString(), QString("d.wav"));

    // A folder node becomes the folder listed next.
    const QModelIndex pictures = model->index(f.dir.filePath("Pictures"));
    // Expanding a folder node is enough to make it the folder listed next.
    tree->expand(pictures);
    QCOMPARE(h.state.SETFOLDER, f.path("Pictures"));

    // The filter gives the tree the masks of its row.
    child<QComboBox>(h.tab, "CMBFILTER")->setCurrentText("Text Files");
    QVERIFY(model->nameFilters().contains("*.TXT"));
    const auto shown = [&] {
        QStringList out;
        for (int row = 0; row < model->rowCount(folder); ++row)
            out << model->index(row, 0, folder).data().toString();
        return out;
    };
    // Name filters apply to files only: Alpha stays while b.jpg goes.
    QTRY_VERIFY(!shown().contains("b.jpg"));
    QVERIFY(shown().contains("a.txt") && shown().contains("Alpha"));
    child<QComboBox>(h.tab, "CMBFILTER")->setCurrentText("All Files");
    // All Files clears the name filters instead of setting the *.* mask.
    QVERIFY(model->nameFilters().isEmpty());

    // Back to the tiles: they follow the folder and the filter the tree left.
    QSignalSpy filled(&h.tab, &SelectTab::tileListFilled);
    h.tab.TSTogBtnClick();
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.captions(), (QStringList{".", "trip", "beach.png"}));
}

// Removing a parent of the listed folder makes the tab refill on its own with the nearest folder
// that still exists. With day1 and trip both gone it falls back to Pictures, and the signal's
// first argument names that folder.
void SelectTabTest::aVanishedFolderFallsBackToItsParent()
{
    Fixture f;
    Harness h;
    QVERIFY(QDir(f.dir.path()).mkpath("Pictures/trip/day1"));
    QVERIFY(h.fill(f.path("Pictures/trip/day1")));
    QSignalSpy filled(&h.tab, &SelectTab::tileListFilled);
    QVERIFY(QDir(f.dir.filePath("Pictures/trip")).removeRecursively());
    QVERIFY(filled.wait(5000));
    QCOMPARE(filled.last().at(0).toString(), f.path("Pictures"));
    QCOMPARE(h.state.SETFOLDER, f.path("Pictures"));
    QCOMPARE(h.captions(), (QStringList{".", "beach.png"}));

    // A file that arrives shows without a click, and the selection stays.
    h.tab.tileList()->setCurrentIndex(h.tab.tileModel()->index(1));
    QVERIFY(touch(f.dir.filePath("Pictures/new.txt")));
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.captions(), (QStringList{".", "beach.png", "new.txt"}));
    QCOMPARE(h.tab.tileList()->currentIndex().row(), 1);
}

// Real mouse and key events are used, so the tab must be shown and exposed before visualRect gives
// a rectangle that can be clicked.
void SelectTabTest::aClickOnTheScreenOpensAFolder()
{
    Fixture f;
    Harness h;
    h.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.tab));
    QVERIFY(h.fill(f.folder));
    QListView* tiles = h.tab.tileList();
    const QRect rect = tiles->visualRect(h.tab.tileModel()->index(h.rowOf("Pictures")));
    QVERIFY(rect.isValid());
    QSignalSpy filled(&h.tab, &SelectTab::tileListFilled);
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.state.SETFOLDER, f.path("Pictures"));
    // Return on a tile is the same as a click.
    tiles->setFocus();
    tiles->setCurrentIndex(h.tab.tileModel()->index(0));
    // Return on the up tile goes back to the fixture folder.
    QTest::keyClick(tiles, Qt::Key_Return);
    QVERIFY(filled.wait(5000));
    QCOMPARE(h.state.SETFOLDER, f.folder);
}

// The grid fits as many whole cells as the viewport allows: 4 x 4 at 427 x 460 and 6 x 6 at 680 x
// 850. QTRY waits until the resize has been handled.
void SelectTabTest::tileGridFollowsTheListSize()
{
    Harness h;
    h.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.tab));
    QListView* tiles = h.tab.tileList();
    h.tab.resize(427, 460);
    QTRY_COMPARE(h.tab.tileGrid().columns, 4);
    QCOMPARE(h.tab.tileGrid().rows, 4);
    // Four by four cells fill the visible area: one page.
    const QSize cell = tiles->gridSize();
    QVERIFY(cell.width() * 4 <= tiles->viewport()->width());
    QVERIFY(cell.width() * 5 > tiles->viewport()->width());
    // The height check allows four pixels of slack.
    QVERIFY(cell.height() * 4 <= tiles->viewport()->height() + 4);
    h.tab.resize(680, 850);
    QTRY_COMPARE(h.tab.tileGrid().columns, 6);
    QCOMPARE(h.tab.tileGrid().rows, 6);
}

void SelectTabTest::mainWindowStartsInTheHomeFolder()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    auto* tab = window.selectTab();
    QSignalSpy filled(tab, &SelectTab::tileListFilled);
    // Filling may still be running or already done when the constructor returns, so the test
    // accepts either and waits only while filling.
    QVERIFY(tab->isFilling() || tab->tileModel()->rowCount() > 0);
    if (tab->isFilling())
        QVERIFY(filled.wait(10000));
    // The start folder is the home folder in native form, not the root passed to the window.
    QCOMPARE(window.state().SETFOLDER, QDir::toNativeSeparators(QDir::homePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After start-up the tiles are in front and the tree waits behind.
    QVERIFY(!tab->tileList()->isHidden());
    QVERIFY(tab->folderTree()->isHidden());
    QVERIFY(!tab->folderTree()->isEnabled());
    QCOMPARE(window.state().TOGGLE_COUNT, 0);
}

void SelectTabTest::viewInTheApplication()
{
    Fixture f;
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& main = windows.mainWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SelectTab* tab = main.selectTab();
    tab->fillTileList(f.folder);
    QTRY_COMPARE(main.state().SETFOLDER, f.folder);
    QTRY_VERIFY(!tab->isFilling());
    ViewFilesWindow* view = windows.viewFiles();

    struct Route {
        const char* file;
        ViewFilesWindow::Tab tab;
    };
    const Route routes[] = {{"b.jpg", ViewFilesWindow::Tab::Photos},
                            {"a.txt", ViewFilesWindow::Tab::Text},
                            {"d.wav", ViewFilesWindow::Tab::Multimedia}};
    // Each file opens the view window on the tab for its kind and is remembered there. The wait
    // for loading to end keeps one file's load from overlapping the next.
    for (const Route& route : routes) {
        main.state().CURRFILE_PATH = f.path(route.file);
        child<QToolButton>(*tab, "TSOpenBtn")->click();
        QVERIFY2(view->isVisible(), route.file);
        QCOMPARE(view->currentTab(), route.tab);
        QCOMPARE(view->rememberedPath(route.tab), f.path(route.file));
        QTRY_VERIFY(!view->isLoading());
    }
    view->close();

    // With the external viewer the desktop gets the file; nothing is started here.
    QList<QUrl> opened;
    ExternalViewer::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    main.state().USEEXTVIEWR_FLG = true;
    main.state().CURRFILE_PATH = f.path("a.txt");
    child<QToolButton>(*tab, "TSOpenBtn")->click();
    ExternalViewer::setOpener({});
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(f.path("a.txt"))});
    QVERIFY(!view->isVisible());

    // Select puts the selected tile into the Encrypt tab's list.
    tab->tileList()->setCurrentIndex(tab->tileModel()->index(tab->tileModel()->rowOf(f.path("c.log"))));
    child<QToolButton>(*tab, "TSSelBtn")->click();
    QCOMPARE(main.encryptTab()->selectedFiles()->entries(), QStringList{f.path("c.log")});
    // After Select, the main window's tab control is expected to show index 1.
    QCOMPARE(child<QTabWidget>(main, "TabControl1")->currentIndex(), 1);
}

// After the toggle, the tree's current node is the listed folder, so Select reports that no file
// is chosen. Once a file node is current, Select adds it even while the status shows another
// message.
void SelectTabTest::selectFromTheTreeAddsTheCurrentFile()
{
    Fixture f;
    Harness h;
    QVERIFY(h.fill(f.folder));
    h.tab.TSTogBtnClick();
    FolderTreeModel* model = h.tab.treeModel();
    // A folder node is no file to add.
    h.tab.TSSelBtnClick();
    QCOMPARE(h.status, QString("Please Select a File below."));
    // Tree nodes load in the background, so the test waits until a.txt has an index before making
    // it current.
    QTRY_VERIFY(model->index(f.dir.filePath("a.txt")).isValid());
    h.tab.folderTree()->setCurrentIndex(model->index(f.dir.filePath("a.txt")));
    h.status = QStringLiteral("some message");
    h.tab.TSSelBtnClick();
    QCOMPARE(h.added, QStringList{f.path("a.txt")});
    QCOMPARE(h.encryptTabShown, 1);
}

QTEST_MAIN(SelectTabTest)
#include "SelectTabTest.moc"
