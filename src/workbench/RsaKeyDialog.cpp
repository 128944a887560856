#include "RsaKeyDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
RsaKeyDialog::Hook& hook()
{
    static RsaKeyDialog::Hook h;
    return h;
}

RsaKeyDialog::FileHook& fileHook()
{
    static RsaKeyDialog::FileHook h;
    return h;
}

QRadioButton* choice(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    return button;
}

QLineEdit* passphraseField(QWidget* parent, const char* objectName, const QString& accessibleName)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(objectName));
    field->setAccessibleName(accessibleName);
    field->setEchoMode(QLineEdit::Password);
    return field;
}
} // namespace

RsaKeyDialog::RsaKeyDialog(Purpose purpose, bool privateAvailable, QWidget* parent)
    : QDialog(parent)
    , m_purpose(purpose)
    , m_passphrase(nullptr)
{
    setObjectName(QStringLiteral("RsaKeyDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (purpose == Purpose::Export) {
        setWindowTitle(tr("Export key"));
        m_public = choice(this, "RDPUBLICKEY", tr("Public key (SubjectPublicKeyInfo PEM)"));
        m_private = choice(this, "RDPRIVATEKEY", tr("Private key (PKCS #8 PEM)"));
        m_public->setChecked(true);
        m_private->setEnabled(privateAvailable);
        layout->addWidget(m_public);
        layout->addWidget(m_private);
        connect(m_private, &QRadioButton::toggled, this, &RsaKeyDialog::updateState);
        layout->addWidget(new QLabel(tr("A passphrase encrypts the private key; leave it empty to write the key "
                                        "unencrypted."),
                                     this));
        m_passphrase = passphraseField(this, "KeyPassphrase", tr("Passphrase"));
        m_confirm = passphraseField(this, "ConfirmKeyPassphrase", tr("Confirm passphrase"));
    } else {
        setWindowTitle(tr("Import key"));
        layout->addWidget(new QLabel(tr("This private key is encrypted."), this));
        m_passphrase = passphraseField(this, "KeyPassphrase", tr("Passphrase"));
    }
    auto* passphraseCaption = new QLabel(tr("&Passphrase:"), this);
    passphraseCaption->setBuddy(m_passphrase);
    form->addRow(passphraseCaption, m_passphrase);
    if (m_confirm) {
        auto* confirmCaption = new QLabel(tr("&Confirm passphrase:"), this);
        confirmCaption->setBuddy(m_confirm);
        form->addRow(confirmCaption, m_confirm);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &RsaKeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RsaKeyDialog::reject);
    layout->addWidget(buttons);
    updateState();
}

void RsaKeyDialog::updateState()
{
    const bool needsPassphrase = m_purpose == Purpose::Import || m_private->isChecked();
    m_passphrase->setEnabled(needsPassphrase);
    if (m_confirm)
        m_confirm->setEnabled(needsPassphrase);
}

void RsaKeyDialog::accept()
{
    const Answer a = answer();
    const bool missing = m_purpose == Purpose::Import && a.passphrase.isEmpty();
    const bool differs = m_confirm && a.privateKey && m_confirm->text() != a.passphrase;
    if (missing || differs) {
        m_passphrase->setFocus();
        m_passphrase->setToolTip(missing ? tr("Enter the passphrase.") : tr("The two passphrases differ."));
        return;
    }
    QDialog::accept();
}

RsaKeyDialog::Answer RsaKeyDialog::answer() const
{
    Answer a;
    a.privateKey = m_purpose == Purpose::Import || (m_private && m_private->isChecked());
    if (a.privateKey)
        a.passphrase = m_passphrase->text();
    return a;
}

std::optional<RsaKeyDialog::Answer> RsaKeyDialog::ask(Purpose purpose, bool privateAvailable, QWidget* parent)
{
    if (hook())
        return hook()(purpose);
    RsaKeyDialog dialog(purpose, privateAvailable, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

void RsaKeyDialog::setHookForTesting(Hook h)
{
    hook() = std::move(h);
}

QString RsaKeyDialog::chooseFile(FileMode mode, QWidget* parent)
{
    if (fileHook())
        return fileHook()(mode);
    const QString filter = tr("Key files (*.pem *.der *.key *.pub *.crt *.cer);;All files (*)");
    if (mode == FileMode::Open)
        return QFileDialog::getOpenFileName(parent, tr("Import key"), QString(), filter);
    return QFileDialog::getSaveFileName(parent, tr("Export key"), QString(), filter);
}

void RsaKeyDialog::setFileHookForTesting(FileHook h)
{
    fileHook() = std::move(h);
}
