/*
 * Runs AES GCM on the panel's texts and files through the shared engines in m_context. Encryption
 * splits the engine's single output into the encrypted text and the tag memos, and decryption
 * joins them back before verifying. Each text action first checks the key, then configures the
 * engine from settings(), and file work runs on a copy of the configured engine.
 */
#include "AesGcmPanel.h"

#include "EngineSetup.h"
#include "KeyGenerator.h"
#include "PanelControls.h"
#include "TextActionRules.h"

#include "crypto/SecureWipe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Object names for the panel's controls in SymmetricPanelNames order; two more than the AES
// panel's list.
const SymmetricPanelNames Names{
    "AEGCMBMode", "AEGCMBFormt", "AEGCMBKeyLen", "AEGEditKey",  "AEGGenKeyBtn",
    "AEGMemo1",   "AEGMemo2",    "AEGEncBtn",    "AEGDecBtn",   "AEGEdit1",
    "AEGEdit2",   "AEGEncFBtn",  "AEGDenFBtn",   "AEGTagMemo1", "AEGTagEdit2",
};
} // namespace

using namespace PanelControls;

AesGcmPanel::AesGcmPanel(WorkbenchContext& context, QWidget* parent)
    : SymmetricPanel(Algorithm::AESGCM, Names, context, parent)
{
    onClick(m_encrypt, m_context.status, [this] { AEGEncBtnClick(); });
    onClick(m_decrypt, m_context.status, [this] { AEGDecBtnClick(); });
    onClick(m_generate, m_context.status, [this] { AEGGenKeyBtnClick(); });
    // Each of the three controls gets an onEnter handler that sets both of the panel's file flags
    // false.
    for (QWidget* control :
         {static_cast<QWidget*>(m_plain), static_cast<QWidget*>(m_encrypted), static_cast<QWidget*>(m_key)})
        onEnter(control, [this] { clearOwnFileFlags(); });
}

AesPanelSettings AesGcmPanel::settings() const
{
    return {m_mode->currentIndex(), m_format->currentIndex(), m_keyLength->currentIndex(), m_key->text()};
}

void AesGcmPanel::SetAESGCMEngine()
{
    EngineSetup::SetAESGCMEngine(settings(), m_context.engines.packageKeyHeld, m_context.engines.AESGCM1,
                                 m_context.engines.Convert1);
}

void AesGcmPanel::AEGEncBtnClick()
{
    if (!keyChecked())
        return;
    SetAESGCMEngine();
    // No associated data: the second argument is empty, and decryption passes the same empty text.
    const std::u16string result = m_context.engines.AESGCM1.EncryptAndGenerate(memoText(m_plain).toStdU16String(), u"");
    // The tag's length in the output format is read from Convert1 after SetAESGCMEngine was given
    // it, and it splits the result into text and tag.
    const auto parts = TextActionRules::splitGcmText(QString::fromStdU16String(result),
                                                     TextActionRules::tagTextLength(m_context.engines.Convert1));
    setMemoText(m_encrypted, parts.text);
    setMemoText(m_tag, parts.tag);
}

// A tag that does not match leaves the plain-text memo as it was: the text
// the engine delivers then is not authenticated and must not be shown.
void AesGcmPanel::AEGDecBtnClick()
{
    if (!keyChecked())
        return;
    // Decryption configures the engine with the decryption setup only, not with SetAESGCMEngine.
    EngineSetup::SetAESGCMEngineForDecryption(settings(), m_context.engines.AESGCM1);
    const QString joined = TextActionRules::joinGcmText(memoText(m_tag), memoText(m_encrypted));
    std::u16string plain;
    // A return of 0 means the tag verified; any other value keeps plain out of the memo.
    const int verified = m_context.engines.AESGCM1.DecryptAndVerify(joined.toStdU16String(), u"", plain);
    if (verified == 0)
        setMemoText(m_plain, QString::fromStdU16String(plain));
    else
        m_context.setStatus(tr("Authentication failed: the text, the tag or the key is wrong."));
    // Wiped in both cases, after the memo has taken its own QString copy: plain may hold
    // unverified text.
    cryvault::secureWipe(plain.data(), plain.size() * sizeof(char16_t));
}

void AesGcmPanel::AEGGenKeyBtnClick()
{
    m_key->setText(KeyGenerator::generateKey(KeyGenerator::aesKeyCharacters(m_keyLength->currentIndex())));
}

void AesGcmPanel::clearOwnFileFlags()
{
    setFileFlags(false, false);
}

Task::Work AesGcmPanel::fileWork(const FileNaming::Step& step, bool encrypt)
{
    // The full setup runs first for either direction; decryption then overrides it with the
    // decryption setup and a 128-bit tag.
    SetAESGCMEngine();
    if (!encrypt) {
        // Decryption always takes the panel's key and the full 128-bit tag.
        EngineSetup::SetAESGCMEngineForDecryption(settings(), m_context.engines.AESGCM1);
        m_context.engines.AESGCM1.setTagSizeBits(128);
    }
    // make_shared copies the configured AESGCM1, so the file work runs on its own engine and later
    // changes to the panel do not reach it.
    return engineWork(std::make_shared<cryvault::TAESGCM>(m_context.engines.AESGCM1), step,
                      [encrypt](cryvault::TAESGCM& engine, const auto& input, const auto& output, const auto& tag) {
                          if (!encrypt)
                              return engine.DecryptAndVerifyFromFile(input, output, {}, tag);
                          engine.EncryptAndGenerateFromFile(input, output, {}, tag);
                          // Encryption gives no result here, so 0 is returned for it; decryption
                          // returns the verification result.
                          return 0;
                      });
}
