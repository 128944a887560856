/*
 * Builds one dialog for two uses: making a package offers open, passphrase or recipient protection
 * as radio buttons above new-passphrase fields, while opening shows only a notice and
 * existing-passphrase fields. updateState enables the fields only when a passphrase applies,
 * answer turns the checked choice into a protection kind, and accept keeps the dialog open while a
 * needed passphrase fails its check.
 */
#include "ProtectionDialog.h"

#include "core/DialogService.h"
#include "workbench/PassphraseFields.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QRadioButton* choice(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    return button;
}
} // namespace

ProtectionDialog::ProtectionDialog(Purpose purpose, QWidget* parent)
    : QDialog(parent),
      m_purpose(purpose)
{
    setObjectName(QStringLiteral("ProtectionDialog"));
    auto* layout = new QVBoxLayout(this);
    if (purpose == Purpose::Make) {
        setWindowTitle(tr("Zip"));
        m_open = choice(this, "RDOPEN", tr("Readable by anyone who has the package"));
        m_passphraseChoice = choice(this, "RDPASSPHRASE", tr("Protect with a passphrase"));
        m_recipient = choice(this, "RDRECIPIENT", tr("Protect for a recipient's RSA public key (from the RSA panel)"));
        // Open is checked first, so answer gives Kind::Open unless the user picks another choice.
        m_open->setChecked(true);
        layout->addWidget(m_open);
        layout->addWidget(m_passphraseChoice);
        layout->addWidget(m_recipient);
        // toggled fires for the button turning off and the one turning on, so updateState runs on
        // every change of choice.
        for (QRadioButton* b : {m_open, m_passphraseChoice, m_recipient})
            connect(b, &QRadioButton::toggled, this, &ProtectionDialog::updateState);
    } else {
        setWindowTitle(tr("UnZip"));
        layout->addWidget(new QLabel(tr("This package is protected with a passphrase."), this));
    }
    m_passphrase =
        new PassphraseFields(purpose == Purpose::Make ? PassphraseFields::Kind::New : PassphraseFields::Kind::Existing,
                             QStringLiteral("Passphrase"), this);
    layout->addWidget(m_passphrase);
    PassphraseFields::addOkCancel(this, layout);
    updateState();
}

void ProtectionDialog::updateState()
{
    // In Open mode the radio buttons stay null, so the purpose must be tested first; the
    // short-circuit keeps m_passphraseChoice from being dereferenced.
    m_passphrase->setFieldsEnabled(m_purpose == Purpose::Open || m_passphraseChoice->isChecked());
}

void ProtectionDialog::accept()
{
    if (answer().kind == PackageKey::Protection::Kind::Passphrase && !m_passphrase->acceptable(false))
        return;
    QDialog::accept();
}

ProtectionDialog::Answer ProtectionDialog::answer() const
{
    Answer a;
    // Same short-circuit as updateState; when neither passphrase nor recipient is checked, kind
    // keeps Answer's default Open, and a passphrase is read only for the Passphrase kind.
    if (m_purpose == Purpose::Open || m_passphraseChoice->isChecked())
        a.kind = PackageKey::Protection::Kind::Passphrase;
    else if (m_recipient->isChecked())
        a.kind = PackageKey::Protection::Kind::Recipient;
    if (a.kind == PackageKey::Protection::Kind::Passphrase)
        a.passphrase = m_passphrase->passphrase();
    return a;
}

std::optional<ProtectionDialog::Answer> ProtectionDialog::ask(Purpose purpose, QWidget* parent)
{
    ProtectionDialog dialog(purpose, parent);
    // exec goes through the dialog service; a rejected dialog gives nullopt, otherwise the answer
    // is read before this stack dialog is destroyed.
    if (!Dialogs::service().exec(dialog))
        return std::nullopt;
    return dialog.answer();
}
