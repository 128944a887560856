/*
 * Wraps Qt's file, folder, colour, text and message dialogs behind one service, returning empty
 * values or nullopt when the user cancels. choose builds a message box from a ChoiceRequest and
 * reports the clicked button's index in the request's order. Callers reach the service through
 * Dialogs::service, which hands out an installed replacement when one is set and a built-in
 * instance otherwise, so the dialogs can be swapped without changing callers.
 */
#include "DialogService.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// A function-local static, so the pointer starts out null before any install call, whatever the
// order of static initialisation.
DialogService*& installed()
{
    static DialogService* service = nullptr;
    return service;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("DialogService", text);
}

QMessageBox::ButtonRole roleOf(ChoiceRequest::Role role)
{
    switch (role) {
    case ChoiceRequest::Role::Accept: return QMessageBox::AcceptRole;
    case ChoiceRequest::Role::Destructive: return QMessageBox::DestructiveRole;
    case ChoiceRequest::Role::Reject: return QMessageBox::RejectRole;
    }
    // Reached only for a value outside the enum's three roles.
    return QMessageBox::RejectRole;
}

} // namespace

QString DialogService::openFile(QWidget* parent, const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileName(parent, request.caption, request.folder, request.filter);
}

QStringList DialogService::openFiles(QWidget* parent, const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileNames(parent, request.caption, request.folder, request.filter);
}

QString DialogService::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.caption, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    // A cancelled dialog, or an accepted one with no file, yields an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString DialogService::folder(QWidget* parent, const FileDialogRequest& request)
{
    return QFileDialog::getExistingDirectory(parent, request.caption, request.folder);
}

std::optional<QColor> DialogService::colour(QWidget* parent, const QString& caption, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, parent, caption, QColorDialog::ShowAlphaChannel);
    // An invalid colour is what the colour dialog returns on cancel.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QString> DialogService::text(QWidget* parent, const QString& title, const QString& label)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
    // Cancel gives nullopt, while an accepted empty field gives an empty string, so callers can
    // tell them apart.
    if (!ok)
        return std::nullopt;
    return answer;
}

int DialogService::choose(QWidget* parent, const ChoiceRequest& request)
{
    const QMessageBox::Icon icon =
        request.kind == ChoiceRequest::Kind::Warning ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox box(icon, request.title, request.text, QMessageBox::NoButton, parent);
    if (!request.objectName.isEmpty())
        box.setObjectName(request.objectName);
    if (!request.accessibleName.isEmpty())
        box.setAccessibleName(request.accessibleName);
    if (!request.details.isEmpty())
        box.setInformativeText(request.details);
    if (request.plainText)
        box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> buttons;
    // Yes/No requests use the standard buttons, with the platform's own labels, instead of the
    // captions in buttons.
    if (request.yesNo) {
        buttons << box.addButton(QMessageBox::Yes) << box.addButton(QMessageBox::No);
    } else {
        for (const ChoiceRequest::Button& button : request.buttons) {
            buttons << (button.platformCancel ? box.addButton(QMessageBox::Cancel)
                                              : box.addButton(button.caption, roleOf(button.role)));
        }
    }
    for (int i = 0; i < buttons.size(); ++i) {
        // Object names come from request.buttons by position, so a yes/no request's standard
        // buttons get YesBtn and NoBtn.
        if (i < request.buttons.size())
            buttons.at(i)->setObjectName(request.buttons.at(i).objectName);
        // The accessible name follows the shown text, including the platform's own Cancel caption.
        buttons.at(i)->setAccessibleName(buttons.at(i)->text());
    }
    // -1 leaves the default to the platform, as a plain message box does.
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(buttons.at(request.defaultButton));
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeButton));
    bool timedOut = false;
    if (request.timeoutMs > 0) {
        // The timer is parented to the box, so it goes away with the box if the user answers
        // first.
        QTimer::singleShot(request.timeoutMs, &box, [&box, &timedOut] {
            timedOut = true;
            box.done(QMessageBox::No);
        });
    }
    box.exec();
    if (timedOut)
        return ChoiceRequest::TimedOut;
    // The index is in the order the buttons were added, which matches request.buttons.
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    // When no listed button was clicked, the escape index is returned, or -1 if none was set.
    return chosen >= 0 ? chosen : request.escapeButton;
}

void DialogService::tell(QWidget* parent, Severity severity, const QString& title, const QString& text)
{
    switch (severity) {
    case Severity::Information: QMessageBox::information(parent, title, text); break;
    case Severity::Warning: QMessageBox::warning(parent, title, text, QMessageBox::Ok); break;
    case Severity::Critical: QMessageBox::critical(parent, title, text); break;
    }
}

bool DialogService::exec(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

void DialogService::openUrl(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}

ChoiceRequest ChoiceRequest::yesOrNo(Kind kind, const QString& title, const QString& text)
{
    ChoiceRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = {{QStringLiteral("YesBtn"), tr("&Yes"), Role::Accept},
                       {QStringLiteral("NoBtn"), tr("&No"), Role::Reject}};
    // Index 1 (No) is both default and escape, so Enter or Escape alone never answers yes.
    request.defaultButton = 1;
    request.escapeButton = 1;
    request.yesNo = true;
    return request;
}

bool DialogService::askYesNo(QWidget* parent, const QString& title, const QString& text, ChoiceRequest::Kind kind,
                             YesNoDefault preferred)
{
    ChoiceRequest request = ChoiceRequest::yesOrNo(kind, title, text);
    if (preferred == YesNoDefault::Platform)
        request.defaultButton = -1;
    // Yes is index 0; No, a time-out or a dismissal gives anything else.
    return choose(parent, request) == 0;
}

namespace Dialogs {

DialogService& service()
{
    static DialogService standard;
    DialogService* current = installed();
    // With nothing installed, or after install(nullptr), the built-in service answers.
    return current ? *current : standard;
}

void install(DialogService* service)
{
    installed() = service;
}

} // namespace Dialogs
