#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace ColourContrast {
namespace {

double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& chosen, const QColor& background)
{
    // A caption is drawn opaque, so a translucent choice is judged as it
    // would be seen at full strength.
    QColor opaque = chosen.toRgb();
    opaque.setAlpha(255);
    if (ratio(opaque, background) >= Readable)
        return opaque;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ratio(black, background) >= ratio(white, background) ? black : white;
}

} // namespace ColourContrast
