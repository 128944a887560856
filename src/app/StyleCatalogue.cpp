/*
 * Describes every look the application offers: nine built-in colour sets, each turned into a style
 * sheet by filling one shared template, and a fixed list of named style files found by index
 * inside a Styles folder. A Colours value holds one QColor per role in RoleNames order. The
 * built-in tables use that same order, and the template's @role@ placeholders and a style file's
 * header comment use the same names. sheetFor builds a sheet from any Colours, declaredColours
 * reads Colours back from a sheet's first comment, and desktopSchemeIndex maps the desktop palette
 * onto the Dark or Light file.
 */
#include "StyleCatalogue.h"

#include "browser/ColourContrast.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace StyleCatalogue {

namespace {

// These are indexed by Role. The same words are the placeholders in SheetTemplate and the keys
// that declaredColours accepts, so renaming one changes both the template filling and the header
// parsing.
const char* const RoleNames[RoleCount] = {
    "window",           "text",   "base",          "alternate-base", "button", "button-text", "highlight",
    "highlighted-text", "border", "disabled-text",
};

// One built-in look: its untranslated display name and one colour string per role, in RoleNames
// order.
struct BuiltIn {
    const char* name;
    const char* colours[RoleCount];
};

// Window, text, base, alternate base, button, button text, highlight,
// highlighted text, border, disabled text. Each pair read on top of each
// other keeps a contrast of at least 4.5:1 (the style tests check it).
const BuiltIn BuiltIns[] = {
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Copper"),
     {"#f6ece4", "#1a1a1a", "#fcf9f7", "#f8f0eb", "#ead3c3", "#1a1a1a", "#b3622f", "#000000", "#9e9893", "#938e89"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Coral"),
     {"#fff1ed", "#1a1a1a", "#fffbfa", "#fdf2ef", "#fad6ce", "#1a1a1a", "#e25d3f", "#000000", "#a39b99", "#98908e"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Diamond"),
     {"#eef3f8", "#1a1a1a", "#fafbfd", "#f0f4f8", "#d3deea", "#1a1a1a", "#5a7fa8", "#000000", "#999c9f", "#8f9194"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Jet"),
     {"#18191b", "#ececec", "#101012", "#18191b", "#2f3134", "#f2f2f2", "#9aa0a8", "#000000", "#6d6d6f", "#777879"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Emerald"),
     {"#e7f5ed", "#1a1a1a", "#f8fcfa", "#eaf5f0", "#c1e0d0", "#1a1a1a", "#12804c", "#ffffff", "#959d99", "#8b928e"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Vapor"),
     {"#251f38", "#ececec", "#181424", "#221a2f", "#412e56", "#f2f2f2", "#c070dc", "#000000", "#757180", "#7f7b89"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Sterling"),
     {"#e4e6e9", "#1a1a1a", "#f7f8f8", "#edeeef", "#c9ccd1", "#1a1a1a", "#4e5863", "#ffffff", "#939496", "#898a8c"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Radiant"),
     {"#fff6df", "#1a1a1a", "#fffcf5", "#fcf4e6", "#f5dfb7", "#1a1a1a", "#c97800", "#000000", "#a39e90", "#989386"}},
    {QT_TRANSLATE_NOOP("StyleCatalogue", "Coral 2"),
     {"#2c1f1d", "#ececec", "#1d1413", "#2b1b18", "#52312a", "#f2f2f2", "#ff8566", "#000000", "#797170", "#827b7a"}},
};

// Every look shares these rules; the style files in the Styles folder are
// this sheet filled with their own colours, so a change here belongs there too.
const char* const SheetTemplate = R"qss(
QWidget {
    background-color: @window@;
    color: @text@;
}
QWidget:disabled {
    color: @disabled-text@;
}
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractItemView, QAbstractSpinBox, QComboBox {
    background-color: @base@;
    alternate-background-color: @alternate-base@;
    color: @text@;
    border: 1px solid @border@;
    selection-background-color: @highlight@;
    selection-color: @highlighted-text@;
}
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractItemView {
    /* The large looks enlarge what is read and typed; captions keep their
       size so that every control still fits the smallest window. */
    /*@font@*/
}
QComboBox {
    /* Room for the arrow, which sits in the right padding. */
    padding: 1px 16px 1px 3px;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractItemView:focus, QComboBox:focus {
    border: 1px solid @highlight@;
}
QScrollArea, QScrollArea > QWidget > QWidget {
    background-color: @window@;
}
QPushButton, QToolButton {
    background-color: @button@;
    color: @button-text@;
    border: 1px solid @border@;
    border-radius: 3px;
    padding: 3px 4px;
}
QPushButton:hover, QToolButton:hover, QPushButton:focus, QToolButton:focus {
    border: 1px solid @highlight@;
}
QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked {
    background-color: @highlight@;
    color: @highlighted-text@;
}
QPushButton:disabled, QToolButton:disabled {
    color: @disabled-text@;
}
QCheckBox::indicator, QRadioButton::indicator {
    width: 12px;
    height: 12px;
    border: 1px solid @text@;
    background-color: @base@;
}
QRadioButton::indicator {
    border-radius: 7px;
}
QCheckBox::indicator:checked, QRadioButton::indicator:checked {
    /* A filled box for "on": as plain in every look. */
    background-color: @highlight@;
}
QTabWidget::pane {
    border: 1px solid @border@;
}
QTabBar::tab {
    background-color: @button@;
    color: @button-text@;
    border: 1px solid @border@;
    padding: 4px 8px;
}
QTabBar::tab:selected {
    background-color: @highlight@;
    color: @highlighted-text@;
}
QHeaderView::section {
    background-color: @button@;
    color: @button-text@;
    border: 1px solid @border@;
    padding: 2px 4px;
}
QGroupBox {
    border: 1px solid @border@;
    margin-top: 1.4em;
    padding-top: 0.3em;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 6px;
    padding: 0 3px;
}
QProgressBar {
    background-color: @base@;
    color: @text@;
    border: 1px solid @border@;
    text-align: center;
}
QProgressBar::chunk {
    background-color: @highlight@;
}
QToolTip {
    background-color: @base@;
    color: @text@;
    border: 1px solid @border@;
}
QMenu {
    background-color: @base@;
    color: @text@;
    border: 1px solid @border@;
}
QMenu::item:selected {
    background-color: @highlight@;
    color: @highlighted-text@;
}
)qss";

// Each role's string is parsed into a QColor by position, so the string at place i becomes role i.
Colours coloursOf(const BuiltIn& style)
{
    Colours colours;
    for (int i = 0; i < RoleCount; ++i)
        colours.roles[size_t(i)] = QColor(QLatin1String(style.colours[i]));
    return colours;
}

} // namespace

QString roleName(Role role)
{
    // The integer value of role is used directly as the index into RoleNames.
    return QLatin1String(RoleNames[static_cast<int>(role)]);
}

QStringList builtInNames()
{
    QStringList names;
    // The names are kept untranslated through QT_TRANSLATE_NOOP and translated here, in the
    // StyleCatalogue context, each time the list is asked for.
    for (const BuiltIn& style : BuiltIns)
        names << QCoreApplication::translate("StyleCatalogue", style.name);
    return names;
}

const QStringList& styleFileNames()
{
    // A name's position in this list is the style index that is stored as STYLE_INDEX and passed
    // to styleFilePath. Inserting or reordering entries changes which file a stored index opens.
    // Each entry is a file name without its .qss ending.
    static const QStringList names{
        "Air",
        "Amakrits",
        "AquaGraphite",
        "Blend",
        "Dark",
        "BlackLarge",
        "BlueLarge",
        "GreenLarge",
        "GoldenGraphite",
        "Copper",
        "MaterialOxfordBlue",
        "Light",
        "BeigeGreen",
        "MaterialOxfordBlueSE",
        "Win10ModernGreen",
        "RubyGraphite",
        "GrayGraphite",
        "CoralCrystal",
        "CoralDark",
        "EmeraldCrystal",
        "EmeraldDark",
        "Diamond",
        "Jet",
        "Radiant",
        "Sterling",
        "Vapor",
        "Transparent",
        "Blue",
        "Gray",
        "Green",
        "Purple",
        "Modern",
        "Calypso",
        "PuertoRico",
        "Stellar",
        "WedgewoodLight",
    };
    return names;
}

std::optional<Colours> builtInColours(int index)
{
    // Indexes 0 to 8 are valid, one for each BuiltIns entry; any other index gives no colours.
    if (index < 0 || index >= int(std::size(BuiltIns)))
        return std::nullopt;
    return coloursOf(BuiltIns[index]);
}

QString builtInSheet(int index)
{
    const auto colours = builtInColours(index);
    // No colours gives an empty sheet, which applyBuiltIn treats as a refusal.
    return colours ? sheetFor(*colours) : QString();
}

QString sheetFor(const Colours& colours, bool largeText)
{
    QString sheet = QLatin1String(SheetTemplate);
    // Longest names first: "text" is part of "button-text".
    std::array<int, RoleCount> order{};
    for (int i = 0; i < RoleCount; ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [](int a, int b) { return qstrlen(RoleNames[a]) > qstrlen(RoleNames[b]); });
    // Each replace covers every occurrence. For example, @highlight@ becomes the highlight
    // colour's name() in #rrggbb form in the focus border, pressed button, checked indicator,
    // selected tab, progress chunk and selected menu item rules.
    for (int i : order)
        sheet.replace(QLatin1Char('@') + QLatin1String(RoleNames[i]) + QLatin1Char('@'),
                      colours.roles[size_t(i)].name());
    // The marker sits inside a CSS comment. With large text off it is removed and the rule is left
    // empty; with it on, 11pt applies only to the text-entry and item-view widgets that this rule
    // names.
    sheet.replace(QStringLiteral("/*@font@*/"), largeText ? QStringLiteral("font-size: 11pt;") : QString());
    return sheet;
}

QString styleFilePath(const QString& folder, int index)
{
    // An out-of-range index gives an empty path, which applyStyleFile takes as failure.
    if (index < 0 || index >= styleFileNames().size())
        return {};
    QString path = folder;
    // A separator is added only when the folder lacks one, and either slash counts; an empty
    // folder gives a bare file name. For example, folder "Styles" with index 4 gives
    // "Styles/Dark.qss".
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path + styleFileNames().at(index) + QStringLiteral(".qss");
}

std::optional<Colours> declaredColours(const QString& sheet)
{
    // Only the first comment in the sheet is read as the colour header.
    const qsizetype open = sheet.indexOf(QStringLiteral("/*"));
    // When open is -1 this search still runs, but the check below returns before its result is
    // used.
    const qsizetype close = sheet.indexOf(QStringLiteral("*/"), open + 2);
    if (open < 0 || close < 0)
        return std::nullopt;
    const QString header = sheet.mid(open + 2, close - open - 2);
    // A header line must hold only "role: #rrggbb", optionally led by spaces or asterisks. For
    // example, " * border: #808080" sets the border role, while a three-digit colour or trailing
    // text does not match.
    static const QRegularExpression line(QStringLiteral("^[\\s*]*([a-z-]+):\\s*(#[0-9a-fA-F]{6})\\s*$"),
                                         QRegularExpression::MultilineOption);
    Colours colours;
    std::array<bool, RoleCount> seen{};
    for (auto it = line.globalMatch(header); it.hasNext();) {
        const auto match = it.next();
        for (int i = 0; i < RoleCount; ++i) {
            // Unknown names are ignored, and a role given twice keeps the later colour.
            if (match.captured(1) == QLatin1String(RoleNames[i])) {
                colours.roles[size_t(i)] = QColor(match.captured(2));
                seen[size_t(i)] = true;
            }
        }
    }
    // Every role must appear at least once; otherwise the sheet counts as having no colour header.
    if (!std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }))
        return std::nullopt;
    return colours;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    return ColourContrast::ratio(a, b);
}

int desktopSchemeIndex(const QPalette& palette)
{
    // A window colour whose lightness is below 0.5 counts as a dark desktop. For example,
    // lightness 0.2 selects Dark and 0.8 selects Light.
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    // indexOf gives the name's position in styleFileNames, which is the index that applyStyleFile
    // expects: in the list as it stands, Dark is 4 and Light is 11.
    return int(styleFileNames().indexOf(dark ? QStringLiteral("Dark") : QStringLiteral("Light")));
}

} // namespace StyleCatalogue
