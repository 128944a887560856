#include "SpeckPanel.h"

#include "EngineSetup.h"
#include "KeyGenerator.h"
#include "PanelControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const SymmetricPanelNames Names{
    "SPKCMBMode", "SPKCMBFormt", "SPKCMBKeyLen", "SPKEditKey", "SPKGenKeyBtn",
    "SPKMemo1", "SPKMemo2", "SPKEncBtn", "SPKDecBtn",
    "SPKEdit1", "SPKEdit2", "SPKEncFBtn", "SPKDenFBtn",
};
} // namespace

using namespace PanelControls;

SpeckPanel::SpeckPanel(WorkbenchContext& context, QWidget* parent)
    : SymmetricPanel(Algorithm::SPECK, Names, context, parent)
{
    onClick(m_encrypt, m_context.status, [this] { SPKEncBtnClick(); });
    onClick(m_decrypt, m_context.status, [this] { SPKDecBtnClick(); });
    onClick(m_generate, m_context.status, [this] { SPKGenKeyBtnClick(); });
    // The memos share the AES panel's enter handler, which clears the AES
    // panel's flags; the key field clears this panel's own.
    for (QWidget* memoControl : {m_plain, m_encrypted})
        onEnter(memoControl, [this] { clearAesFileFlags(); });
    onEnter(m_key, [this] {
        m_context.state.SPKEDIT1_FLG = false;
        m_context.state.SPKEDIT2_FLG = false;
    });
}

SpeckPanelSettings SpeckPanel::settings() const
{
    return {m_mode->currentIndex(), m_format->currentIndex(), m_keyLength->currentIndex(), m_key->text()};
}

void SpeckPanel::SetSPECKEngine()
{
    EngineSetup::SetSPECKEngine(settings(), m_context.engines.SPECKEncryption1);
}

void SpeckPanel::SPKEncBtnClick()
{
    SetSPECKEngine();
    const std::u16string cipher =
        m_context.engines.SPECKEncryption1.Encrypt(memoText(m_plain).toStdU16String());
    setMemoText(m_encrypted, QString::fromStdU16String(cipher));
}

void SpeckPanel::SPKDecBtnClick()
{
    SetSPECKEngine();
    const std::u16string plain =
        m_context.engines.SPECKEncryption1.Decrypt(memoText(m_encrypted).toStdU16String());
    setMemoText(m_plain, QString::fromStdU16String(plain));
    redrawAfterDecryption(m_plain);
}

void SpeckPanel::SPKGenKeyBtnClick()
{
    m_key->setText(KeyGenerator::generateKey(KeyGenerator::speckKeyCharacters(m_keyLength->currentIndex())));
}
