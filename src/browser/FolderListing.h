#pragma once

#include "FileTypeCatalogue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

// One folder's entries as the Select tab and Display Files show them. Built
// off the window's thread: it only reads the file system and a copy of the
// catalogue.
struct FolderEntry {
    QString name;
    QString path; // full native path
    bool folder = false;
    QString badge; // upper-case extension with its dot; empty for folders
    FileKindFlags kinds;
    // Files of listFiles only: what thumbnails are kept by.
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the epoch
};

struct FolderListing {
    QString folder;
    bool readable = false;
    std::vector<FolderEntry> entries;
};

namespace FolderListingRules {

// Paths this long or longer are left out, as older systems cannot open them.
constexpr int MaxPathLength = 255;

// Tile-list entries of folder: its subfolders, then its files passing filter
// row filterRow of catalogue, each group by name as people sort (case
// ignored, digits as numbers). Left out: hidden entries, paths of
// MaxPathLength characters or more, the old "Documents and Settings" link
// at the root, entries that cannot be read. A folder that cannot be read
// gives an empty, unreadable listing. Stops early, with what it has, once
// *cancel is set.
FolderListing listTiles(const QString& folder, const FileTypeCatalogue& catalogue, int filterRow,
                        const std::atomic<bool>* cancel = nullptr);

// Every file of folder (top level, any kind, hidden ones left out), by name
// as above; no folders.
FolderListing listFiles(const QString& folder, const FileTypeCatalogue& catalogue,
                        const std::atomic<bool>* cancel = nullptr);

} // namespace FolderListingRules
