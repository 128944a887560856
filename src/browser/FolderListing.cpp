/*
 * Lists one folder's top-level entries for the tile list and for the plain file list, reading only
 * the file system and the catalogue passed in, so it can run off the window's thread. Lister
 * checks that the folder can be read and entered, then hands each entry to a callback until the
 * cancel flag is set. listTiles and listFiles decide which entries to keep and build each one
 * through entryFor. Both sort by naturalCompare, and listTiles puts every subfolder before every
 * file.
 */
#include "FolderListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace FolderListingRules {

namespace {

bool cancelled(const std::atomic<bool>* cancel)
{
    // A null flag means the listing is never cancelled; the flag is only polled, so a relaxed load
    // is enough.
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Case ignored and runs of digits compared as numbers ("z9" before "z10"),
// the same in every locale; exact text breaks ties.
int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a.at(i), cb = b.at(j);
        if (ca.isDigit() && cb.isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            // Leading zeros are dropped but one digit is always kept, so "007" and "7" both become
            // "7" and "000" becomes "0"; equal numbers then fall through to the characters that
            // follow.
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.mid(1);
            // With the zeros gone, the longer digit run is the larger number: "9" against "10"
            // gives -1, so "z9" sorts before "z10".
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Case-folded characters are compared by their value, not by locale rules, so the order is
        // the same on every machine.
        const QChar la = ca.toCaseFolded(), lb = cb.toCaseFolded();
        if (la != lb)
            return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    // One name ran out while every character matched, so the shorter name sorts first: "abc" comes
    // before "abcd".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Only names equal up to case and leading zeros get here, e.g. "007" and "7", which the exact
    // comparison orders by '0' against '7'.
    return a.compare(b);
}

void sortByName(std::vector<FolderEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return naturalCompare(a.name, b.name) < 0; });
}

// withStamp: size and modification time, which only thumbnails need; the
// local time conversion behind them is the dearest part of an entry.
FolderEntry entryFor(const QFileInfo& info, const FileTypeCatalogue& catalogue, bool withStamp)
{
    FolderEntry entry;
    entry.name = info.fileName();
    entry.path = QDir::toNativeSeparators(info.absoluteFilePath());
    entry.folder = info.isDir();
    // Folders keep an empty badge and all-false kinds.
    if (!entry.folder) {
        entry.badge = FileTypeCatalogue::extensionOf(entry.name);
        entry.kinds = catalogue.classify(entry.badge);
    }
    if (withStamp) {
        entry.size = info.size();
        entry.modified = info.lastModified().toMSecsSinceEpoch();
    }
    return entry;
}

bool isOldProfileLink(const QFileInfo& info)
{
    // Only the entry of that name directly under a root is dropped; a folder of the same name
    // deeper down stays.
    return info.fileName() == QLatin1String("Documents and Settings") && QDir(info.absolutePath()).isRoot();
}

struct Lister {
    QString folder;
    const std::atomic<bool>* cancel;
    bool readable = false;

    template<typename Take>
    void each(QDir::Filters kinds, Take take)
    {
        const QFileInfo info(folder);
        // Entering a folder needs execute permission, so a folder that can be read but not entered
        // counts as unreadable and yields no entries.
        readable = info.isDir() && info.isReadable() && info.isExecutable();
        if (!readable)
            return;
        // Top level only and without following anything: a link that leads
        // back up is one entry here, not a loop.
        QDirIterator it(folder, kinds | QDir::NoDotAndDotDot);
        // Cancellation is checked before each entry, and whatever was gathered so far is still
        // sorted and returned.
        while (it.hasNext() && !cancelled(cancel)) {
            it.next();
            take(it.fileInfo());
        }
    }
};

bool shortEnough(const QFileInfo& info)
{
    // Measured in native form, so a path of exactly MaxPathLength characters is already left out.
    return QDir::toNativeSeparators(info.absoluteFilePath()).size() < MaxPathLength;
}

} // namespace

FolderListing listTiles(const QString& folder, const FileTypeCatalogue& catalogue, int filterRow,
                        const std::atomic<bool>* cancel)
{
    FolderListing listing;
    listing.folder = folder;
    std::vector<FolderEntry> folders, files;
    Lister lister{folder, cancel};
    lister.each(QDir::AllEntries | QDir::System, [&](const QFileInfo& info) {
        // exists() follows links, so a link whose target is gone is dropped here.
        if (!shortEnough(info) || !info.exists())
            return;
        if (info.isDir()) {
            // A subfolder appears only if it could itself be listed as the next folder.
            if (!isOldProfileLink(info) && info.isReadable() && info.isExecutable())
                folders.push_back(entryFor(info, catalogue, false));
        } else if (info.isReadable() && catalogue.MatchesFilter(info.fileName(), filterRow)) {
            files.push_back(entryFor(info, catalogue, false));
        }
    });
    listing.readable = lister.readable;
    sortByName(folders);
    sortByName(files);
    // Subfolders move in first, and the sorted files are moved in after them.
    listing.entries = std::move(folders);
    listing.entries.insert(listing.entries.end(), std::make_move_iterator(files.begin()),
                           std::make_move_iterator(files.end()));
    return listing;
}

FolderListing listFiles(const QString& folder, const FileTypeCatalogue& catalogue, const std::atomic<bool>* cancel)
{
    FolderListing listing;
    listing.folder = folder;
    Lister lister{folder, cancel};
    lister.each(QDir::Files | QDir::System, [&](const QFileInfo& info) {
        // withStamp is set only here, the one listing whose entries carry size and modification
        // time.
        if (info.exists() && !info.isDir())
            listing.entries.push_back(entryFor(info, catalogue, true));
    });
    listing.readable = lister.readable;
    sortByName(listing.entries);
    return listing;
}

} // namespace FolderListingRules
