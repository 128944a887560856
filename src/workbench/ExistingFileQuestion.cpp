/*
 * Builds a three-button choice about a destination that already exists and maps the button the
 * dialog service returns back to an Answer. The Button values must follow the order of
 * request.buttons, because the returned value is compared against positions in that list.
 */
#include "ExistingFileQuestion.h"

#include "core/DialogService.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ExistingFileQuestion {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ExistingFileQuestion", text);
}

// The buttons in the order the box shows them.
enum Button { KeepBothButton, ReplaceButton, CancelButton };

} // namespace

Answer ask(QWidget* parent, const QString& existing, const QString& keptAs, bool forTheBatch)
{
    ChoiceRequest request;
    request.objectName = QStringLiteral("ExistingFileQuestion");
    request.title = tr("File already exists");
    request.text =
        tr("%1 already exists. Replace it with the decrypted file, or keep both and write the decrypted file "
           "as %2?")
            .arg(existing, QFileInfo(keptAs).fileName());
    if (forTheBatch)
        request.details = tr("The answer holds for every other file of this batch that already exists.");
    request.buttons = {{QStringLiteral("KeepBothBtn"), tr("Keep both"), ChoiceRequest::Role::Accept},
                       {QStringLiteral("ReplaceBtn"), tr("Replace"), ChoiceRequest::Role::Destructive},
                       {QStringLiteral("CancelBtn"), tr("Cancel"), ChoiceRequest::Role::Reject}};
    // The safe answer is the one Enter gives.
    request.defaultButton = KeepBothButton;
    request.escapeButton = CancelButton;
    // Any result other than Replace or Keep both, including the escape button's, becomes Cancel.
    switch (Dialogs::service().choose(parent, request)) {
    case ReplaceButton: return Answer::Replace;
    case KeepBothButton: return Answer::KeepBoth;
    default: return Answer::Cancel;
    }
}

} // namespace ExistingFileQuestion
