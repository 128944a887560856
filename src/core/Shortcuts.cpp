/*
 * Keeps one fixed table of shortcuts and answers every lookup from it. keys searches it linearly,
 * tab maps a tab index onto the Tab entries, and withKeys and showOn build tool-tip text from what
 * keys returns.
 */
#include "Shortcuts.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// There is one entry per Shortcut value. The Tab entries must stay consecutive in the enum,
// because tab() counts from Tab1.
constexpr std::array<Shortcuts::Entry, 11> Table{{
    {Shortcut::SelectFiles, Qt::CTRL | Qt::Key_O, "ShortcutSelectFiles"},
    {Shortcut::EncryptText, Qt::CTRL | Qt::Key_E, "ShortcutEncryptText"},
    {Shortcut::DecryptText, Qt::CTRL | Qt::Key_D, "ShortcutDecryptText"},
    {Shortcut::EncryptFile, Qt::CTRL | Qt::SHIFT | Qt::Key_E, "ShortcutEncryptFile"},
    {Shortcut::DecryptFile, Qt::CTRL | Qt::SHIFT | Qt::Key_D, "ShortcutDecryptFile"},
    {Shortcut::Help, QKeyCombination(Qt::Key_F1), "ShortcutHelp"},
    {Shortcut::Tab1, Qt::CTRL | Qt::Key_1, "ShortcutTab1"},
    {Shortcut::Tab2, Qt::CTRL | Qt::Key_2, "ShortcutTab2"},
    {Shortcut::Tab3, Qt::CTRL | Qt::Key_3, "ShortcutTab3"},
    {Shortcut::Tab4, Qt::CTRL | Qt::Key_4, "ShortcutTab4"},
    {Shortcut::Tab5, Qt::CTRL | Qt::Key_5, "ShortcutTab5"},
}};

} // namespace

namespace Shortcuts {

std::span<const Entry> table()
{
    return Table;
}

QKeySequence keys(Shortcut which)
{
    const auto found =
        std::find_if(Table.begin(), Table.end(), [which](const Entry& entry) { return entry.which == which; });
    // A Shortcut missing from the table gives an empty key sequence rather than failing.
    return found == Table.end() ? QKeySequence() : QKeySequence(found->keys);
}

Shortcut tab(int index)
{
    // Indexes outside 0 to 4 are clamped: -1 gives Tab1, and 7 gives Tab1 plus 4, which is Tab5.
    return static_cast<Shortcut>(static_cast<int>(Shortcut::Tab1) + std::clamp(index, 0, 4));
}

QString withKeys(const QString& text, Shortcut which)
{
    // The pattern is translated in the Shortcuts context, and NativeText spells the keys the way
    // this platform displays them.
    return QCoreApplication::translate("Shortcuts", "%1 (%2)")
        .arg(text, keys(which).toString(QKeySequence::NativeText));
}

void showOn(QWidget* control, const QString& text, Shortcut which)
{
    // A null control is ignored.
    if (control)
        control->setToolTip(withKeys(text, which));
}

} // namespace Shortcuts
