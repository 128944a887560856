#pragma once

#include <QSize>
#include <QStyledItemDelegate>

// Paints one tile from the roles of TileRoles: the filled shape, the
// picture or a folder or kind symbol, the extension badge in the top right
// corner and the caption along the bottom. Tiles keep a gap of 8 both ways.
class TileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int Gap = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The whole cell of one tile, gap included.
    void setCellSize(QSize size) { m_cell = size; }
    QSize cellSize() const { return m_cell; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize m_cell{96, 96};
};
