/*
 * Paints each tile of the tile list. paint shrinks the view's cell by half the gap on every side,
 * fills a rounded rectangle with the Fill colour, and draws a folder, picture or page symbol in
 * the area above the caption band. It then adds the extension badge, the elided caption and, when
 * focused, a dotted outline. sizeHint returns the cell size stored on the delegate, so the view
 * gives every tile the same cell. The helpers in the anonymous namespace each size their shape
 * from the shorter side of the area they are given. The painter's state is saved on entry and
 * restored on every exit.
 */
#include "TileDelegate.h"

#include "ColourContrast.h"
#include "TileRoles.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Corner radius in pixels, shared by the tile outline and the focus outline.
constexpr qreal Corner = 6;

void drawFolderSymbol(QPainter& p, const QRectF& area, const QColor& colour, bool up)
{
    // The symbol takes 70% of the shorter side: an 80 by 60 area gives side 42 and a body 42 wide
    // and 31.5 high, with its top 0.4 × side above the centre. The tab on the top edge runs from
    // 38% to 46% of side.
    const qreal side = std::min(area.width(), area.height()) * 0.7;
    const QRectF box(area.center().x() - side / 2, area.center().y() - side * 0.4, side, side * 0.75);
    QPainterPath folder;
    folder.moveTo(box.left(), box.top() + side * 0.12);
    folder.lineTo(box.left() + side * 0.38, box.top() + side * 0.12);
    folder.lineTo(box.left() + side * 0.46, box.top());
    folder.lineTo(box.right(), box.top());
    folder.lineTo(box.right(), box.bottom());
    folder.lineTo(box.left(), box.bottom());
    folder.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(folder);
    if (up) {
        // An arrow pointing up: "." leads to the folder above.
        const QColor arrow = colour.lightness() > 128 ? Qt::black : Qt::white;
        // The stroke is at least 2 pixels wide and grows with side / 12 on large tiles.
        p.setPen(QPen(arrow, std::max(2.0, side / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center() + QPointF(0, side * 0.05);
        const qreal h = side * 0.22;
        // The shaft, then the two strokes of the head from its top point.
        p.drawLine(c + QPointF(0, h), c - QPointF(0, h));
        p.drawLine(c - QPointF(0, h), c - QPointF(h * 0.8, 0));
        p.drawLine(c - QPointF(0, h), c + QPointF(h * 0.8, 0));
    }
}

void drawPageSymbol(QPainter& p, const QRectF& area, const QColor& colour)
{
    const qreal side = std::min(area.width(), area.height()) * 0.7;
    // The page is 70% as wide as it is tall, and one corner is cut off by 20% of side for the
    // fold; the outline is a darker shade of the fill.
    const QRectF page(area.center().x() - side * 0.35, area.center().y() - side / 2, side * 0.7, side);
    const qreal fold = side * 0.2;
    QPainterPath path;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawPath(path);
}

void drawPicture(QPainter& p, const QRectF& area, const QVariant& decoration)
{
    QImage image;
    // A QImage is used as it is, and a QPixmap is converted; any other decoration leaves the image
    // null, and nothing is drawn.
    if (decoration.canConvert<QImage>())
        image = decoration.value<QImage>();
    if (image.isNull() && decoration.canConvert<QPixmap>())
        image = decoration.value<QPixmap>().toImage();
    if (image.isNull())
        return;
    QSizeF size = image.size();
    // The image is fitted inside the area, keeping its aspect ratio. For example, 400×200 in an
    // 80×60 area becomes 80×40. A 40×20 image would also scale to 80×40, but since both sides
    // would grow, it keeps 40×20.
    size.scale(area.size(), Qt::KeepAspectRatio);
    if (size.width() > image.width() && size.height() > image.height())
        size = image.size(); // small pictures are not blown up
    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                        size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
}

} // namespace

QSize TileDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const
{
    // The option and index are ignored; the size comes only from setCellSize.
    return m_cell;
}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Each side is inset by Gap / 2 = 4, so neighbouring tiles end up 8 pixels apart.
    const QRectF tile = QRectF(option.rect).adjusted(Gap / 2.0, Gap / 2.0, -Gap / 2.0, -Gap / 2.0);
    if (tile.width() < 8 || tile.height() < 8) {
        // The restore balances the save above, even on this early return.
        p.restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QColor fill = index.data(TileRoles::Fill).value<QColor>();
    // A selected tile gets a 3-pixel border in the highlight colour; any other tile gets a 1-pixel
    // border in a darker shade of its fill.
    p.setPen(selected ? QPen(option.palette.color(QPalette::Highlight), 3) : QPen(fill.darker(130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(tile, Corner, Corner);

    const QFontMetricsF metrics(option.font);
    // The caption band is the font height plus 4. The picture area is inset 6 pixels and stops 2
    // pixels above the caption band.
    const qreal captionHeight = metrics.height() + 4;
    const QRectF picture = tile.adjusted(6, 6, -6, -captionHeight - 2);
    const int kind = index.data(TileRoles::Kind).toInt();
    const int pictureState = index.data(TileRoles::Picture).toInt();
    const QColor symbol = index.data(TileRoles::SymbolColour).value<QColor>();
    // Up and folder tiles always get the folder symbol, whatever their picture state. For files, a
    // thumbnail or a page symbol is drawn; NoPicture and PicturePending leave the area empty.
    if (kind == TileRoles::UpTile || kind == TileRoles::FolderTile)
        drawFolderSymbol(p, picture, symbol, kind == TileRoles::UpTile);
    else if (pictureState == TileRoles::Thumbnail)
        drawPicture(p, picture, index.data(Qt::DecorationRole));
    else if (pictureState == TileRoles::KindIcon)
        drawPageSymbol(p, picture, symbol);

    const QString badge = index.data(TileRoles::Badge).toString();
    if (!badge.isEmpty()) {
        QFont badgeFont = option.font;
        badgeFont.setBold(true);
        // The badge text is bold at 80% of the font's size, and never below 6 points.
        badgeFont.setPointSizeF(std::max(6.0, option.font.pointSizeF() * 0.8));
        const QFontMetricsF badgeMetrics(badgeFont);
        // The badge is the text width plus 8, capped at the tile width minus 8, and sits 3 pixels
        // in from the top-right corner. Text that still does not fit is elided.
        const qreal width = std::min(badgeMetrics.horizontalAdvance(badge) + 8, tile.width() - 8);
        const QRectF badgeRect(tile.right() - width - 3, tile.top() + 3, width, badgeMetrics.height() + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40, 200));
        p.drawRoundedRect(badgeRect, 4, 4);
        p.setPen(Qt::white);
        p.setFont(badgeFont);
        p.drawText(badgeRect, Qt::AlignCenter, badgeMetrics.elidedText(badge, Qt::ElideRight, badgeRect.width() - 4));
    }

    const QRectF captionRect(tile.left() + 4, tile.bottom() - captionHeight, tile.width() - 8, captionHeight - 2);
    p.setFont(option.font);
    // The chosen caption colour gives way where it would not stand out from
    // this tile's fill.
    p.setPen(ColourContrast::readableOn(index.data(TileRoles::CaptionColour).value<QColor>(), fill));
    const QString caption = index.data(Qt::DisplayRole).toString();
    // The name is elided in the middle, so both its start and its extension stay visible.
    p.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
               metrics.elidedText(caption, Qt::ElideMiddle, captionRect.width()));

    if (option.state & QStyle::State_HasFocus) {
        // The focus outline is inset 2 pixels inside the tile border, so it does not cover the
        // selection border.
        p.setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(tile.adjusted(2, 2, -2, -2), Corner, Corner);
    }
    p.restore();
}
