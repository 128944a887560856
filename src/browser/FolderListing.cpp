#include "FolderListing.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace FolderListingRules {

namespace {

bool cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

void sortByName(std::vector<FolderEntry>& entries)
{
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

FolderEntry entryFor(const QFileInfo& info, const FileTypeCatalogue& catalogue)
{
    FolderEntry entry;
    entry.name = info.fileName();
    entry.path = QDir::toNativeSeparators(info.absoluteFilePath());
    entry.folder = info.isDir();
    if (!entry.folder) {
        entry.badge = FileTypeCatalogue::extensionOf(entry.name);
        entry.kinds = catalogue.classify(entry.badge);
        entry.size = info.size();
    }
    entry.modified = info.lastModified().toMSecsSinceEpoch();
    return entry;
}

bool isOldProfileLink(const QFileInfo& info)
{
    return info.fileName() == QLatin1String("Documents and Settings") && QDir(info.absolutePath()).isRoot();
}

struct Lister {
    QString folder;
    const std::atomic<bool>* cancel;
    bool readable = false;

    template <typename Take>
    void each(QDir::Filters kinds, Take take)
    {
        const QFileInfo info(folder);
        readable = info.isDir() && info.isReadable() && info.isExecutable();
        if (!readable)
            return;
        // Top level only and without following anything: a link that leads
        // back up is one entry here, not a loop.
        QDirIterator it(folder, kinds | QDir::NoDotAndDotDot);
        while (it.hasNext() && !cancelled(cancel)) {
            it.next();
            take(it.fileInfo());
        }
    }
};

bool shortEnough(const QFileInfo& info)
{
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
        if (!shortEnough(info) || !info.exists())
            return;
        if (info.isDir()) {
            if (!isOldProfileLink(info) && info.isReadable() && info.isExecutable())
                folders.push_back(entryFor(info, catalogue));
        } else if (info.isReadable() && catalogue.MatchesFilter(info.fileName(), filterRow)) {
            files.push_back(entryFor(info, catalogue));
        }
    });
    listing.readable = lister.readable;
    sortByName(folders);
    sortByName(files);
    listing.entries = std::move(folders);
    listing.entries.insert(listing.entries.end(), std::make_move_iterator(files.begin()),
                           std::make_move_iterator(files.end()));
    return listing;
}

FolderListing listFiles(const QString& folder, const FileTypeCatalogue& catalogue,
                        const std::atomic<bool>* cancel)
{
    FolderListing listing;
    listing.folder = folder;
    Lister lister{folder, cancel};
    lister.each(QDir::Files | QDir::System, [&](const QFileInfo& info) {
        if (info.exists() && !info.isDir())
            listing.entries.push_back(entryFor(info, catalogue));
    });
    listing.readable = lister.readable;
    sortByName(listing.entries);
    return listing;
}

} // namespace FolderListingRules
