/*
 * Holds one page of tiles for a list view. setPage() resets the model from folder entries, marking
 * those with a picture extension as pending and the rest as kind icons. setThumbnail() later
 * resolves pending tiles by cache key, and data() answers the view's roles from each tile. Each
 * tile's key comes from ThumbnailCache::keyFor, so a result from the cache or the loader matches a
 * tile by the same path, time and size.
 */
#include "ThumbnailPageModel.h"

#include "ThumbnailCache.h"

#include "browser/TileRoles.h"
#include "core/WorkingState.h"

#include <QColor>
#include <QPalette>

ThumbnailPageModel::ThumbnailPageModel(const WorkingState& state, QObject* parent)
    : QAbstractListModel(parent),
      m_state(state)
{
}

bool ThumbnailPageModel::isPictureExtension(const QString& ext)
{
    // Matching is exact and case-sensitive, so a lower-case ".jpg" would not count as a picture.
    static const QStringList Pictures = {QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".GIF"),
                                         QStringLiteral(".PNG"), QStringLiteral(".J2K"),  QStringLiteral(".BMP"),
                                         QStringLiteral(".TIF")};
    return Pictures.contains(ext);
}

void ThumbnailPageModel::setPage(std::vector<FolderEntry> entries)
{
    // The reset tells attached views that every row may change; entries are moved into the tiles,
    // so the vector passed in is consumed.
    beginResetModel();
    m_tiles.clear();
    m_tiles.reserve(entries.size());
    for (FolderEntry& entry : entries) {
        Tile tile;
        tile.key = ThumbnailCache::keyFor(entry.path, entry.modified, entry.size);
        tile.picture = isPictureExtension(entry.badge) ? TileRoles::PicturePending : TileRoles::KindIcon;
        tile.entry = std::move(entry);
        m_tiles.push_back(std::move(tile));
    }
    endResetModel();
}

const FolderEntry* ThumbnailPageModel::entryAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &m_tiles[static_cast<std::size_t>(row)].entry;
}

QString ThumbnailPageModel::keyAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_tiles[static_cast<std::size_t>(row)].key : QString();
}

bool ThumbnailPageModel::isPending(int row) const
{
    return row >= 0 && row < rowCount() && m_tiles[static_cast<std::size_t>(row)].picture == TileRoles::PicturePending;
}

void ThumbnailPageModel::setThumbnail(const QString& key, const QImage& thumbnail)
{
    // Scans all rows and updates each pending row with this key; a tile already resolved is
    // skipped, so a second result for the same key changes nothing.
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        Tile& tile = m_tiles[i];
        if (tile.key != key || tile.picture != TileRoles::PicturePending)
            continue;
        tile.thumbnail = thumbnail;
        tile.picture = thumbnail.isNull() ? TileRoles::KindIcon : TileRoles::Thumbnail;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

int ThumbnailPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_tiles.size());
}

QVariant ThumbnailPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Tile& tile = m_tiles[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return tile.entry.name.trimmed();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
    case TileRoles::Detail: return tile.entry.path;
    // Only resolved thumbnails are drawn; pending and kind-icon tiles give no decoration.
    case Qt::DecorationRole: return tile.picture == TileRoles::Thumbnail ? QVariant(tile.thumbnail) : QVariant();
    case TileRoles::Badge: return tile.entry.badge;
    case TileRoles::Kind: return TileRoles::FileTile;
    case TileRoles::Picture: return tile.picture;
    case TileRoles::Fill: return QColor::fromRgba(Bisque);
    case TileRoles::CaptionColour: return QColor(Qt::black);
    case TileRoles::SymbolColour: {
        // Without a colour from tileColour, the palette's button colour is used.
        const auto colour = tileColour(tile.entry.kinds, m_state);
        return colour ? QColor::fromRgba(*colour) : QPalette().color(QPalette::Button);
    }
    default: return {};
    }
}
