#include "StyleGrid.h"

#include <QtGlobal>

StyleGrid StyleGrid::fit(int width, int widestName, int count, int rowHeight)
{
    StyleGrid grid;
    const int needed = qMax(1, widestName);
    // The list starts a new row once a cell would reach its last pixel.
    const int room = qMax(0, width - 1);
    grid.columns = qBound(1, room / needed, MostColumns);
    // The columns share the width; one column too narrow for a name still
    // gets what that name needs, so nothing is cut (the page then scrolls).
    grid.cell = QSize(qMax(needed, room / grid.columns), rowHeight);
    const int rows = (qMax(0, count) + grid.columns - 1) / grid.columns;
    grid.height = rows * rowHeight;
    return grid;
}
