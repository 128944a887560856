#pragma once

#include <QSize>
#include <QString>

// The Select tab's rules that need no screen: how its tile grid follows the
// list's size, what "Toggle" does next, and how folders are walked.
namespace BrowserRules {

struct TileGrid {
    int columns = 4;
    int rows = 4;
    bool operator==(const TileGrid&) const = default;
};

// The grid for a tile list of the given size. Each count changes only inside
// its open interval; at a boundary or outside every interval the previous
// count stays.
TileGrid tileGridFor(QSize listSize, TileGrid previous);

enum class SelectView { Tree, Tiles };

struct ToggleStep {
    SelectView view = SelectView::Tree;
    bool openDisplayFiles = false;
    int nextCount = 1;
};

// One press of "Toggle": tree; tiles with the picture window; tiles; tree...
// An open picture window starts the cycle over at the tree, and the window
// is opened only when the status line names something.
ToggleStep toggleStep(int count, bool displayFilesOpen, bool statusEmpty);

// The folder above folder; the root stays the root.
QString upOneFolder(const QString& folder);
// The folder a folder tile leads to: the old per-user names ("My
// Documents", "My Pictures", "My Videos", "My Music") lead to the real
// folder beside them when that exists.
QString folderTileTarget(const QString& path);
// path itself when it is a folder, else the closest folder above it that
// still exists.
QString nearestExistingFolder(const QString& path);
// The folder Display Files shows for a status line's text: a folder as it
// is, a file's folder, or for a path that no longer exists the part before
// its last separator when it has a file extension. Empty for a blank text.
QString displayFolderOf(const QString& statusText);

} // namespace BrowserRules
