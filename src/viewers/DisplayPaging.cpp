#include "DisplayPaging.h"

#include <algorithm>
#include <cmath>

void DisplayPaging::open(int total)
{
    TOTPICTS = std::max(total, 0);
    L1 = 0;
    L2 = PageSize;
    // Rounded half to even, so 75 entries (1.5) make two pages and 74 one.
    if (std::nearbyint(static_cast<double>(TOTPICTS) / PageSize) <= 1)
        L2 = TOTPICTS;
    m_firstEnd = L2;
}

// A page ends fifty entries after its start or at the last entry, so that
// going back from a short last page gives the full page before it.
void DisplayPaging::prior()
{
    L1 = std::max(L1 - PageSize, 0);
    L2 = std::min(L1 + PageSize, TOTPICTS);
    // Back at the start is the first page as the folder opened, so a folder
    // of 50 to 74 entries keeps all of them.
    if (L1 == 0)
        L2 = m_firstEnd;
}

void DisplayPaging::forward()
{
    L1 += PageSize;
    // At or past the end the last page shows, never an empty one.
    if (TOTPICTS <= L1)
        L1 = std::max(TOTPICTS - PageSize, 0);
    L2 = std::min(L1 + PageSize, TOTPICTS);
}
