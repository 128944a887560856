#pragma once

#include <QList>
#include <QRect>

// Where a remembered window geometry may go on the screens there are now.
namespace WindowPlacement {

// wanted moved and, where it is larger, shrunk so that it lies wholly on one
// screen: the screen under the middle of its top edge (where the caption
// is), else the one it overlaps most, else the first (primary) screen.
// screens are the screens' available areas, primary first; with none,
// wanted comes back as it is.
QRect clampToScreens(const QRect& wanted, const QList<QRect>& screens);

// Where a secondary window of size goes so that it does not cover main (its
// frame): to the right of it where the screen has the room, else to the
// left, else against the screen's edge with more room, overlapping as
// little as it can. Its top is main's, moved up where it would run off the
// screen's bottom. screen is the available area main is on.
QPoint besideWindow(const QRect& main, const QSize& size, const QRect& screen);

} // namespace WindowPlacement
