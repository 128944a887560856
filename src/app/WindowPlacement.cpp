/*
 * Fits a remembered window rectangle onto the screens present now, and finds a spot for a
 * secondary window beside the main one. Both are rectangle arithmetic only.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

namespace {
qint64 area(const QRect& rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}
} // namespace

QRect clampToScreens(const QRect& wanted, const QList<QRect>& screens)
{
    if (screens.isEmpty() || wanted.isEmpty())
        return wanted;
    // Example: wanted (1900,100, 800x600) with screens (0,0,1920x1080) and (1920,0,1920x1080). The
    // caption point x=2300 lies on the second screen, and left is clamped into 1920..3040, giving
    // (1920,100,800x600).
    const QPoint caption(wanted.left() + wanted.width() / 2, wanted.top());
    const QRect* target = nullptr;
    for (const QRect& screen : screens)
        if (screen.contains(caption)) {
            target = &screen;
            break;
        }
    if (!target) {
        qint64 best = 0;
        for (const QRect& screen : screens) {
            const qint64 overlap = area(screen.intersected(wanted));
            // The comparison is strictly greater, so ties keep the earlier screen, and a rectangle
            // that overlaps nothing falls through to the primary screen.
            if (overlap > best) {
                best = overlap;
                target = &screen;
            }
        }
    }
    if (!target)
        target = &screens.front();

    const int width = std::min(wanted.width(), target->width());
    const int height = std::min(wanted.height(), target->height());
    const int left = std::clamp(wanted.left(), target->left(), target->left() + target->width() - width);
    const int top = std::clamp(wanted.top(), target->top(), target->top() + target->height() - height);
    return {left, top, width, height};
}

QPoint besideWindow(const QRect& main, const QSize& size, const QRect& screen)
{
    // QRect::right() is left+width-1, hence the +1 when placing just past an edge.
    const int roomRight = screen.right() - main.right();
    const int roomLeft = main.left() - screen.left();
    int x = 0;
    if (roomRight >= size.width())
        x = main.right() + 1;
    else if (roomLeft >= size.width())
        x = main.left() - size.width();
    else if (roomRight >= roomLeft)
        x = screen.right() + 1 - size.width();
    else
        x = screen.left();
    const int y = qMax(screen.top(), qMin(main.top(), screen.bottom() + 1 - size.height()));
    // When size is wider than the screen, the edge placement lands left of the screen and is
    // pulled back to its left edge.
    return {qMax(screen.left(), x), y};
}

} // namespace WindowPlacement
