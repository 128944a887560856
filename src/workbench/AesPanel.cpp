/*
 * Runs AES on the panel's texts and files with the shared AESEncryption1 engine, configured from
 * settings() before each action; file work gets its own copy of that engine.
 */
#include "AesPanel.h"

#include "EngineSetup.h"
#include "KeyGenerator.h"
#include "PanelControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Object names for the panel's controls in SymmetricPanelNames order.
const SymmetricPanelNames Names{
    "AECMBMode", "AECMBFormt", "AECMBKeyLen", "AEEdtKey", "AEGenKeyBtn", "AEMemo1",   "AEMemo2",
    "AEEncBtn",  "AEDecBtn",   "AEEdit1",     "AEEdit2",  "AEEncFBtn",   "AEDenFBtn",
};
} // namespace

using namespace PanelControls;

AesPanel::AesPanel(WorkbenchContext& context, QWidget* parent)
    : SymmetricPanel(Algorithm::AES, Names, context, parent)
{
    onClick(m_encrypt, m_context.status, [this] { AEEncBtnClick(); });
    onClick(m_decrypt, m_context.status, [this] { AEDecBtnClick(); });
    onClick(m_generate, m_context.status, [this] { AEGenKeyBtnClick(); });
    for (QWidget* control :
         {static_cast<QWidget*>(m_plain), static_cast<QWidget*>(m_encrypted), static_cast<QWidget*>(m_key)})
        onEnter(control, [this] { clearAesFileFlags(); });
}

AesPanelSettings AesPanel::settings() const
{
    return {m_mode->currentIndex(), m_format->currentIndex(), m_keyLength->currentIndex(), m_key->text()};
}

void AesPanel::SetAESEngine()
{
    EngineSetup::SetAESEngine(settings(), m_context.engines.packageKeyHeld, m_context.engines.AESEncryption1);
}

void AesPanel::AEEncBtnClick()
{
    // Nothing happens without a key that passes keyChecked; the engine is configured only after
    // that.
    if (!keyChecked())
        return;
    SetAESEngine();
    const std::u16string cipher = m_context.engines.AESEncryption1.Encrypt(memoText(m_plain).toStdU16String());
    setMemoText(m_encrypted, QString::fromStdU16String(cipher));
}

void AesPanel::AEDecBtnClick()
{
    if (!keyChecked())
        return;
    SetAESEngine();
    // The encrypted memo's text goes to Decrypt, and its result replaces the plain memo.
    const std::u16string plain = m_context.engines.AESEncryption1.Decrypt(memoText(m_encrypted).toStdU16String());
    setMemoText(m_plain, QString::fromStdU16String(plain));
}

void AesPanel::AEGenKeyBtnClick()
{
    // The length index selects how many key characters are generated; focus then moves to the
    // plain memo.
    m_key->setText(KeyGenerator::generateKey(KeyGenerator::aesKeyCharacters(m_keyLength->currentIndex())));
    m_plain->setFocus();
}

Task::Work AesPanel::fileWork(const FileNaming::Step& step, bool encrypt)
{
    SetAESEngine();
    // make_shared copies the configured engine for the file work; AES has no tag, so the fourth
    // argument is ignored.
    return engineWork(std::make_shared<cryvault::TAESEncryption>(m_context.engines.AESEncryption1), step,
                      [encrypt](cryvault::TAESEncryption& engine, const auto& input, const auto& output, const auto&) {
                          if (!encrypt)
                              return engine.DecryptFileW(input, output);
                          engine.EncryptFileW(input, output);
                          // EncryptFileW's result is not used: encryption always reports 0, while
                          // decryption returns DecryptFileW's value.
                          return 0;
                      });
}
