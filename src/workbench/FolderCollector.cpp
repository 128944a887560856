#include "FolderCollector.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace FolderCollector {

namespace {

// Whether path is root or lies under it; both canonical.
bool inside(const QString& path, const QString& root)
{
    if (path.isEmpty())
        return false;
    if (path == root)
        return true;
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix);
}

struct Walk {
    const Options& options;
    const std::function<void()>& checkpoint;
    QString canonicalRoot;
    FolderListing& listing;

    void folder(const QString& path)
    {
        QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QStringList subfolders;
        while (entries.hasNext()) {
            if (checkpoint)
                checkpoint();
            entries.next();
            const QFileInfo info = entries.fileInfo();
            if (info.isSymLink()) {
                // Never followed; one that leads inside names what the walk
                // reaches anyway.
                if (!inside(info.canonicalFilePath(), canonicalRoot))
                    ++listing.linksLeftOut;
                continue;
            }
            if (info.isHidden() && !options.includeHidden) {
                ++listing.hiddenLeftOut;
                continue;
            }
            if (info.isDir())
                subfolders << info.filePath();
            else if (info.isFile())
                listing.files << info.filePath();
        }
        for (const QString& subfolder : subfolders) {
            const QFileInfo info(subfolder);
            if (!info.isReadable() || !info.isExecutable()) {
                ++listing.unreadable;
                continue;
            }
            folder(subfolder);
        }
    }
};

} // namespace

FolderListing collect(const QString& folder, const Options& options, const std::function<void()>& checkpoint)
{
    FolderListing listing;
    const QFileInfo root(folder);
    listing.folder = QDir::cleanPath(root.absoluteFilePath());
    if (!root.isDir())
        return listing;
    if (!root.isReadable() || !root.isExecutable()) {
        listing.unreadable = 1;
        return listing;
    }
    // The folder itself may be reached through a link: the user chose it.
    Walk walk{options, checkpoint, root.canonicalFilePath(), listing};
    walk.folder(listing.folder);
    // By the path below the folder, so that the files of one subfolder
    // stand together whatever order the file system gave.
    std::sort(listing.files.begin(), listing.files.end());
    return listing;
}

} // namespace FolderCollector
