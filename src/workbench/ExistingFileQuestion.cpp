#include "ExistingFileQuestion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ExistingFileQuestion {

namespace {

Hook& hook()
{
    static Hook h;
    return h;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ExistingFileQuestion", text);
}

QPushButton* choice(QMessageBox& box, const char* objectName, const QString& caption, QMessageBox::ButtonRole role)
{
    QPushButton* button = box.addButton(caption, role);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    return button;
}

} // namespace

void setHookForTesting(Hook h)
{
    hook() = std::move(h);
}

Answer ask(QWidget* parent, const QString& existing, const QString& keptAs)
{
    const QString question =
        tr("%1 already exists. Replace it with the decrypted file, or keep both and write the decrypted file "
           "as %2?")
            .arg(existing, QFileInfo(keptAs).fileName());
    if (hook())
        return hook()(question);

    QMessageBox box(QMessageBox::Question, tr("File already exists"), question, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ExistingFileQuestion"));
    QPushButton* keepBoth = choice(box, "KeepBothBtn", tr("Keep both"), QMessageBox::AcceptRole);
    QPushButton* replace = choice(box, "ReplaceBtn", tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = choice(box, "CancelBtn", tr("Cancel"), QMessageBox::RejectRole);
    // The safe answer is the one Enter gives.
    box.setDefaultButton(keepBoth);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == replace)
        return Answer::Replace;
    if (box.clickedButton() == keepBoth)
        return Answer::KeepBoth;
    return Answer::Cancel;
}

} // namespace ExistingFileQuestion
