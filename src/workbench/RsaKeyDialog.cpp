/*
 * A modal dialog for the RSA panel's key files. For export it offers two radio choices, public
 * checked and private enabled only when privateAvailable, plus a new-passphrase pair. For import
 * it shows a notice and one existing-passphrase field. The passphrase fields are enabled only
 * while a private key is involved, and accept() checks them before the dialog closes. ask() runs
 * the dialog through the dialog service and returns answer(); chooseFile() asks the same service
 * for a key file name.
 */
#include "RsaKeyDialog.h"

#include "PassphraseFields.h"

#include "core/DialogService.h"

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

RsaKeyDialog::RsaKeyDialog(Purpose purpose, bool privateAvailable, QWidget* parent)
    : QDialog(parent),
      m_purpose(purpose)
{
    setObjectName(QStringLiteral("RsaKeyDialog"));
    auto* layout = new QVBoxLayout(this);
    if (purpose == Purpose::Export) {
        setWindowTitle(tr("Export key"));
        m_public = choice(this, "RDPUBLICKEY", tr("Public key (SubjectPublicKeyInfo PEM)"));
        m_private = choice(this, "RDPRIVATEKEY", tr("Private key (PKCS #8 PEM)"));
        // Public starts checked, so the export answer names a private key only after the user
        // picks it.
        m_public->setChecked(true);
        m_private->setEnabled(privateAvailable);
        layout->addWidget(m_public);
        layout->addWidget(m_private);
        // Only the private button is connected. Checking public unchecks private, which emits
        // toggled(false) and disables the passphrase fields again.
        connect(m_private, &QRadioButton::toggled, this, &RsaKeyDialog::updateState);
        layout->addWidget(new QLabel(tr("A passphrase encrypts the private key; leave it empty to write the key "
                                        "unencrypted."),
                                     this));
    } else {
        setWindowTitle(tr("Import key"));
        layout->addWidget(new QLabel(tr("This private key is encrypted."), this));
    }
    m_passphrase = new PassphraseFields(purpose == Purpose::Export ? PassphraseFields::Kind::New
                                                                   : PassphraseFields::Kind::Existing,
                                        QStringLiteral("KeyPassphrase"), this);
    layout->addWidget(m_passphrase);
    PassphraseFields::addOkCancel(this, layout);
    // Sets the starting state: for export with public checked the fields are disabled, and for
    // import they are enabled.
    updateState();
}

void RsaKeyDialog::updateState()
{
    // On import m_private is null. The || stops before it, so the pointer is read only on export.
    m_passphrase->setFieldsEnabled(m_purpose == Purpose::Import || m_private->isChecked());
}

void RsaKeyDialog::accept()
{
    // Only a private key has a passphrase; an exported one may go unencrypted.
    if (answer().privateKey && !m_passphrase->acceptable(m_purpose == Purpose::Export))
        return;
    QDialog::accept();
}

RsaKeyDialog::Answer RsaKeyDialog::answer() const
{
    Answer a;
    // Import always concerns an encrypted private key. On export the null test is not reached,
    // because m_private exists there.
    a.privateKey = m_purpose == Purpose::Import || (m_private && m_private->isChecked());
    if (a.privateKey)
        a.passphrase = m_passphrase->passphrase();
    return a;
}

std::optional<RsaKeyDialog::Answer> RsaKeyDialog::ask(Purpose purpose, bool privateAvailable, QWidget* parent)
{
    RsaKeyDialog dialog(purpose, privateAvailable, parent);
    // A cancelled dialog gives nullopt. answer() is read after the dialog closes, while it is
    // still alive on this stack frame.
    if (!Dialogs::service().exec(dialog))
        return std::nullopt;
    return dialog.answer();
}

QString RsaKeyDialog::chooseFile(FileMode mode, QWidget* parent)
{
    FileDialogRequest request;
    // The last filter entry lets the user pick a file with any extension.
    request.filter = tr("Key files (*.pem *.der *.key *.pub *.crt *.cer);;All files (*)");
    if (mode == FileMode::Open) {
        request.caption = tr("Import key");
        return Dialogs::service().openFile(parent, request);
    }
    request.caption = tr("Export key");
    return Dialogs::service().saveFile(parent, request);
}
