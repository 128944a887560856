#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The application's looks: nine built-in styles and the named style files
// (Qt style sheets, "<name>.qss") in the "Styles" folder. One index serves
// both lists. Every look is described by the same ten colours; a style
// file declares them in its opening comment, one "role: #rrggbb" a line,
// so that the legibility of every shipped file can be checked.
namespace StyleCatalogue {

enum class Role {
    Window,
    Text,
    Base,
    AlternateBase,
    Button,
    ButtonText,
    Highlight,
    HighlightedText,
    Border,
    DisabledText,
};
constexpr int RoleCount = 10;

struct Colours {
    std::array<QColor, RoleCount> roles;
    QColor operator[](Role role) const { return roles[static_cast<int>(role)]; }
};

// The roles' names as a style file's header writes them ("highlighted-text").
QString roleName(Role role);

// The built-in styles in list order, as shown (translated).
QStringList builtInNames();
// The style files' names in list order, never translated: they are file names.
const QStringList& styleFileNames();

// Built-in style index's colours and sheet; indexes outside 0 to 8 give nothing.
std::optional<Colours> builtInColours(int index);
QString builtInSheet(int index);

// The sheet for a set of colours, the same rules every look shares.
QString sheetFor(const Colours& colours, bool largeText = false);

// folder + name + ".qss" for style file index, or empty when index is not
// in the list. folder may end in a separator or not.
QString styleFilePath(const QString& folder, int index);

// The colours a style file declares in its opening comment, or nothing when
// any role is missing.
std::optional<Colours> declaredColours(const QString& sheet);

// Relative luminance contrast of two colours, 1 to 21 (WCAG 2).
double contrastRatio(const QColor& a, const QColor& b);

// Pairs of roles read on top of each other: text over its background.
struct Pair {
    Role foreground;
    Role background;
};
constexpr Pair ReadingPairs[] = {
    {Role::Text, Role::Window},
    {Role::Text, Role::Base},
    {Role::Text, Role::AlternateBase},
    {Role::ButtonText, Role::Button},
    {Role::HighlightedText, Role::Highlight},
};

// The style file that matches the desktop's scheme when the user has chosen
// none: "Dark" for a dark window colour, "Light" otherwise.
int desktopSchemeIndex(const QPalette& palette);

} // namespace StyleCatalogue
