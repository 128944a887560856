#pragma once

#include <Qt>

// The data a tile model gives its delegate, beside Qt::DisplayRole (the
// caption), Qt::DecorationRole (a picture, when there is one) and
// Qt::AccessibleTextRole / AccessibleDescriptionRole.
namespace TileRoles {
enum Role {
    Detail = Qt::UserRole + 1, // the detail caption: the full path
    Badge,                     // upper-case extension, empty for none
    Fill,                      // QColor the tile is filled with
    CaptionColour,             // QColor of the caption
    Kind,                      // TileKind
    Picture,                   // PictureState
    SymbolColour,              // QColor of the folder or kind symbol
};

enum TileKind { UpTile, FolderTile, FileTile };
enum PictureState { NoPicture, PicturePending, Thumbnail, KindIcon };
} // namespace TileRoles
