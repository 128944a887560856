/*
 * Checks the browser's pure rules and its folder listing on real temporary folders. BrowserRules
 * sizes the tile grid, keeping the earlier count at a boundary, and steps the toggle cycle between
 * tree and tiles. It also walks folders up, maps old user folder names to real ones, and finds the
 * folder the status line points into. FolderListingRules::listTiles is checked for order, filter
 * rows, badges and kinds, the path length limit, unreadable or looping entries, and cancellation.
 * The Fixture folder holds hidden entries and natural-sort name pairs that the listings must
 * handle.
 */
#include "browser/BrowserRules.h"
#include "browser/FileTypeCatalogue.h"
#include "browser/FolderListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using BrowserRules::TileGrid;

// True only if the file opens and exactly one byte is written.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Keeps the listing's order, so comparisons check sorting as well as content.
QStringList names(const FolderListing& listing)
{
    QStringList out;
    for (const FolderEntry& entry : listing.entries)
        out << entry.name;
    return out;
}

// A small folder with two subfolders and one file of each kind the tiles
// tell apart.
struct Fixture {
    QTemporaryDir dir;
    // listTiles is given native separators, as the browser passes them.
    QString folder = QDir::toNativeSeparators(dir.path());
    // Upper-case MP3, a name without extension and the z9/z10 pair test case handling and natural
    // sorting.
    const QStringList files = {"a.txt", "b.jpg", "c.log",  "d.wav",   "e.xyz", "f.cds",
                               "g.mp4", "h.MP3", "README", "z10.png", "z9.png"};

    Fixture()
    {
        QDir(dir.path()).mkdir("beta");
        QDir(dir.path()).mkdir("Alpha");
        // Neither .hidden nor .secret.txt appears in any expected list below, so dot names are
        // left out.
        QDir(dir.path()).mkdir(".hidden");
        for (const QString& name : files)
            touch(dir.filePath(name));
        touch(dir.filePath(".secret.txt"));
    }
};

} // namespace

class BrowserRulesTest : public QObject {
    Q_OBJECT
private slots:
    void tileGridFollowsTheListSize_data();
    void tileGridFollowsTheListSize();
    void growingTheWindowStepsTheColumns();
    void toggleCycle();
    void folderWalking();
    void oldUserFolderNamesLeadToTheRealOnes();
    void displayFolderOfTheStatusLine();
    void listingOrderAndFilters_data();
    void listingOrderAndFilters();
    void listingCarriesBadgesAndKinds();
    void longPathsAreLeftOut();
    void unreadableEntriesAreSkipped();
    void linksThatLoopAreOneEntry();
    void cancelledListingStops();
};

// Width picks columns in open intervals: 401 to 499 gives 4, and so on up to 9 above 900. Heights
// 701, 899 and 999 give 5, 6 and 7 rows. For "401", the previous 9,4 is replaced by 4,5. At widths
// or heights of exactly 500, 700 or 900, the previous count is kept.
void BrowserRulesTest::tileGridFollowsTheListSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("previousColumns");
    QTest::addColumn<int>("previousRows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Counts change only inside open intervals; at a boundary the earlier
    // count stays.
    QTest::newRow("start") << QSize(410, 420) << 4 << 4 << 4 << 4;
    QTest::newRow("narrow keeps") << QSize(300, 300) << 6 << 5 << 6 << 5;
    QTest::newRow("401") << QSize(401, 701) << 9 << 4 << 4 << 5;
    QTest::newRow("exactly 500") << QSize(500, 800) << 4 << 5 << 4 << 5;
    QTest::newRow("exactly 700") << QSize(700, 700) << 6 << 4 << 6 << 4;
    QTest::newRow("799") << QSize(799, 899) << 4 << 4 << 7 << 6;
    QTest::newRow("901") << QSize(901, 999) << 4 << 4 << 9 << 7;
    QTest::newRow("huge") << QSize(3000, 1200) << 4 << 7 << 9 << 7;
    QTest::newRow("exactly 900") << QSize(900, 900) << 8 << 6 << 8 << 6;
}

void BrowserRulesTest::tileGridFollowsTheListSize()
{
    QFETCH(QSize, size);
    QFETCH(int, previousColumns);
    QFETCH(int, previousRows);
    QFETCH(int, columns);
    QFETCH(int, rows);
    // The previous grid is passed in because at a boundary it decides the result.
    const TileGrid grid = BrowserRules::tileGridFor(size, TileGrid{previousColumns, previousRows});
    QCOMPARE(grid.columns, columns);
    QCOMPARE(grid.rows, rows);
}

void BrowserRulesTest::growingTheWindowStepsTheColumns()
{
    // A default TileGrid; width 450 lies inside the first interval, so the first result is 4.
    TileGrid grid;
    QList<int> seen;
    for (int width = 450; width <= 950; width += 100) {
        grid = BrowserRules::tileGridFor(QSize(width, 500), grid);
        seen << grid.columns;
    }
    QCOMPARE(seen, (QList<int>{4, 5, 6, 7, 8, 9}));
    // Shrinking to exactly 700 is a boundary, so the 9 columns from width 950 stay.
    QCOMPARE(BrowserRules::tileGridFor(QSize(700, 500), grid).columns, 9);
}

void BrowserRulesTest::toggleCycle()
{
    using BrowserRules::SelectView;
    // From the start, with the picture window closed in between: tree;
    // tiles and the picture window; tiles; tree.
    int count = 0;
    QList<SelectView> views;
    QList<bool> opened;
    for (int press = 0; press < 4; ++press) {
        // Passing false, false every time models the picture window closed between presses with
        // something in the status line.
        const auto step = BrowserRules::toggleStep(count, false, false);
        views << step.view;
        opened << step.openDisplayFiles;
        count = step.nextCount;
    }
    QCOMPARE(views, (QList<SelectView>{SelectView::Tree, SelectView::Tiles, SelectView::Tiles, SelectView::Tree}));
    QCOMPARE(opened, (QList<bool>{false, true, false, false}));

    // The picture window still open sends the next press back to the tree.
    const auto open = BrowserRules::toggleStep(2, true, false);
    QCOMPARE(open.view, SelectView::Tree);
    QCOMPARE(open.nextCount, 1);
    // Nothing in the status line: no picture window to open.
    QVERIFY(!BrowserRules::toggleStep(1, false, true).openDisplayFiles);
    // A count past the cycle, such as 7, restarts at 1.
    QCOMPARE(BrowserRules::toggleStep(7, false, false).nextCount, 1);
}

void BrowserRulesTest::folderWalking()
{
    QTemporaryDir dir;
    const QString base = QDir::toNativeSeparators(dir.path());
    QVERIFY(QDir(dir.path()).mkpath("one/two"));
    const QString two = QDir::toNativeSeparators(dir.filePath("one/two"));
    const QString one = QDir::toNativeSeparators(dir.filePath("one"));
    const QString root = QDir::toNativeSeparators(QDir::rootPath());

    QCOMPARE(BrowserRules::upOneFolder(two), one);
    QCOMPARE(BrowserRules::upOneFolder(one), base);
    // The root has no parent and comes back unchanged.
    QCOMPARE(BrowserRules::upOneFolder(root), root);
    // A trailing separator is ignored, so the result is still the parent.
    QCOMPARE(BrowserRules::upOneFolder(two + QDir::separator()), one);

    QCOMPARE(BrowserRules::nearestExistingFolder(two), two);
    // Missing path parts are dropped from the end until an existing folder remains.
    QCOMPARE(BrowserRules::nearestExistingFolder(two + "/gone/deeper"), two);
    QCOMPARE(BrowserRules::nearestExistingFolder(base + "/vanished"), base);
    QVERIFY(touch(dir.filePath("one/file.txt")));
    // A file path gives the folder that holds it.
    QCOMPARE(BrowserRules::nearestExistingFolder(dir.filePath("one/file.txt")), one);
}

void BrowserRulesTest::oldUserFolderNamesLeadToTheRealOnes()
{
    QTemporaryDir dir;
    QDir base(dir.path());
    for (const char* name : {"My Documents", "Documents", "My Music", "Music", "My Videos"})
        QVERIFY(base.mkdir(name));
    // An old name maps to the real sibling when one exists, returned with native separators.
    QCOMPARE(BrowserRules::folderTileTarget(dir.filePath("My Documents")),
             QDir::toNativeSeparators(dir.filePath("Documents")));
    QCOMPARE(BrowserRules::folderTileTarget(dir.filePath("My Music")), QDir::toNativeSeparators(dir.filePath("Music")));
    // No Videos beside it: the folder itself.
    QCOMPARE(BrowserRules::folderTileTarget(dir.filePath("My Videos")), dir.filePath("My Videos"));
    QCOMPARE(BrowserRules::folderTileTarget(dir.filePath("Documents")), dir.filePath("Documents"));
}

void BrowserRulesTest::displayFolderOfTheStatusLine()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("holiday.2024"));
    QVERIFY(touch(dir.filePath("holiday.2024/beach.jpg")));
    const QString folder = QDir::toNativeSeparators(dir.filePath("holiday.2024"));
    // Blank status text gives an empty string.
    QCOMPARE(BrowserRules::displayFolderOf("   "), QString());
    // A folder whose name has a dot is still the folder.
    QCOMPARE(BrowserRules::displayFolderOf(folder), folder);
    QCOMPARE(BrowserRules::displayFolderOf(dir.filePath("holiday.2024/beach.jpg")), folder);
    // Even a missing file inside the folder leads to the folder, with native separators.
    QCOMPARE(BrowserRules::displayFolderOf(dir.filePath("holiday.2024/gone.png")), folder);
}

void BrowserRulesTest::listingOrderAndFilters_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("expected");
    // Both folders head every filter's list, capital A before b, whatever the filter.
    const QStringList folders = {"Alpha", "beta"};
    // Folders first, then files; by name as people sort it (z9 before z10).
    QTest::newRow("all") << "All Files"
                         << folders + QStringList{"a.txt", "b.jpg", "c.log",  "d.wav",  "e.xyz",  "f.cds",
                                                  "g.mp4", "h.MP3", "README", "z9.png", "z10.png"};
    QTest::newRow("text") << "Text Files" << folders + QStringList{"a.txt", "c.log"};
    QTest::newRow("pictures") << "All Picture Files" << folders + QStringList{"b.jpg", "z9.png", "z10.png"};
    QTest::newRow("png") << "Portable Network Graphics Format" << folders + QStringList{"z9.png", "z10.png"};
    QTest::newRow("music") << "Music Files" << folders + QStringList{"h.MP3"};
    QTest::newRow("multimedia") << "Multimedia Files" << folders + QStringList{"d.wav", "g.mp4", "h.MP3"};
    QTest::newRow("database") << "DataSnap Database File" << folders + QStringList{"f.cds"};
    // No file matches this filter, so only the folders remain.
    QTest::newRow("icons") << "Icons and Cursors" << folders;
}

void BrowserRulesTest::listingOrderAndFilters()
{
    QFETCH(QString, label);
    QFETCH(QStringList, expected);
    Fixture fixture;
    FileTypeCatalogue catalogue;
    // A filter is chosen by the row of its label in the catalogue; an unknown label gives -1 and
    // fails here.
    const int row = catalogue.filterLabels().indexOf(label);
    QVERIFY2(row >= 0, qPrintable(label));
    const FolderListing listing = FolderListingRules::listTiles(fixture.folder, catalogue, row);
    QVERIFY(listing.readable);
    QCOMPARE(names(listing), expected);
}

void BrowserRulesTest::listingCarriesBadgesAndKinds()
{
    Fixture fixture;
    FileTypeCatalogue catalogue;
    // Passing TOTAL_FILTERS as the row lists files of every kind here and in the tests below.
    const FolderListing listing = FolderListingRules::listTiles(fixture.folder, catalogue, catalogue.TOTAL_FILTERS);
    QHash<QString, FolderEntry> byName;
    for (const FolderEntry& entry : listing.entries)
        byName.insert(entry.name, entry);
    QVERIFY(byName.value("Alpha").folder);
    QCOMPARE(byName.value("Alpha").badge, QString());
    QCOMPARE(byName.value("Alpha").path, QDir::toNativeSeparators(fixture.dir.filePath("Alpha")));
    // A badge is the upper-case extension with its dot; folders and names without extension have
    // none.
    QCOMPARE(byName.value("b.jpg").badge, QString(".JPG"));
    QCOMPARE(byName.value("h.MP3").badge, QString(".MP3"));
    QCOMPARE(byName.value("README").badge, QString());
    QVERIFY(byName.value("b.jpg").kinds.IMAGEFILE_FLG);
    QVERIFY(byName.value("d.wav").kinds.SOUNDFILE_FLG);
    QVERIFY(byName.value("f.cds").kinds.DATABASE_FLG);
    // An unknown extension sets no kind flag.
    QCOMPARE(byName.value("e.xyz").kinds, FileKindFlags{});
    QCOMPARE(byName.value("a.txt").path, QDir::toNativeSeparators(fixture.dir.filePath("a.txt")));
}

void BrowserRulesTest::longPathsAreLeftOut()
{
    QTemporaryDir dir;
    const QString prefix = QDir::toNativeSeparators(dir.path()) + QDir::separator();
    // Full paths of 254 and 255 characters.
    const QString shortName = QString(254 - prefix.size(), QLatin1Char('s'));
    const QString longName = QString(255 - prefix.size(), QLatin1Char('l'));
    // Both names stay under 250 characters, so only the full path length can exclude one.
    QVERIFY(shortName.size() < 250 && longName.size() < 250);
    QVERIFY(touch(dir.filePath(shortName)));
    QVERIFY(QDir(dir.path()).mkdir(longName));
    FileTypeCatalogue catalogue;
    const FolderListing listing =
        FolderListingRules::listTiles(QDir::toNativeSeparators(dir.path()), catalogue, catalogue.TOTAL_FILTERS);
    QCOMPARE(names(listing), QStringList{shortName});
}

void BrowserRulesTest::unreadableEntriesAreSkipped()
{
    // The superuser ignores the permission bits, so the test cannot make an entry unreadable.
    if (::geteuid() == 0)
        QSKIP("the superuser reads every folder");
    QTemporaryDir dir;
    QDir base(dir.path());
    QVERIFY(base.mkdir("closed") && base.mkdir("open"));
    QVERIFY(touch(dir.filePath("secret.txt")) && touch(dir.filePath("plain.txt")));
    // Write-only for the owner: the folder can't be listed or entered, and the file can't be read.
    QFile::setPermissions(dir.filePath("closed"), QFile::WriteOwner);
    QFile::setPermissions(dir.filePath("secret.txt"), QFile::WriteOwner);
    FileTypeCatalogue catalogue;
    const FolderListing listing =
        FolderListingRules::listTiles(QDir::toNativeSeparators(dir.path()), catalogue, catalogue.TOTAL_FILTERS);
    QCOMPARE(names(listing), (QStringList{"open", "plain.txt"}));
    // Listing the closed folder itself reports it unreadable with no entries.
    const FolderListing closed = FolderListingRules::listTiles(dir.filePath("closed"), catalogue, 0);
    QVERIFY(!closed.readable);
    QVERIFY(closed.entries.empty());
    // Permissions are restored so QTemporaryDir can delete the folder.
    QFile::setPermissions(dir.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void BrowserRulesTest::linksThatLoopAreOneEntry()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("inner"));
    // back points up to the folder that holds inner, which makes a loop; self points to itself and
    // resolves to nothing.
    QVERIFY(QFile::link(dir.path(), dir.filePath("inner/back")));
    QVERIFY(QFile::link(dir.filePath("inner/self"), dir.filePath("inner/self")));
    FileTypeCatalogue catalogue;
    const FolderListing listing =
        FolderListingRules::listTiles(dir.filePath("inner"), catalogue, catalogue.TOTAL_FILTERS);
    // The link back up is a folder like any other; the link to itself
    // leads nowhere and is left out.
    QCOMPARE(names(listing), QStringList{"back"});
    QVERIFY(listing.entries.front().folder);
    // Walking down the loop ends at the path length limit.
    QString path = dir.filePath("inner");
    int depth = 0;
    for (;;) {
        const FolderListing step = FolderListingRules::listTiles(path, catalogue, catalogue.TOTAL_FILTERS);
        if (step.entries.empty())
            break;
        // Each step goes through back and into inner again, lengthening the path until listTiles
        // returns nothing; the depth cap of 100 stops an endless loop.
        path = step.entries.front().path + "/inner";
        QVERIFY(++depth < 100);
    }
    // The walk ended close to the limit, not earlier for another reason.
    QVERIFY(path.size() >= FolderListingRules::MaxPathLength - 20);
}

void BrowserRulesTest::cancelledListingStops()
{
    Fixture fixture;
    FileTypeCatalogue catalogue;
    // Cancel is already set before the call, so not a single entry is listed.
    std::atomic<bool> cancel{true};
    const FolderListing listing =
        FolderListingRules::listTiles(fixture.folder, catalogue, catalogue.TOTAL_FILTERS, &cancel);
    QVERIFY(listing.entries.empty());
}

QTEST_GUILESS_MAIN(BrowserRulesTest)
#include "BrowserRulesTest.moc"
