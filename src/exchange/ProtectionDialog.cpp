#include "ProtectionDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
ProtectionDialog::Hook& hook()
{
    static ProtectionDialog::Hook h;
    return h;
}

QRadioButton* choice(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    return button;
}
} // namespace

ProtectionDialog::ProtectionDialog(Purpose purpose, QWidget* parent)
    : QDialog(parent)
    , m_purpose(purpose)
    , m_passphrase(new QLineEdit(this))
{
    setObjectName(QStringLiteral("ProtectionDialog"));
    auto* layout = new QVBoxLayout(this);
    if (purpose == Purpose::Make) {
        setWindowTitle(tr("Zip"));
        m_open = choice(this, "RDOPEN", tr("Readable by anyone who has the package"));
        m_passphraseChoice = choice(this, "RDPASSPHRASE", tr("Protect with a passphrase"));
        m_recipient = choice(this, "RDRECIPIENT", tr("Protect for a recipient's RSA public key (from the RSA panel)"));
        m_open->setChecked(true);
        layout->addWidget(m_open);
        layout->addWidget(m_passphraseChoice);
        layout->addWidget(m_recipient);
        for (QRadioButton* b : {m_open, m_passphraseChoice, m_recipient})
            connect(b, &QRadioButton::toggled, this, &ProtectionDialog::updateState);
    } else {
        setWindowTitle(tr("UnZip"));
        layout->addWidget(new QLabel(tr("This package is protected with a passphrase."), this));
    }
    auto* form = new QFormLayout;
    m_passphrase->setObjectName(QStringLiteral("Passphrase"));
    m_passphrase->setAccessibleName(tr("Passphrase"));
    m_passphrase->setEchoMode(QLineEdit::Password);
    auto* passphraseCaption = new QLabel(tr("&Passphrase:"), this);
    passphraseCaption->setBuddy(m_passphrase);
    form->addRow(passphraseCaption, m_passphrase);
    if (purpose == Purpose::Make) {
        m_confirm = new QLineEdit(this);
        m_confirm->setObjectName(QStringLiteral("ConfirmPassphrase"));
        m_confirm->setAccessibleName(tr("Confirm passphrase"));
        m_confirm->setEchoMode(QLineEdit::Password);
        auto* confirmCaption = new QLabel(tr("&Confirm passphrase:"), this);
        confirmCaption->setBuddy(m_confirm);
        form->addRow(confirmCaption, m_confirm);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ProtectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProtectionDialog::reject);
    layout->addWidget(buttons);
    updateState();
}

void ProtectionDialog::updateState()
{
    const bool needsPassphrase = m_purpose == Purpose::Open || m_passphraseChoice->isChecked();
    m_passphrase->setEnabled(needsPassphrase);
    if (m_confirm)
        m_confirm->setEnabled(needsPassphrase);
}

void ProtectionDialog::accept()
{
    const Answer a = answer();
    if (a.kind == PackageKey::Protection::Kind::Passphrase) {
        if (a.passphrase.isEmpty() || (m_confirm && m_confirm->text() != a.passphrase)) {
            m_passphrase->setFocus();
            m_passphrase->setToolTip(a.passphrase.isEmpty() ? tr("Enter a passphrase.")
                                                            : tr("The two passphrases differ."));
            return;
        }
    }
    QDialog::accept();
}

ProtectionDialog::Answer ProtectionDialog::answer() const
{
    Answer a;
    if (m_purpose == Purpose::Open || m_passphraseChoice->isChecked())
        a.kind = PackageKey::Protection::Kind::Passphrase;
    else if (m_recipient->isChecked())
        a.kind = PackageKey::Protection::Kind::Recipient;
    if (a.kind == PackageKey::Protection::Kind::Passphrase)
        a.passphrase = m_passphrase->text();
    return a;
}

std::optional<ProtectionDialog::Answer> ProtectionDialog::ask(Purpose purpose, QWidget* parent)
{
    if (hook())
        return hook()(purpose);
    ProtectionDialog dialog(purpose, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

void ProtectionDialog::setHookForTesting(Hook h)
{
    hook() = std::move(h);
}
