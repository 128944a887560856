#pragma once

#include <QColor>

// Legibility of text over a colour, as WCAG 2 measures it: the tiles, the
// folder tree and the looks all judge their captions by the same ratio.
namespace ColourContrast {

// The least contrast body text needs (WCAG 2, level AA).
constexpr double Readable = 4.5;

// Relative luminance contrast of two colours, 1 to 21.
double ratio(const QColor& a, const QColor& b);

// The colour to draw text in over background: the chosen colour while it is
// readable there, else black or white, whichever stands out more. One of
// the two always reaches the readable ratio.
QColor readableOn(const QColor& chosen, const QColor& background);

} // namespace ColourContrast
