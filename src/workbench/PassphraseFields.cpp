/*
 * Builds a passphrase widget: one or two masked line edits in a form layout, with a hidden problem
 * label beneath them. When the dialog tries to close, acceptable() checks the typed text. On a
 * failure, refuse() shows the message and moves the focus back to the first field.
 * setFieldsEnabled() switches the fields on or off. The static addOkCancel() adds OK and Cancel
 * buttons wired to the dialog's accept and reject slots.
 */
#include "PassphraseFields.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* passphraseField(QWidget* parent, const QString& objectName, const QString& accessibleName)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setEchoMode(QLineEdit::Password);
    return field;
}
} // namespace

PassphraseFields::PassphraseFields(Kind kind, const QString& objectName, QWidget* parent)
    : QWidget(parent),
      m_kind(kind),
      m_passphrase(passphraseField(this, objectName, tr("Passphrase"))),
      m_problem(new QLabel(this))
{
    auto* form = new QFormLayout(this);
    // With no margins, the fields sit flush with the dialog layout that holds this widget.
    form->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(tr("&Passphrase:"), this);
    caption->setBuddy(m_passphrase);
    form->addRow(caption, m_passphrase);
    // Only a new passphrase gets the confirm field. For Existing, m_confirm stays null, and
    // acceptable() and setFieldsEnabled() both test for that.
    if (kind == Kind::New) {
        m_confirm = passphraseField(this, QStringLiteral("Confirm") + objectName, tr("Confirm passphrase"));
        auto* confirmCaption = new QLabel(tr("&Confirm passphrase:"), this);
        confirmCaption->setBuddy(m_confirm);
        form->addRow(confirmCaption, m_confirm);
    }
    m_problem->setObjectName(objectName + QStringLiteral("Problem"));
    m_problem->setAccessibleName(tr("Passphrase problem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    form->addRow(m_problem);
}

QString PassphraseFields::passphrase() const
{
    return m_passphrase->text();
}

void PassphraseFields::setFieldsEnabled(bool enabled)
{
    m_passphrase->setEnabled(enabled);
    if (m_confirm)
        m_confirm->setEnabled(enabled);
    // Disabling also hides a problem already shown; enabling again does not bring it back.
    if (!enabled)
        m_problem->hide();
}

bool PassphraseFields::acceptable(bool emptyAllowed)
{
    // Emptiness is checked first. With both fields empty and emptyAllowed false, the user is asked
    // for a passphrase rather than told the two differ.
    if (m_passphrase->text().isEmpty() && !emptyAllowed) {
        refuse(m_kind == Kind::New ? tr("Enter a passphrase.") : tr("Enter the passphrase."));
        return false;
    }
    // When emptyAllowed is true, two empty fields pass, because their texts agree.
    if (m_confirm && m_confirm->text() != m_passphrase->text()) {
        refuse(tr("The two passphrases differ."));
        return false;
    }
    // Clears a problem left by an earlier refused attempt.
    m_problem->hide();
    return true;
}

void PassphraseFields::refuse(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->show();
    m_passphrase->setFocus();
}

void PassphraseFields::addOkCancel(QDialog* dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}
