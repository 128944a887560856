/*
 * Connects the Salsa panel's buttons and fields to one Salsa engine held in the workbench context.
 * Each text operation checks the key, reconfigures that shared engine from the panel's current
 * settings, then runs the memo text through Encrypt or Decrypt. File work reconfigures the shared
 * engine the same way, then copies its settings into a new engine that the task owns. Entering a
 * memo or the key field changes the file-field flags that decide which field a list click fills.
 */
#include "SalsaPanel.h"

#include "EngineSetup.h"
#include "KeyGenerator.h"
#include "PanelControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const SymmetricPanelNames Names{
    "SALCMBMode", "SALCMBFormt", "SALCMBKeyLen", "SALEditKey", "SALGenKeyBtn", "SALMemo1",   "SALMemo2",
    "SALEncBtn",  "SALDecBtn",   "SALEdit1",     "SALEdit2",   "SALEncFBtn",   "SALDenFBtn",
};
} // namespace

using namespace PanelControls;

SalsaPanel::SalsaPanel(WorkbenchContext& context, QWidget* parent)
    : SymmetricPanel(Algorithm::Salsa, Names, context, parent)
{
    m_mode->hide();
    m_modeCaption->hide();
    onClick(m_encrypt, m_context.status, [this] { SALEncBtnClick(); });
    onClick(m_decrypt, m_context.status, [this] { SALDecBtnClick(); });
    onClick(m_generate, m_context.status, [this] { SALGenKeyBtnClick(); });
    // As on the SPECK panel: the memos clear the AES panel's flags.
    for (QWidget* memoControl : {m_plain, m_encrypted})
        onEnter(memoControl, [this] { clearAesFileFlags(); });
    // Both of this panel's file-field flags go false, so a click in the selected-files list fills
    // neither file field until one of them is entered again.
    onEnter(m_key, [this] { setFileFlags(false, false); });
}

SalsaPanelSettings SalsaPanel::settings() const
{
    // The combo boxes give their indexes, not their captions, so the settings follow the order of
    // their items.
    return {m_format->currentIndex(), m_keyLength->currentIndex(), m_key->text()};
}

void SalsaPanel::SetSalsaEngine()
{
    // The shared engine is reconfigured on every call, so it always carries what the panel shows
    // at that moment.
    EngineSetup::SetSalsaEngine(settings(), m_context.engines.SalsaEncryption1);
}

void SalsaPanel::SALEncBtnClick()
{
    // A key that fails the check stops the operation before the engine is touched.
    if (!keyChecked())
        return;
    SetSalsaEngine();
    // The memo text passes through the engine as UTF-16, and the result replaces the encrypted
    // memo's content.
    const std::u16string cipher = m_context.engines.SalsaEncryption1.Encrypt(memoText(m_plain).toStdU16String());
    setMemoText(m_encrypted, QString::fromStdU16String(cipher));
}

void SalsaPanel::SALDecBtnClick()
{
    if (!keyChecked())
        return;
    SetSalsaEngine();
    const std::u16string plain = m_context.engines.SalsaEncryption1.Decrypt(memoText(m_encrypted).toStdU16String());
    setMemoText(m_plain, QString::fromStdU16String(plain));
    redrawAfterDecryption(m_plain);
}

void SalsaPanel::SALGenKeyBtnClick()
{
    m_key->setText(KeyGenerator::generateKey(KeyGenerator::salsaKeyCharacters(m_keyLength->currentIndex())));
}

// The window's engine cannot be copied; the task gets a fresh one with the
// same settings.
Task::Work SalsaPanel::fileWork(const FileNaming::Step& step, bool encrypt)
{
    // This refreshes the shared engine first, so the values copied below are the panel's current
    // ones.
    SetSalsaEngine();
    const cryvault::TSalsaEncryption& configured = m_context.engines.SalsaEncryption1;
    // A shared pointer keeps the engine alive for as long as the task holds it, after this call
    // has returned.
    auto engine = std::make_shared<cryvault::TSalsaEncryption>();
    engine->setKeyLength(configured.keyLength());
    engine->setKey(configured.key());
    engine->setOutputFormat(configured.outputFormat());
    engine->setUnicode(configured.Unicode());
    engine->setLegacyCounters(configured.legacyCounters());
    return engineWork(engine, step,
                      [encrypt](cryvault::TSalsaEncryption& e, const auto& input, const auto& output, const auto&) {
                          if (encrypt)
                              e.EncryptFile(input, output);
                          else
                              e.DecryptFile(input, output);
                          // The work returns 0 once the file call returns; the fourth argument is
                          // not used.
                          return 0;
                      });
}
