#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

class QWidget;

// The keyboard shortcuts of the main window's actions. This table is the one
// place they are spelled: the window's actions, the tool tips of the controls
// they stand for and the tests all read it.
enum class Shortcut {
    SelectFiles,
    EncryptText,
    DecryptText,
    EncryptFile,
    DecryptFile,
    Help,
    Tab1,
    Tab2,
    Tab3,
    Tab4,
    Tab5,
};

namespace Shortcuts {

struct Entry {
    Shortcut which;
    QKeyCombination keys;
    // The object name of the window's action.
    const char* actionName;
};

std::span<const Entry> table();
QKeySequence keys(Shortcut which);
// The shortcut of the index-th main tab, counted from 0.
Shortcut tab(int index);
// "Encrypt (Ctrl+E)": text with the shortcut as this platform writes it,
// in the user's language.
QString withKeys(const QString& text, Shortcut which);
// control's tool tip becomes text with the shortcut.
void showOn(QWidget* control, const QString& text, Shortcut which);

} // namespace Shortcuts
