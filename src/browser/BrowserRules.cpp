/*
 * Rules for the Select tab that need no screen: tile counts from the list's pixel size, the Toggle
 * cycle's next state, and path walks. The path walks clean separators, climb to existing parents
 * and return native separators.
 */
#include "BrowserRules.h"

#include "FileTypeCatalogue.h"

#include <QDir>
#include <QFileInfo>

namespace BrowserRules {

namespace {

// Counts by open intervals of one dimension: (low, low + step) gives first,
// the next interval first + 1, and so on; with openTop the last interval has
// no upper end.
int countFor(int extent, int previous, int low, int step, int first, int last, bool openTop)
{
    // The interval for count c is (low+(c-first)*step, that+step), open at both ends. Example for
    // columns: 450 lies in (400,500) and gives 4; 500 matches no interval; 1200 reaches the
    // topless 9.
    for (int count = first; count <= last; ++count) {
        const int from = low + (count - first) * step;
        const bool topless = openTop && count == last;
        if (extent > from && (topless || extent < from + step))
            return count;
    }
    // Sizes on a boundary or below low land here, so they keep the count they had.
    return previous;
}

QString cleaned(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
}

} // namespace

TileGrid tileGridFor(QSize listSize, TileGrid previous)
{
    TileGrid grid;
    // Columns: 400..500 gives 4, up to 800..900 gives 8, above 900 gives 9.
    grid.columns = countFor(listSize.width(), previous.columns, 400, 100, 4, 9, true);
    // Rows: 700..800 gives 5, 800..900 gives 6, 900..1000 gives 7.
    grid.rows = countFor(listSize.height(), previous.rows, 700, 100, 5, 7, false);
    return grid;
}

ToggleStep toggleStep(int count, bool displayFilesOpen, bool statusEmpty)
{
    // Trace: 0 gives tree, next 1. 1 gives tiles, opening Display Files unless the status is
    // empty, next 2. 2 gives tiles again, next 3. 3 or more wraps to 0.
    if (count > 2)
        count = 0;
    // At count 2 an open picture window sends the cycle back to the tree instead of a second tiles
    // step.
    if (count > 1 && displayFilesOpen)
        count = 0;
    ToggleStep step;
    step.view = count == 0 ? SelectView::Tree : SelectView::Tiles;
    step.openDisplayFiles = count == 1 && !statusEmpty;
    step.nextCount = count + 1;
    return step;
}

QString upOneFolder(const QString& folder)
{
    const QString path = cleaned(folder);
    if (path.isEmpty())
        return QDir::toNativeSeparators(QDir::rootPath());
    QDir dir(path);
    // The root stays the root; a non-root path whose cdUp fails gives the filesystem root.
    if (dir.isRoot() || !dir.cdUp())
        return QDir::toNativeSeparators(dir.isRoot() ? dir.absolutePath() : QDir::rootPath());
    return QDir::toNativeSeparators(dir.absolutePath());
}

QString folderTileTarget(const QString& path)
{
    static const std::pair<const char*, const char*> Renamed[] = {
        {"My Documents", "Documents"},
        {"My Pictures", "Pictures"},
        {"My Videos", "Videos"},
        {"My Music", "Music"},
    };
    const QFileInfo info(cleaned(path));
    for (const auto& [old, real] : Renamed) {
        if (info.fileName() == QLatin1String(old)) {
            const QFileInfo sibling(info.dir(), QLatin1String(real));
            if (sibling.isDir())
                return QDir::toNativeSeparators(sibling.absoluteFilePath());
        }
    }
    // The path comes back as given, uncleaned, when no old name applies or the real folder is
    // missing.
    return path;
}

QString nearestExistingFolder(const QString& path)
{
    QString current = cleaned(path);
    if (current.isEmpty())
        return QDir::toNativeSeparators(QDir::rootPath());
    for (;;) {
        const QFileInfo info(current);
        if (info.isDir())
            return QDir::toNativeSeparators(info.absoluteFilePath());
        QDir dir(current);
        if (dir.isRoot())
            return QDir::toNativeSeparators(QDir::rootPath());
        // Example: "/home/u/gone/a.txt" climbs to "/home/u/gone", then to "/home/u" if that
        // exists. The parent==current check ends a walk that cannot climb further.
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            return QDir::toNativeSeparators(QDir::rootPath());
        current = parent;
    }
}

QString displayFolderOf(const QString& statusText)
{
    const QString text = statusText.trimmed();
    if (text.isEmpty())
        return {};
    const QFileInfo info(text);
    if (info.isDir())
        return QDir::toNativeSeparators(info.absoluteFilePath());
    // A missing "old/report.pdf" counts as a file and gives "old". A missing path without an
    // extension is returned as a folder.
    if (info.exists() || !FileTypeCatalogue::extensionOf(text).isEmpty())
        return QDir::toNativeSeparators(QFileInfo(cleaned(text)).absolutePath());
    return QDir::toNativeSeparators(cleaned(text));
}

} // namespace BrowserRules
