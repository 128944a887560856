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
#include <QUrl>

namespace {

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
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QString> DialogService::text(QWidget* parent, const QString& title, const QString& label)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

int DialogService::choose(QWidget* parent, const ChoiceRequest& request)
{
    const QMessageBox::Icon icon =
        request.kind == ChoiceRequest::Kind::Warning ? QMessageBox::Warning : QMessageBox::Question;
    if (request.yesNo) {
        // -1 leaves the default to the platform, as a plain message box does.
        const QMessageBox::StandardButton preferred = request.defaultButton == 0   ? QMessageBox::Yes
                                                      : request.defaultButton == 1 ? QMessageBox::No
                                                                                   : QMessageBox::NoButton;
        const auto buttons = QMessageBox::Yes | QMessageBox::No;
        const auto answer = icon == QMessageBox::Warning
                                ? QMessageBox::warning(parent, request.title, request.text, buttons, preferred)
                                : QMessageBox::question(parent, request.title, request.text, buttons, preferred);
        return answer == QMessageBox::Yes ? 0 : 1;
    }
    QMessageBox box(icon, request.title, request.text, QMessageBox::NoButton, parent);
    if (!request.objectName.isEmpty())
        box.setObjectName(request.objectName);
    if (!request.accessibleName.isEmpty())
        box.setAccessibleName(request.accessibleName);
    if (!request.details.isEmpty())
        box.setInformativeText(request.details);
    QList<QPushButton*> buttons;
    for (const ChoiceRequest::Button& button : request.buttons) {
        QPushButton* added = button.platformCancel ? box.addButton(QMessageBox::Cancel)
                                                   : box.addButton(button.caption, roleOf(button.role));
        added->setObjectName(button.objectName);
        added->setAccessibleName(added->text());
        buttons << added;
    }
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(buttons.at(request.defaultButton));
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeButton));
    box.exec();
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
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

bool DialogService::askYesNo(QWidget* parent, const QString& title, const QString& text, ChoiceRequest::Kind kind,
                             YesNoDefault preferred)
{
    ChoiceRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = {{QStringLiteral("YesBtn"), tr("&Yes"), ChoiceRequest::Role::Accept},
                       {QStringLiteral("NoBtn"), tr("&No"), ChoiceRequest::Role::Reject}};
    request.defaultButton = preferred == YesNoDefault::No ? 1 : -1;
    request.escapeButton = 1;
    request.yesNo = true;
    return choose(parent, request) == 0;
}

namespace Dialogs {

DialogService& service()
{
    static DialogService standard;
    DialogService* current = installed();
    return current ? *current : standard;
}

void install(DialogService* service)
{
    installed() = service;
}

} // namespace Dialogs
