// The RSA panel's key work: generation, import and export of key files, each
// run as a task off the window's thread.
#include "RsaPanel.h"

#include "PanelControls.h"
#include "RsaKeyDialog.h"
#include "TaskStrip.h"

#include "core/Action.h"
#include "core/ErrorReport.h"
#include "crypto/AtomicOutputFile.h"
#include "crypto/CryptEngine.h"
#include "crypto/CryptoError.h"
#include "crypto/SecureWipe.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>

namespace {

// Key files are a few kilobytes; anything much larger is not one.
constexpr qint64 MaxKeyFileBytes = 1 << 20;

// The Key length selector's position is the enum's underlying value, so the selector entries must
// stay in the enum's order.
int keyLengthPosition(cryvault::TRSAKeyLength length)
{
    return static_cast<int>(length);
}

std::filesystem::path pathOf(const QString& name)
{
    // Built from the UTF-16 text, so the name's characters do not go through a narrow encoding.
    return std::filesystem::path(name.toStdU16String());
}

// The passphrase's characters, overwritten when it goes.
struct Passphrase {
    // Shared by pointer with the work, so the text lives until the last copy of the task goes, and
    // is then overwritten.
    std::u16string text;
    explicit Passphrase(const QString& typed)
        : text(typed.toStdU16String())
    {
    }
    ~Passphrase() { RsaKeyWork::wipe(text); }
    Passphrase(const Passphrase&) = delete;
    Passphrase& operator=(const Passphrase&) = delete;
};

} // namespace

void RsaPanel::RSAGenKeyBtnClick()
{
    // Length and format are read on the window's thread and captured by value, so the work never
    // touches the shared engine.
    SetRSAEngine();
    const cryvault::TRSAEncSign& engine = m_context.engines.RSAEncSign1;
    const cryvault::TRSAKeyLength length = engine.keyLength();
    const cryvault::TConvertType format = engine.outputFormat();
    const bool started = startKeyTask(
        tr("Generating Keys"),
        [length, format](TaskControl& control) {
            // The cancel flag lets generate throw away a pair that is finished after Cancel.
            return QVariant::fromValue(RsaKeyWork::generate(length, format, control.cancelFlag()));
        },
        [this](const QVariant& result) {
            // Runs only if the task was not abandoned, so a pair made after Cancel never reaches
            // the fields.
            showKeys(*result.value<RsaKeyWork::SharedKeyTexts>());
            m_context.setStatus(tr("Generating Keys Finished."));
            m_plain->setFocus();
        },
        [](const QString& message) { ErrorReport::show(message); });
    // startKeyTask refuses when a key task or another strip operation is running; the status it
    // set then stays.
    if (started)
        m_context.setStatus(tr("Generating Keys. Please Wait, this may take a few minutes."));
}

void RsaPanel::importKeyClick()
{
    const QString name = RsaKeyDialog::chooseFile(RsaKeyDialog::FileMode::Open, this);
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        m_context.setStatus(tr("The key file cannot be read: %1").arg(file.errorString()));
        return;
    }
    // Reading one byte past the limit tells a file of exactly the limit, accepted, from a larger
    // one, refused, without reading the rest.
    QByteArray bytes = file.read(MaxKeyFileBytes + 1);
    if (bytes.size() > MaxKeyFileBytes) {
        m_context.setStatus(tr("The file is too large to be a key."));
        return;
    }
    // A private key's bytes: overwritten when they go.
    auto contents = std::make_shared<std::vector<std::uint8_t, cryvault::WipingAllocator<std::uint8_t>>>(bytes.begin(),
                                                                                                         bytes.end());
    // The QByteArray is zeroed in place once its bytes are in the wiping vector shared with the
    // task.
    bytes.fill('\0');
    std::shared_ptr<Passphrase> passphrase;
    try {
        // Checked here on the window's thread so the passphrase can be asked before the task
        // starts; bytes holding no key throw and are reported as an import failure.
        if (RsaKeyWork::isEncryptedPrivateKey(*contents)) {
            const auto answer = RsaKeyDialog::ask(RsaKeyDialog::Purpose::Import, true, this);
            // Closing the dialog ends the import without a message.
            if (!answer)
                return;
            passphrase = std::make_shared<Passphrase>(answer->passphrase);
        }
    } catch (const std::exception& error) {
        m_context.setStatus(tr("The key cannot be imported: %1").arg(ErrorReport::textOf(error)));
        return;
    }
    const cryvault::TConvertType format = [this] {
        // SetRSAEngine runs first so the format is the selector's current one.
        SetRSAEngine();
        return m_context.engines.RSAEncSign1.outputFormat();
    }();
    startKeyTask(
        QFileInfo(name).fileName(),
        [contents, passphrase, format](TaskControl& control) {
            std::optional<std::u16string_view> typed;
            if (passphrase)
                typed = passphrase->text;
            RsaKeyWork::SharedKeyTexts keys = RsaKeyWork::import(*contents, typed, format);
            // The import itself cannot be interrupted; a cancel is seen only after it, and the
            // keys go with the throw.
            control.throwIfCancelled();
            return QVariant::fromValue(keys);
        },
        [this, name](const QVariant& result) {
            const auto keys = result.value<RsaKeyWork::SharedKeyTexts>();
            // The key length selector moves to the imported size before the fields are filled; its
            // change signal re-syncs the engine.
            m_keyLength->setCurrentIndex(keyLengthPosition(keys->keyLength));
            showKeys(*keys);
            m_context.setStatus(tr("Key imported from %1.").arg(name));
        },
        [this](const QString& message) { m_context.setStatus(tr("The key cannot be imported: %1").arg(message)); });
}

void RsaPanel::exportKeyClick()
{
    if (!keyChecked())
        return;
    SetRSAEngine();
    const cryvault::TConvertType format = m_context.engines.RSAEncSign1.outputFormat();
    // The private exponent is copied only for a private export, so a public export never carries
    // it into the task.
    auto keys = std::make_shared<RsaKeyWork::KeyTexts>();
    keys->modulus = m_modulus->text().toStdU16String();
    keys->publicExponent = m_publicExponent->text().toStdU16String();
    // The modulus gives the key's size, whatever the size selector says.
    const auto length = RsaKeyWork::keyLengthOfModulus(keys->modulus, format);
    // A modulus of any size other than 2048, 3072 or 4096 bits stops the export here, before any
    // dialog.
    if (!length) {
        m_context.setStatus(tr("RSA Key Length not supported"));
        return;
    }
    keys->keyLength = *length;

    const bool privateAvailable = !m_privateExponent->text().trimmed().isEmpty();
    const auto answer = RsaKeyDialog::ask(RsaKeyDialog::Purpose::Export, privateAvailable, this);
    if (!answer)
        return;
    if (answer->privateKey && !privateAvailable) {
        m_context.setStatus(tr("There is no private key to export."));
        return;
    }
    const QString name = RsaKeyDialog::chooseFile(RsaKeyDialog::FileMode::Save, this);
    if (name.isEmpty())
        return;
    const auto kind = answer->privateKey ? RsaKeyWork::ExportKind::PrivateKey : RsaKeyWork::ExportKind::PublicKey;
    if (answer->privateKey)
        keys->privateExponent = m_privateExponent->text().toStdU16String();
    std::shared_ptr<Passphrase> passphrase;
    // An empty passphrase exports the private key unencrypted.
    if (answer->privateKey && !answer->passphrase.isEmpty())
        passphrase = std::make_shared<Passphrase>(answer->passphrase);

    startKeyTask(
        QFileInfo(name).fileName(),
        [keys, format, kind, passphrase, target = pathOf(name)](TaskControl& control) {
            std::optional<std::u16string_view> typed;
            if (passphrase)
                typed = passphrase->text;
            const cryvault::ByteBuffer pem = RsaKeyWork::exportPem(*keys, format, kind, typed);
            control.throwIfCancelled();
            cryvault::AtomicOutputFile output(target);
            // A private key file is restricted to its owner before any bytes are written to it.
            if (kind == RsaKeyWork::ExportKind::PrivateKey)
                output.restrictToOwner();
            output.stream().write(pem.data(), pem.size());
            // Checked again after writing, so a cancel during the write stops before commit.
            control.throwIfCancelled();
            output.commit();
            return QVariant();
        },
        [this, name, kind](const QVariant&) {
            m_context.setStatus(kind == RsaKeyWork::ExportKind::PrivateKey
                                    ? tr("Private key exported to %1.").arg(name)
                                    : tr("Public key exported to %1.").arg(name));
        },
        [this](const QString& message) { m_context.setStatus(tr("The key cannot be exported: %1").arg(message)); });
}

void RsaPanel::showKeys(const RsaKeyWork::KeyTexts& keys)
{
    m_modulus->setText(QString::fromStdU16String(keys.modulus));
    m_privateExponent->setText(QString::fromStdU16String(keys.privateExponent));
    m_publicExponent->setText(QString::fromStdU16String(keys.publicExponent));
    // The numbers are read from their start.
    for (QLineEdit* key : {m_modulus, m_privateExponent, m_publicExponent})
        key->setCursorPosition(0);
}

bool RsaPanel::startKeyTask(const QString& label, Task::Work work, std::function<void(const QVariant&)> done,
                            std::function<void(const QString&)> failed)
{
    // One key task at a time; the buttons are also disabled while one runs.
    if (m_keyAction)
        return false;
    FileActionHost* host = m_context.files;
    TaskStrip* strip = host ? host->strip : nullptr;
    // A visible strip belongs to another panel's operation.
    if (strip && !strip->isHidden()) {
        m_context.setStatus(tr("Another operation is running: wait for it or cancel it."));
        return false;
    }
    // m_keyAction is a QPointer, so it turns null if the action, owned by the panel, is destroyed.
    auto* action = new WorkAction(label, std::move(work), this);
    m_keyAction = action;
    m_strip = strip;
    setActionsEnabled(false);
    setCursor(Qt::BusyCursor);
    if (strip) {
        strip->follow(action, 1, 1);
        // No progress to show: the bar only says that work goes on.
        strip->bar()->setRange(0, 0);
        m_cancelConnection = connect(strip->cancelButton(), &QPushButton::clicked, this, [this] { abandonKeyTask(); });
        // Another panel's file operation may take the strip over; from then
        // on its Cancel is that operation's, and this action runs on unseen.
        m_takenConnection = connect(strip, &TaskStrip::runningChanged, this, [this](bool running) {
            // On a takeover the panel lets go of the strip but keeps m_keyAction, so its own done
            // or failed still runs.
            if (running)
                releaseStrip();
        });
    }
    // An action that was abandoned still ends some time; it then only goes.
    connect(action, &Action::finished, this, [this, action, done = std::move(done)](const QVariant& result) {
        // After abandonKeyTask or a newer task, m_keyAction no longer equals this action, so its
        // late signal is ignored.
        if (m_keyAction != action)
            return;
        endKeyTask();
        // endKeyTask runs first, so the controls are enabled again even if done throws.
        ErrorReport::run([&] { done(result); });
    });
    connect(action, &Action::failed, this, [this, action, failed = std::move(failed)](const QString& message) {
        if (m_keyAction != action)
            return;
        endKeyTask();
        ErrorReport::run([&] { failed(message); });
    });
    connect(action, &Action::cancelled, this, [this, action] {
        if (m_keyAction != action)
            return;
        endKeyTask();
        m_context.setStatus(tr("Cancelled."));
    });
    action->start();
    return true;
}

// Key generation cannot stop half-way: the panel lets go of the task at
// once, and the task throws its result away when it ends.
void RsaPanel::abandonKeyTask()
{
    if (!m_keyAction)
        return;
    // cancel asks the action to stop; clearing m_keyAction through endKeyTask makes the action's
    // later signals fail the checks in startKeyTask.
    m_keyAction->cancel();
    endKeyTask();
    m_context.setStatus(tr("Cancelled."));
}

void RsaPanel::endKeyTask()
{
    // Cleared first, so keyTaskRunning reports false from here on.
    m_keyAction = nullptr;
    // releaseStrip nulls m_strip, so the strip is kept here to finish it afterwards.
    TaskStrip* strip = m_strip;
    releaseStrip();
    if (strip)
        strip->finish();
    unsetCursor();
    setActionsEnabled(true);
}

void RsaPanel::releaseStrip()
{
    disconnect(m_cancelConnection);
    disconnect(m_takenConnection);
    // Puts back the determinate range that startKeyTask replaced.
    if (m_strip)
        m_strip->bar()->setRange(0, 100);
    m_strip = nullptr;
}

void RsaPanel::setActionsEnabled(bool enabled)
{
    // Every button and the three selectors; the key fields and memos stay editable while a task
    // runs.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_generateKeys, m_importKey, m_exportKey, m_encrypt, m_decrypt, m_sign,
                                         m_verify, m_save, m_keyLength, m_format, m_type})
        control->setEnabled(enabled);
}
