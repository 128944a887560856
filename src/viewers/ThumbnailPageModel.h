#pragma once

#include "browser/FolderListing.h"

#include <QAbstractListModel>
#include <QImage>

#include <vector>

struct WorkingState;

// The tiles of one Display Files page: one per folder entry of the page,
// bisque, with the picture's thumbnail once it is decoded, or the symbol of
// its kind for a file that is no picture or cannot be decoded.
class ThumbnailPageModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr quint32 Bisque = 0xFFFFE4C4;

    explicit ThumbnailPageModel(const WorkingState& state, QObject* parent = nullptr);

    // Picture extensions that get a thumbnail (upper case with the dot).
    static bool isPictureExtension(const QString& ext);

    void setPage(std::vector<FolderEntry> entries);
    const FolderEntry* entryAt(int row) const;
    // Rows waiting for this cache key get their thumbnail; a null image gives
    // them the kind symbol.
    void setThumbnail(const QString& key, const QImage& thumbnail);
    QString keyAt(int row) const;
    bool isPending(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Tile {
        FolderEntry entry;
        QString key;
        QImage thumbnail;
        int picture = 0; // TileRoles::PictureState
    };

    const WorkingState& m_state;
    std::vector<Tile> m_tiles;
};
