/*
 * Presents one FolderListing as a flat list: row 0 is always the "." tile, and rows 1 to n are the
 * listing's entries in order. setListing replaces the listing inside a model reset, so views drop
 * all rows and their selection; clear does the same with an empty listing. data answers every tile
 * role from the row's entry, or from the "." tile when there is none. Colours are read from the
 * shared WorkingState on each call and are never stored.
 */
#include "TileListModel.h"

#include "TileRoles.h"

#include "core/WorkingState.h"

#include <QColor>
#include <QPalette>

namespace {
const QString UpCaption = QStringLiteral(".");
}

TileListModel::TileListModel(const WorkingState& state, QObject* parent)
    : QAbstractListModel(parent),
      m_state(state)
{
}

void TileListModel::clear()
{
    setListing({});
}

void TileListModel::setListing(FolderListing listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    endResetModel();
}

int TileListModel::rowCount(const QModelIndex& parent) const
{
    // One extra row for the "." tile, so an empty listing still has 1 row; a valid parent has no
    // children.
    return parent.isValid() ? 0 : static_cast<int>(m_listing.entries.size()) + 1;
}

const FolderEntry* TileListModel::entryAt(int row) const
{
    // Rows are offset by one: row 3 maps to entries[2], and row 0 maps to null.
    if (row < 1 || row > static_cast<int>(m_listing.entries.size()))
        return nullptr;
    return &m_listing.entries[static_cast<std::size_t>(row - 1)];
}

int TileListModel::rowOf(const QString& path) const
{
    for (std::size_t i = 0; i < m_listing.entries.size(); ++i) {
        if (m_listing.entries[i].path == path)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

QVariant TileListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or one past the last row gets an empty QVariant for every role.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderEntry* entry = entryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return entry ? entry->name : UpCaption;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
    case TileRoles::Detail: return entry ? entry->path : UpCaption;
    case TileRoles::Badge: return entry && !entry->folder ? entry->badge : QString();
    case TileRoles::Kind:
        return !entry ? TileRoles::UpTile : entry->folder ? TileRoles::FolderTile : TileRoles::FileTile;
    case TileRoles::Fill: {
        // The "." tile and folders share the folder fill. A file's colour comes from tileColour of
        // its kinds.
        if (!entry || entry->folder)
            return QColor::fromRgba(m_state.FOLDERTILEBK_CLR);
        if (const auto colour = tileColour(entry->kinds, m_state))
            return QColor::fromRgba(*colour);
        // A file of no known kind keeps the plain tile.
        return QPalette().color(QPalette::Button);
    }
    case TileRoles::CaptionColour: return QColor::fromRgba(m_state.FONT_COLOR);
    case TileRoles::SymbolColour: return QColor::fromRgba(m_state.FOLDERTILE_CLR);
    // This model always reports NoPicture, so the delegate draws neither a thumbnail nor a page
    // symbol for its files.
    case TileRoles::Picture: return TileRoles::NoPicture;
    default: return {};
    }
}
