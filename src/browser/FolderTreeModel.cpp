/*
 * Adds to QFileSystemModel a five-column view in which every column reads its value through the
 * base model's name column, with headers, flags and sorting mapped to match. The free-space text
 * of each mounted volume is gathered once in the constructor and looked up by folder path when the
 * space column is drawn.
 */
#include "FolderTreeModel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QFileSystemModel(parent)
{
    // Links are shown as they are; a link that leads back up is expanded
    // only as far as the user opens it, so it cannot hang the tree.
    setResolveSymlinks(false);
    setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    // Files that fail the name filters are hidden rather than shown greyed out.
    setNameFilterDisables(false);
    const QLocale locale;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are skipped, so their roots show an empty space
        // cell.
        if (!volume.isValid() || !volume.isReady())
            continue;
        m_volumes.insert(
            volume.rootPath(),
            tr("%1 free of %2")
                .arg(locale.formattedDataSize(volume.bytesAvailable()), locale.formattedDataSize(volume.bytesTotal())));
    }
}

int FolderTreeModel::columnCount(const QModelIndex& parent) const
{
    // Only first-column items have children, as a tree view expects.
    return parent.column() > 0 ? 0 : ColumnCount;
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Flags come from the name column; editing and dragging are removed so the tree cannot rename
    // or move files.
    return QFileSystemModel::flags(index.siblingAtColumn(0)) & ~Qt::ItemIsEditable & ~Qt::ItemIsDragEnabled;
}

// The base model sorts only by Name, Size, Type and Date Modified, so the two name columns sort by
// name (0) and every other column by modification date (3).
void FolderTreeModel::sort(int column, Qt::SortOrder order)
{
    // The file system model sorts by its own four columns only.
    QFileSystemModel::sort(column == NameColumn || column == DisplayNameColumn ? 0 : 3, order);
}

QString FolderTreeModel::spaceText(const QString& path) const
{
    return m_volumes.value(path);
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QModelIndex name = index.siblingAtColumn(0);
    if (index.column() == NameColumn) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // fileName() asks data() again, so the name comes from the path.
            const QString real = QFileInfo(filePath(name)).fileName();
            // A root such as "/" has an empty file name, so it falls back to the base model's
            // text.
            return real.isEmpty() ? QFileSystemModel::data(name, Qt::DisplayRole) : QVariant(real);
        }
        return QFileSystemModel::data(name, role);
    }
    // Columns past the name answer only the display and tooltip roles, with the same text for
    // both.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QLocale locale;
    switch (index.column()) {
    case DisplayNameColumn: return QFileSystemModel::data(name, Qt::DisplayRole);
    case CreatedColumn: {
        // birthTime is invalid where the file system keeps no creation time, which leaves the cell
        // empty.
        const QDateTime born = fileInfo(name).birthTime();
        return born.isValid() ? locale.toString(born, QLocale::ShortFormat) : QString();
    }
    case ModifiedColumn: return locale.toString(lastModified(name), QLocale::ShortFormat);
    // Only a folder whose path equals a mount root has text; other folders and all files get an
    // empty cell.
    case SpaceColumn: return isDir(name) ? spaceText(filePath(name)) : QString();
    default: return {};
    }
}

QVariant FolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles keep the base model's answers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QFileSystemModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn: return tr("Name");
    case DisplayNameColumn: return tr("Display name");
    case CreatedColumn: return tr("Created");
    case ModifiedColumn: return tr("Modified");
    case SpaceColumn: return tr("Free space and total size");
    default: return {};
    }
}
