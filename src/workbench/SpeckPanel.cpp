/*
 * Adapts SymmetricPanel to SPECK: it supplies the control names, wires the text and Generate
 * buttons, and builds the file work. Text actions apply settings() to the window's
 * SPECKEncryption1 engine and run on the window's thread. File actions apply the settings too,
 * then copy them field by field into a new engine for the task.
 */
#include "SpeckPanel.h"

#include "EngineSetup.h"
#include "KeyGenerator.h"
#include "PanelControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The aggregate order follows SymmetricPanelNames; no tag names are given, so this panel gets no
// tag controls.
const SymmetricPanelNames Names{
    "SPKCMBMode", "SPKCMBFormt", "SPKCMBKeyLen", "SPKEditKey", "SPKGenKeyBtn", "SPKMemo1",   "SPKMemo2",
    "SPKEncBtn",  "SPKDecBtn",   "SPKEdit1",     "SPKEdit2",   "SPKEncFBtn",   "SPKDenFBtn",
};
} // namespace

using namespace PanelControls;

SpeckPanel::SpeckPanel(WorkbenchContext& context, QWidget* parent)
    : SymmetricPanel(Algorithm::SPECK, Names, context, parent)
{
    // The file buttons are wired by the base class; only the text buttons and Generate are wired
    // here.
    onClick(m_encrypt, m_context.status, [this] { SPKEncBtnClick(); });
    onClick(m_decrypt, m_context.status, [this] { SPKDecBtnClick(); });
    onClick(m_generate, m_context.status, [this] { SPKGenKeyBtnClick(); });
    // The memos share the AES panel's enter handler, which clears the AES
    // panel's flags; the key field clears this panel's own.
    for (QWidget* memoControl : {m_plain, m_encrypted})
        onEnter(memoControl, [this] { clearAesFileFlags(); });
    // Entering the key clears both of this panel's file flags.
    onEnter(m_key, [this] { setFileFlags(false, false); });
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
    const std::u16string cipher = m_context.engines.SPECKEncryption1.Encrypt(memoText(m_plain).toStdU16String());
    setMemoText(m_encrypted, QString::fromStdU16String(cipher));
}

void SpeckPanel::SPKDecBtnClick()
{
    SetSPECKEngine();
    const std::u16string plain = m_context.engines.SPECKEncryption1.Decrypt(memoText(m_encrypted).toStdU16String());
    setMemoText(m_plain, QString::fromStdU16String(plain));
    redrawAfterDecryption(m_plain);
}

void SpeckPanel::SPKGenKeyBtnClick()
{
    // The key is generated from the key length position and replaces whatever the field held.
    m_key->setText(KeyGenerator::generateKey(KeyGenerator::speckKeyCharacters(m_keyLength->currentIndex())));
}

// The window's engine cannot be copied; the task gets a fresh one with the
// same settings, set in the order the engine checks them.
Task::Work SpeckPanel::fileWork(const FileNaming::Step& step, bool encrypt)
{
    // Applying the settings here raises their errors on the window's thread, before any task
    // exists.
    SetSPECKEngine();
    const cryvault::TSPECKEncryption& configured = m_context.engines.SPECKEncryption1;
    auto engine = std::make_shared<cryvault::TSPECKEncryption>();
    engine->setWordSizeBits(configured.wordSizeBits());
    engine->setKeySizeWords(configured.keySizeWords());
    engine->setKey(configured.key());
    engine->setAType(configured.AType());
    engine->setOutputFormat(configured.OutputFormat());
    engine->setIVMode(configured.IVMode());
    // An empty IV is not copied, so the new engine keeps its own.
    if (!configured.IV().empty())
        engine->setIV(configured.IV());
    engine->setPaddingMode(configured.paddingMode());
    engine->setUnicode(configured.Unicode());
    return engineWork(engine, step,
                      [encrypt](cryvault::TSPECKEncryption& e, const auto& input, const auto& output, const auto&) {
                          if (encrypt)
                              e.EncryptFileW(input, output);
                          else
                              e.DecryptFileW(input, output);
                          // The code is always 0, so the base class's wrong-file-or-key message
                          // for a non-zero result is never chosen for this panel.
                          return 0;
                      });
}

// The key length is recorded as the selector's position.
FileRecordSettings SpeckPanel::recordSettings() const
{
    FileRecordSettings settings = SymmetricPanel::recordSettings();
    // For example, the fourth entry, "(32, 3)", is recorded as "3" instead of its text.
    settings.keyLength = QString::number(m_keyLength->currentIndex());
    return settings;
}
