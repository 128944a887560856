#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class PanelStatus;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Builders for the panels' controls: each control gets its fixed object name
// and an accessible name, so that screen readers and GUI automation find it.
namespace PanelControls {

QComboBox* selector(QWidget* parent, const char* objectName, const QStringList& entries, const QString& accessibleName);
// Tab moves on to the next control instead of being typed into the memo.
QPlainTextEdit* memo(QWidget* parent, const char* objectName, const QString& accessibleName);
QLineEdit* field(QWidget* parent, const char* objectName, const QString& accessibleName);
QPushButton* button(QWidget* parent, const char* objectName, const QString& caption, const QString& accessibleName);
// A caption that names its control for screen readers and moves the focus
// to it on its mnemonic.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy);

// A memo's text as the actions take it: exactly the characters typed, with
// the memo's own line breaks as CR LF, the line break of the texts the
// application exchanges; and the reverse for showing one.
QString memoText(const QPlainTextEdit* memo);
void setMemoText(QPlainTextEdit* memo, const QString& text);

// A file field's text that the application put there (a reopened history
// entry, the names a finished file run shows): the field holds a name the
// user did not give for the next action. Typing or choosing a file names it
// again (forgetRecalledFileText).
void setRecalledFileText(QLineEdit* field, const QString& text);
bool isRecalledFileText(const QLineEdit* field);
void forgetRecalledFileText(QLineEdit* field);

// Handlers run inside the general error report.
void onClick(QAbstractButton* button, std::function<void()> handler);
// A panel operation: also keeps the panel's status line up to date.
void onClick(QAbstractButton* button, PanelStatus& status, std::function<void()> handler);
// Runs when the control receives the keyboard focus.
void onEnter(QWidget* control, std::function<void()> handler);

// Buttons whose actions arrive with later work stay visible but disabled.
void markNotYetAvailable(QAbstractButton* button);

} // namespace PanelControls
