#include "RsaPanel.h"

#include "EngineSetup.h"
#include "PanelControls.h"
#include "SelectorEntries.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace PanelControls;

RsaPanel::RsaPanel(WorkbenchContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    // Created in reading order, which is the keyboard order.
    m_keyLength = selector(this, "RSACMBKEYLEN", SelectorEntries::keyLengths(Algorithm::RSA), tr("Key length"));
    m_format = selector(this, "RSACMBFormt", SelectorEntries::formats(Algorithm::RSA), tr("Format"));
    m_type = selector(this, "RSACMBType", SelectorEntries::modes(Algorithm::RSA), tr("Type"));
    m_modulus = field(this, "RSAEditKey1", tr("Public Key (mod)"));
    m_privateExponent = field(this, "RSAEditKey2", tr("Private Key"));
    m_publicExponent = field(this, "RSAEditKey3", tr("Public Key (exp)"));
    m_generateKeys = button(this, "RSAGenKeyBtn", tr("Generate Keys"), tr("Generate Keys"));
    m_plain = memo(this, "RSAMemo1", tr("Plain text"));
    m_encrypt = button(this, "RSAEncBtn", tr("Encrypt"), tr("Encrypt"));
    m_encrypted = memo(this, "RSAMemo2", tr("Encrypted text"));
    m_decrypt = button(this, "RSADecBtn", tr("Decrypt"), tr("Decrypt"));
    m_toSign = memo(this, "RSAMemo3", tr("Text to sign"));
    m_sign = button(this, "RSASgnBtn", tr("Sign"), tr("Sign"));
    m_signature = memo(this, "RSAMemo4", tr("Signature"));
    m_verify = button(this, "RSAVerfBtn", tr("Verify"), tr("Verify"));
    m_saveFile = field(this, "RSAEdit4", tr("Key or text file to save"));
    m_saveFile->setToolTip(tr("Double Click to Find File Location to Save."));
    m_save = button(this, "RSASavFleBtn", tr("Save"), tr("Save to file"));
    for (QPushButton* action : {m_generateKeys, m_encrypt, m_decrypt, m_sign, m_verify, m_save})
        markNotYetAvailable(action);
    buildLayout();
}

RsaPanelSettings RsaPanel::settings() const
{
    return {m_keyLength->currentIndex(), m_format->currentIndex()};
}

void RsaPanel::SetRSAEngine()
{
    EngineSetup::SetRSAEngine(settings(), m_context.engines.RSAEncSign1, m_context.engines.Convert1);
}

void RsaPanel::buildLayout()
{
    auto* settingsRow = new QGridLayout;
    settingsRow->setVerticalSpacing(1);
    settingsRow->addWidget(caption(this, tr("Key Length"), m_keyLength), 0, 0);
    settingsRow->addWidget(m_keyLength, 1, 0);
    settingsRow->addWidget(caption(this, tr("Format"), m_format), 0, 1);
    settingsRow->addWidget(m_format, 1, 1);
    settingsRow->addWidget(caption(this, tr("Type"), m_type), 0, 2);
    settingsRow->addWidget(m_type, 1, 2);

    auto* keys = new QFormLayout;
    keys->addRow(caption(this, tr("Public Key (mod):"), m_modulus), m_modulus);
    keys->addRow(caption(this, tr("Private Key:"), m_privateExponent), m_privateExponent);
    keys->addRow(caption(this, tr("Public Key (exp):"), m_publicExponent), m_publicExponent);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    int row = 0;
    grid->addLayout(settingsRow, row++, 0, 1, 4, Qt::AlignHCenter);
    grid->addLayout(keys, row++, 0, 1, 4);
    grid->addWidget(m_generateKeys, row++, 0, 1, 4, Qt::AlignRight);
    for (auto [left, leftButton, right, rightButton] :
         {std::tuple{m_plain, m_encrypt, m_encrypted, m_decrypt}, std::tuple{m_toSign, m_sign, m_signature, m_verify}}) {
        grid->addWidget(left, row, 0);
        grid->addWidget(leftButton, row, 1, Qt::AlignVCenter);
        grid->addWidget(right, row, 2);
        grid->addWidget(rightButton, row, 3, Qt::AlignVCenter);
        grid->setRowStretch(row++, 1);
    }
    grid->addWidget(m_saveFile, row, 0, 1, 3);
    grid->addWidget(m_save, row, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}
