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

} // namespace WindowPlacement
