#pragma once

#include "FolderListing.h"

#include <QAbstractListModel>

#include <vector>

struct WorkingState;

// The Select tab's tiles: the "." tile first, then the entries of one
// folder listing. Colours are read from the options at every paint, so a
// changed colour shows at once.
class TileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TileListModel(const WorkingState& state, QObject* parent = nullptr);

    // Only the "." tile.
    void clear();
    void setListing(FolderListing listing);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The entry a row stands for; null for the "." tile and rows out of range.
    const FolderEntry* entryAt(int row) const;
    // Row of the entry with this path, or -1.
    int rowOf(const QString& path) const;

private:
    const WorkingState& m_state;
    FolderListing m_listing;
};
