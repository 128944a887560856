/*
 * Builds the RSA panel's widgets, lays them out, and wires each button and selector to a handler
 * that runs under the status line's wrapper or under ErrorReport. Each text operation first pushes
 * the selectors into the shared engine through SetRSAEngine, then hands the key fields to
 * RsaKeyWork as KeyTexts and shows the text it returns. m_memoFlags, set as the focus enters a
 * memo or key field, decides which memo Save writes. m_heldFormat records the encoding the key
 * fields are written in, so a format change can rewrite them from that encoding into the new one.
 */
#include "RsaPanel.h"

#include "EngineSetup.h"
#include "PanelControls.h"
#include "SelectorEntries.h"

#include "core/ErrorReport.h"
#include "core/Shortcuts.h"
#include "crypto/AtomicOutputFile.h"
#include "zip/InfoTextForm.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

using namespace PanelControls;
using cryvault::TRSAEncType;
using cryvault::TRSASignType;

namespace {
// The pause, in milliseconds, before the plain-text memo is shown again after a decryption.
constexpr int RedrawPauseMs = 30;
// Any other position of the Type selector means OAEP for encryption and PSS for signing.
constexpr int Pkcs1Position = 1; // "v1.5" in the Type selector
// The history record keeps only the leading four characters of the key length entry, enough for
// the digits of 2048, 3072 or 4096.
constexpr qsizetype KeyLengthDigits = 4;
} // namespace

// Each control gets its object name and accessible name from the selector, field, memo or button
// helper; the keyboard order follows creation order, so a new control must be created between its
// neighbours here.
RsaPanel::RsaPanel(WorkbenchContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context)
{
    // Created in reading order, which is the keyboard order.
    m_keyLength = selector(this, "RSACMBKEYLEN", SelectorEntries::keyLengths(Algorithm::RSA), tr("Key length"));
    m_format = selector(this, "RSACMBFormt", SelectorEntries::formats(Algorithm::RSA), tr("Format"));
    m_type = selector(this, "RSACMBType", SelectorEntries::modes(Algorithm::RSA), tr("Type"));
    m_modulus = field(this, "RSAEditKey1", tr("Public Key (mod)"));
    m_privateExponent = field(this, "RSAEditKey2", tr("Private Key"));
    m_publicExponent = field(this, "RSAEditKey3", tr("Public Key (exp)"));
    m_generateKeys = button(this, "RSAGenKeyBtn", tr("Generate Keys"), tr("Generate Keys"));
    m_importKey = button(this, "RSAImportKeyBtn", tr("Import key…"), tr("Import key"));
    m_exportKey = button(this, "RSAExportKeyBtn", tr("Export key…"), tr("Export key"));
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
    // Shows the window's shortcuts on the two text buttons; shortcutButton maps the same two
    // shortcuts back to these buttons.
    Shortcuts::showOn(m_encrypt, m_encrypt->accessibleName(), Shortcut::EncryptText);
    Shortcuts::showOn(m_decrypt, m_decrypt->accessibleName(), Shortcut::DecryptText);
    buildLayout();

    PanelStatus& status = m_context.status;
    onClick(m_generateKeys, status, [this] { RSAGenKeyBtnClick(); });
    onClick(m_importKey, status, [this] { importKeyClick(); });
    onClick(m_exportKey, status, [this] { exportKeyClick(); });
    onClick(m_encrypt, status, [this] { RSAEncBtnClick(); });
    onClick(m_decrypt, status, [this] { RSADecBtnClick(); });
    onClick(m_sign, status, [this] { RSASgnBtnClick(); });
    onClick(m_verify, status, [this] { RSAVerfBtnClick(); });
    onClick(m_save, status, [this] { RSASavFleBtnClick(); });
    // The save-file field's double-click is caught in eventFilter, as a line edit has no
    // double-click signal.
    m_saveFile->installEventFilter(this);

    // A format change rewrites the key fields and can fail on text invalid in the old encoding, so
    // it reports through the status line; type and key changes report through ErrorReport.
    connect(m_format, &QComboBox::currentIndexChanged, this,
            [this](int position) { m_context.status.run([&] { RSACMBFormtChange(position); }); });
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this](int position) { ErrorReport::run([&] { RSACMBTypeChange(position); }); });
    // A new key length, like any edit of the three key fields, only re-applies the selectors to
    // the shared engine; the field texts are not checked here.
    connect(m_keyLength, &QComboBox::currentIndexChanged, this,
            [this] { ErrorReport::run([&] { RSAEditKey1Change(); }); });
    for (QLineEdit* key : {m_modulus, m_privateExponent, m_publicExponent}) {
        connect(key, &QLineEdit::textChanged, this, [this] { ErrorReport::run([&] { RSAEditKey1Change(); }); });
        // Entering any key field clears both memo flags, so a Save after it writes no memo.
        onEnter(key, [this] { setMemoFlags(false, false); });
    }
    // Entering the plain or encrypted memo marks the encrypted memo for Save; entering either
    // signing memo marks the signature memo.
    for (QPlainTextEdit* textMemo : {m_plain, m_encrypted})
        onEnter(textMemo, [this] { setMemoFlags(true, false); });
    for (QPlainTextEdit* signMemo : {m_toSign, m_signature})
        onEnter(signMemo, [this] { setMemoFlags(false, true); });
}

RsaPanelSettings RsaPanel::settings() const
{
    // Only the key length and format positions are settings; the Type selector's position is
    // pushed into the engine separately.
    return {m_keyLength->currentIndex(), m_format->currentIndex()};
}

void RsaPanel::SetRSAEngine()
{
    // Applies the two selector positions to the shared engine and its converter; every operation
    // calls this first so the engine matches the selectors at that moment.
    EngineSetup::SetRSAEngine(settings(), m_context.engines.RSAEncSign1, m_context.engines.Convert1);
}

void RsaPanel::buildLayout()
{
    // Top row: each selector stands under its caption, in two grid rows with almost no gap.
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

    auto* keyButtons = new QHBoxLayout;
    keyButtons->addStretch(1);
    keyButtons->addWidget(m_generateKeys);
    keyButtons->addWidget(m_importKey);
    keyButtons->addWidget(m_exportKey);

    // Four columns: memo, its button, memo, its button; only the two memo columns take spare
    // width.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    int row = 0;
    grid->addLayout(settingsRow, row++, 0, 1, 4, Qt::AlignHCenter);
    grid->addLayout(keys, row++, 0, 1, 4);
    grid->addLayout(keyButtons, row++, 0, 1, 4);
    // The encryption row and then the signing row; each stretches equally, so both share the spare
    // height.
    for (auto [left, leftButton, right, rightButton] : {std::tuple{m_plain, m_encrypt, m_encrypted, m_decrypt},
                                                        std::tuple{m_toSign, m_sign, m_signature, m_verify}}) {
        grid->addWidget(left, row, 0);
        grid->addWidget(leftButton, row, 1, Qt::AlignVCenter);
        grid->addWidget(right, row, 2);
        grid->addWidget(rightButton, row, 3, Qt::AlignVCenter);
        grid->setRowStretch(row++, 1);
    }
    // The file name spans the three left columns, with Save under the right-hand buttons.
    grid->addWidget(m_saveFile, row, 0, 1, 3);
    grid->addWidget(m_save, row, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

// The private-key field is not part of the check: an empty one reaches the
// engine, which names what is missing.
bool RsaPanel::keyChecked()
{
    // Both public numbers must hold something other than whitespace; nothing checks that they are
    // valid numbers in the encoding.
    if (!m_modulus->text().trimmed().isEmpty() && !m_publicExponent->text().trimmed().isEmpty())
        return true;
    // On failure the status line names what is needed and the focus moves to Generate Keys.
    m_context.setStatus(tr("You must Enter or Generate a Key."));
    m_generateKeys->setFocus();
    return false;
}

RsaKeyWork::KeyTexts RsaPanel::fieldKeys() const
{
    RsaKeyWork::KeyTexts keys;
    // Taken from the engine, so it matches the selector only after SetRSAEngine has run.
    keys.keyLength = m_context.engines.RSAEncSign1.keyLength();
    // The texts are passed as shown, in the encoding the fields are held in.
    keys.modulus = m_modulus->text().toStdU16String();
    keys.privateExponent = m_privateExponent->text().toStdU16String();
    keys.publicExponent = m_publicExponent->text().toStdU16String();
    // KeyTexts cannot be copied, so the result is moved out to the caller.
    return keys;
}

// Only the two text buttons carry shortcuts; every other shortcut gets nullptr.
QPushButton* RsaPanel::shortcutButton(Shortcut which) const
{
    if (which == Shortcut::EncryptText)
        return m_encrypt;
    if (which == Shortcut::DecryptText)
        return m_decrypt;
    return nullptr;
}

void RsaPanel::RSAEncBtnClick()
{
    if (!keyChecked())
        return;
    SetRSAEngine();
    cryvault::TRSAEncSign& engine = m_context.engines.RSAEncSign1;
    engine.setSignType(m_type->currentIndex() == Pkcs1Position ? TRSASignType::spkcs1_5 : TRSASignType::pss);
    // The plain memo is encrypted with the field keys and the cipher text comes back in the
    // engine's output encoding.
    const std::u16string cipher = RsaKeyWork::encrypt(engine, fieldKeys(), memoText(m_plain).toStdU16String());
    setMemoText(m_encrypted, QString::fromStdU16String(cipher));
    m_context.setStatus(tr("RSA Encryption Complete."));
}

void RsaPanel::RSADecBtnClick()
{
    if (!keyChecked())
        return;
    SetRSAEngine();
    cryvault::TRSAEncSign& engine = m_context.engines.RSAEncSign1;
    engine.setEncType(m_type->currentIndex() == Pkcs1Position ? TRSAEncType::epkcs1_5 : TRSAEncType::oaep);
    // The decrypted text is a secret: this copy is overwritten as soon as the memo holds it.
    std::u16string plain = RsaKeyWork::decrypt(engine, fieldKeys(), memoText(m_encrypted).toStdU16String());
    setMemoText(m_plain, QString::fromStdU16String(plain));
    RsaKeyWork::wipe(plain);
    // Hidden for a moment so the new text is drawn whole, without blocking.
    QSizePolicy policy = m_plain->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_plain->setSizePolicy(policy);
    m_plain->hide();
    m_context.setStatus(tr("RSA Decryption Complete."));
    // The timer is bound to m_plain, so Qt drops the call if the memo is destroyed first.
    QTimer::singleShot(RedrawPauseMs, m_plain, &QWidget::show);
}

void RsaPanel::RSASgnBtnClick()
{
    if (!keyChecked())
        return;
    SetRSAEngine();
    cryvault::TRSAEncSign& engine = m_context.engines.RSAEncSign1;
    engine.setSignType(m_type->currentIndex() == Pkcs1Position ? TRSASignType::spkcs1_5 : TRSASignType::pss);
    // Unlike encryption and decryption, signing leaves the status line unchanged.
    const std::u16string signature = RsaKeyWork::sign(engine, fieldKeys(), memoText(m_toSign).toStdU16String());
    setMemoText(m_signature, QString::fromStdU16String(signature));
}

void RsaPanel::RSAVerfBtnClick()
{
    if (!keyChecked())
        return;
    SetRSAEngine();
    cryvault::TRSAEncSign& engine = m_context.engines.RSAEncSign1;
    engine.setSignType(m_type->currentIndex() == Pkcs1Position ? TRSASignType::spkcs1_5 : TRSASignType::pss);
    // A result of 0 means a match; any other value is reported as a mismatch.
    const std::int32_t result = RsaKeyWork::verify(engine, fieldKeys(), memoText(m_toSign).toStdU16String(),
                                                   memoText(m_signature).toStdU16String());
    m_context.setStatus(result == 0 ? tr("Verification Complete")
                                    : tr("Verification failed: the signature does not match."));
}

namespace {
// In the status line, in place of the line an earlier save left there.
QString alreadyExists(const QString& path)
{
    // Shown both when the path exists before writing and when commitAsNew finds a file made there
    // since.
    return RsaPanel::tr("The file %1 already exists: enter another name to save under.").arg(path);
}
} // namespace

void RsaPanel::RSASavFleBtnClick()
{
    // An empty file name does nothing and leaves the status line as it was.
    const QString path = m_saveFile->text();
    if (path.isEmpty())
        return;
    // The encrypted memo wins when both flags are set; with neither set no file is written and the
    // status and history steps below run on their own.
    QPlainTextEdit* source = m_memoFlags.encrypted ? m_encrypted : m_memoFlags.signature ? m_signature : nullptr;
    if (source) {
        // A symbolic link counts as taken even when its target is missing, so nothing is written
        // through a link.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            m_context.setStatus(alreadyExists(path));
            return;
        }
        // The memo's lines are encoded by InfoTextForm before writing.
        const QByteArray bytes = InfoTextForm::encode(InfoTextForm::memoLines(memoText(source)));
        cryvault::AtomicOutputFile output{std::filesystem::path(path.toStdU16String())};
        output.stream().write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()));
        // A file made there since the look above is not replaced either.
        if (!output.commitAsNew()) {
            m_context.setStatus(alreadyExists(path));
            return;
        }
    }
    m_context.setStatus(tr("File: ") + path + tr(" Saved."));
    // A history record is written only when the host provides writeRecord: type, format,
    // four-digit key length and modulus text; refreshHistory is optional.
    FileActionHost* host = m_context.files;
    if (host && host->writeRecord) {
        host->writeRecord(path, path,
                          {m_type->currentText(), m_format->currentText(),
                           m_keyLength->currentText().left(KeyLengthDigits), m_modulus->text(), Algorithm::RSA});
        if (host->refreshHistory)
            host->refreshHistory();
    }
}

bool RsaPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the double-click, so the line edit does not also select a word.
    if (watched == m_saveFile && event->type() == QEvent::MouseButtonDblClick) {
        ErrorReport::run([this] { RSAEdit4DblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The file fields' selection, as on the other panels: after a cancelled
// selection the field gets the name the selection chose last time.
void RsaPanel::RSAEdit4DblClick()
{
    // Without a host or its file chooser, the double-click does nothing.
    FileActionHost* host = m_context.files;
    if (!host || !host->chooseFiles)
        return;
    m_saveFile->setText(host->chooseForField());
}

// The fields are rewritten modulus, public exponent, private exponent; a
// text that is not valid in the old encoding stops the rewrite there, the
// fields before it keeping their new text and the held position the old one.
void RsaPanel::RSACMBFormtChange(int position)
{
    // A negative position means the selector has no entry; the fields keep their text.
    if (position < 0)
        return;
    // The fields are read in the held encoding: held 0 and position 1 read each field as hexa and
    // write it back as base64.
    const int old = m_heldFormat;
    cryvault::TConvert& convert = m_context.engines.Convert1;
    for (QLineEdit* key : {m_modulus, m_publicExponent, m_privateExponent}) {
        std::u16string text = key->text().toStdU16String();
        std::u16string rewritten = RsaKeyWork::reencode(convert, old, position, text);
        key->setText(QString::fromStdU16String(rewritten));
        // Both the old and the new text may hold the private exponent, so both are overwritten
        // before the next field.
        RsaKeyWork::wipe(text);
        RsaKeyWork::wipe(rewritten);
    }
    // Reached only when all three fields were rewritten; only then do the held position and the
    // engine take the new format.
    m_heldFormat = position;
    SetRSAEngine();
}

void RsaPanel::RSACMBTypeChange(int position)
{
    // One selector sets both paddings: position 1 gives PKCS #1 v1.5 for encryption and signing,
    // any other gives OAEP and PSS.
    cryvault::TRSAEncSign& engine = m_context.engines.RSAEncSign1;
    const bool pkcs1 = position == Pkcs1Position;
    engine.setEncType(pkcs1 ? TRSAEncType::epkcs1_5 : TRSAEncType::oaep);
    engine.setSignType(pkcs1 ? TRSASignType::spkcs1_5 : TRSASignType::pss);
}

void RsaPanel::RSAEditKey1Change()
{
    // The key texts are read again at each operation, so an edit only re-syncs the engine's
    // settings.
    SetRSAEngine();
}

void RsaPanel::setMemoFlags(bool encryptedMemo, bool signatureMemo)
{
    // Both flags are replaced together, so at most the one memo last entered stays marked.
    m_memoFlags = {encryptedMemo, signatureMemo};
}
