/*
 * Drives the Encrypt tab's Zip and UnZip buttons. Zip gathers the current panel's result files and
 * information text and asks how the package is to be protected; UnZip chooses a package and gets
 * the secret its protection kind needs. Both then run through runInBackground, which sets the busy
 * flag both buttons check, shows a modal progress dialog, and passes the result to a completion
 * callback. After unpacking, unzipped reads the package's information into the panel its first
 * line names, restores the AES panel's key and selections where needed, and sets up that
 * algorithm's engine.
 */
#include "PackageActions.h"

#include "PanelInfo.h"
#include "ProtectionDialog.h"

#include "core/Action.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "workbench/AesGcmPanel.h"
#include "workbench/AesPanel.h"
#include "workbench/EncryptTab.h"
#include "workbench/RsaPanel.h"
#include "workbench/SalsaPanel.h"
#include "workbench/Sha3Panel.h"
#include "workbench/SpeckPanel.h"
#include "zip/InfoTextForm.h"
#include "zip/Scrambler.h"

#include <QFileInfo>
#include <QProgressDialog>

namespace {

// Appended to the status only when an open package was made successfully.
const QString ReadableByAnyone = QStringLiteral(" (readable by anyone who has the package)");

// The key and selections of the AES panel, which the package actions must
// leave as they found them.
void restoreAesSettings(QWidget* aesPage, const SymmetricInfo& before)
{
    // Starts from the panel's current settings and overwrites only mode, format, key length and
    // key with the earlier ones, so every other field keeps what the panel now shows.
    SymmetricInfo now = PanelInfo::symmetricOf(aesPage, Algorithm::AES);
    now.mode = before.mode;
    now.format = before.format;
    now.keyLength = before.keyLength;
    now.key = before.key;
    PanelInfo::fillSymmetric(aesPage, Algorithm::AES, now);
}

void setUpEngine(EncryptTab& tab, Algorithm algorithm)
{
    // Calls the engine setup of the panel for the given algorithm; an algorithm not listed here
    // sets up nothing.
    switch (algorithm) {
    case Algorithm::AES: tab.aesPanel()->SetAESEngine(); break;
    case Algorithm::AESGCM: tab.aesGcmPanel()->SetAESGCMEngine(); break;
    case Algorithm::SPECK: tab.speckPanel()->SetSPECKEngine(); break;
    case Algorithm::Salsa: tab.salsaPanel()->SetSalsaEngine(); break;
    case Algorithm::RSA: tab.rsaPanel()->SetRSAEngine(); break;
    case Algorithm::SHA3: tab.sha3Panel()->SetSHA3Engine(); break;
    }
}

PackageKey::RsaKey rsaKeyOf(const QWidget* rsaPage, bool privateKey)
{
    const RsaInfo rsa = PanelInfo::rsaOf(rsaPage);
    PackageKey::RsaKey key;
    // The panel's key length index selects from this table: 0, 1, 2 give kl2048, kl3072, kl4096.
    static const cryvault::TRSAKeyLength lengths[] = {cryvault::TRSAKeyLength::kl2048, cryvault::TRSAKeyLength::kl3072,
                                                      cryvault::TRSAKeyLength::kl4096};
    // RSACMBFormt lists hexa, base64, base64url, base32.
    static const cryvault::TConvertType formats[] = {cryvault::TConvertType::hexa, cryvault::TConvertType::base64,
                                                     cryvault::TConvertType::base64url, cryvault::TConvertType::base32};
    // Out-of-range indices fall back to the first entry: keyLength 2 picks kl4096, while 3 or -1
    // pick kl2048; a format of 5 picks hexa.
    key.length = rsa.keyLength >= 0 && rsa.keyLength < 3 ? lengths[rsa.keyLength] : lengths[0];
    key.format = rsa.format >= 0 && rsa.format < 4 ? formats[rsa.format] : formats[0];
    key.modulus = rsa.modulus.trimmed();
    // privateKey picks the panel's private key for opening instead of the public exponent for
    // making; both are trimmed, as the modulus is.
    key.exponent = (privateKey ? rsa.privateKey : rsa.publicExponent).trimmed();
    return key;
}

} // namespace

// The object is parented to the dialog parent, so it lives as long as that widget, and every
// dialog it opens sits over the same widget.
PackageActions::PackageActions(WorkbenchContext& context, EncryptTab& tab, QWidget* dialogParent)
    : QObject(dialogParent),
      m_context(context),
      m_tab(tab),
      m_dialogParent(dialogParent)
{
}

// True only when the first button, "Open as an open package", is chosen; closing the dialog any
// other way declines.
bool PackageActions::openAnyway(const QString& question)
{
    ChoiceRequest request;
    request.kind = ChoiceRequest::Kind::Warning;
    request.objectName = QStringLiteral("UnprotectedPackageQuestion");
    request.accessibleName = tr("Unprotected package");
    request.title = tr("UnZip");
    request.text = question;
    request.details = tr("Open it only if you know where it came from: its files and the key in it may "
                         "be an attacker's.");
    ChoiceRequest::Button cancel;
    cancel.objectName = QStringLiteral("CancelBtn");
    cancel.role = ChoiceRequest::Role::Reject;
    cancel.platformCancel = true;
    request.buttons = {{QStringLiteral("BTNOPENANYWAY"), tr("Open as an open package"), ChoiceRequest::Role::Accept},
                       cancel};
    // Index 1 is the cancel button, so both Enter and Escape decline.
    request.defaultButton = 1;
    request.escapeButton = 1;
    return Dialogs::service().choose(m_dialogParent, request) == 0;
}

void PackageActions::warn(const QString& text)
{
    Dialogs::service().tell(m_dialogParent, DialogService::Severity::Warning, tr("UnZip"), text);
}

// Starts in ZIPPATH; callers treat an empty path as no file chosen.
QString PackageActions::choosePackageFile()
{
    FileDialogRequest request;
    request.caption = tr("UnZip");
    request.folder = m_context.state.ZIPPATH;
    request.filter = tr("Zip Files (*.zip)");
    return Dialogs::service().openFile(m_dialogParent, request);
}

void PackageActions::setBusy(bool busy)
{
    // While this is set, both button handlers return at once, so a second package job cannot start
    // over a running one.
    m_busy = busy;
    emit busyChanged(busy);
}

template<typename Result>
void PackageActions::runInBackground(const QString& label, std::function<Result(const ZipPackage::Progress&)> work,
                                     std::function<void(const Result&)> done)
{
    setBusy(true);
    // Shared so the work lambda that fills it and the ended handler that reads it see one object;
    // if work throws, the result stays default-built apart from its message, which holds the
    // exception text.
    auto result = std::make_shared<Result>();
    // Packing reports its progress itself; the action's outcome is always
    // the result, which carries any failure in its message.
    auto* action = new WorkAction(
        label,
        [work, result](TaskControl& control) {
            ZipPackage::Progress progress;
            // Links the packer's cancel flag and progress callback to the action, so the dialog's
            // Cancel and its bar both reach the work.
            progress.cancel = control.cancelFlag();
            progress.report = [&control](int percent) { control.setProgress(percent); };
            try {
                *result = work(progress);
            } catch (const std::exception& e) {
                result->message = QString::fromUtf8(e.what());
            }
            // The QVariant is unused: the outcome is carried by the shared result.
            return QVariant();
        },
        this);
    auto* dialog = new QProgressDialog(label, tr("Cancel"), 0, 100, m_dialogParent);
    dialog->setObjectName(QStringLiteral("PackageProgress"));
    dialog->setAccessibleName(label);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog appears only when the job lasts over half a second.
    dialog->setMinimumDuration(500);
    // With auto close and auto reset off, reaching 100 does not hide the dialog; it goes only when
    // the action ends.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, action, &Action::cancel);
    connect(action, &Action::progressChanged, dialog,
            [dialog](qint64, qint64, int percent) { dialog->setValue(percent); });
    connect(action, &Action::ended, this, [this, dialog, result, done] {
        dialog->deleteLater();
        // Busy is cleared before done runs, so done may start another job, as unzipped does when
        // it calls unpack again.
        setBusy(false);
        ErrorReport::run([&] { done(*result); });
        emit finished();
    });
    action->start();
}

void PackageActions::TEZipBtnClick()
{
    // Does nothing while a job runs or when no scrambler has been set.
    if (m_busy || !m_scrambler)
        return;
    const WorkingState& state = m_context.state;
    const Algorithm algorithm = m_tab.currentAlgorithm();
    QWidget* page = m_tab.page(algorithm);
    const QStringList files = PanelInfo::resultFiles(page, algorithm);
    // Each result file must be an existing regular file; the first blank or missing one stops with
    // a status naming it.
    for (const QString& file : files) {
        if (file.trimmed().isEmpty() || !QFileInfo(file).isFile()) {
            m_context.setStatus(tr("Nothing to Zip: the file \"%1\" does not exist.").arg(file));
            return;
        }
    }
    const auto answer = ProtectionDialog::ask(ProtectionDialog::Purpose::Make, m_dialogParent);
    if (!answer)
        return;

    ZipPackage::MakeRequest request;
    request.protection.kind = answer->kind;
    request.protection.passphrase = answer->passphrase;
    // Recipient protection takes the public key from the RSA panel; an empty modulus or exponent
    // stops before any state changes.
    if (answer->kind == PackageKey::Protection::Kind::Recipient) {
        request.protection.rsa = rsaKeyOf(m_tab.page(Algorithm::RSA), false);
        if (request.protection.rsa.modulus.isEmpty() || request.protection.rsa.exponent.isEmpty()) {
            m_context.setStatus(tr("Put the recipient's public key into the RSA panel first."));
            return;
        }
    }
    // Set before packing and cleared again in the completion callback, whatever the outcome.
    m_context.engines.packageKeyHeld = true;
    const QStringList info = PanelInfo::infoText(page, algorithm);
    request.info = InfoTextForm::encode(info);
    request.files = files;
    request.zipPath = ZipPackage::packagePathFor(state.ZIPPATH, files.first());

    // Snapshot taken before packing so the completion callback can put the AES panel back as it
    // was.
    const SymmetricInfo aesBefore = PanelInfo::symmetricOf(m_tab.page(Algorithm::AES), Algorithm::AES);
    // The scrambler and request are copied into the work lambda, so the work reads none of this
    // object's state.
    const Scrambler scrambler = *m_scrambler;
    const bool open = answer->kind == PackageKey::Protection::Kind::Open;
    runInBackground<ZipPackage::MakeResult>(
        tr("Packing %1").arg(QFileInfo(request.zipPath).fileName()),
        [request, scrambler](const ZipPackage::Progress& progress) {
            return ZipPackage::make(request, scrambler, progress);
        },
        [this, aesBefore, open](const ZipPackage::MakeResult& result) {
            m_context.engines.packageKeyHeld = false;
            restoreAesSettings(m_tab.page(Algorithm::AES), aesBefore);
            m_context.setStatus(result.ok && open ? result.message + ReadableByAnyone : result.message);
        });
}

void PackageActions::TEUnZipBtnClick()
{
    if (m_busy || !m_scrambler)
        return;
    const WorkingState& state = m_context.state;
    m_context.engines.packageKeyHeld = false;
    const QString file = choosePackageFile();
    if (file.isEmpty())
        return;
    // The unpack folder is UNZIPPATH followed by a name taken from the package; with no name there
    // is nowhere to unpack.
    const QString base = ZipPackage::unpackNameFor(file);
    if (base.isEmpty()) {
        m_context.setStatus(tr("\"%1\" gives no name for an unpack folder.").arg(file));
        return;
    }
    const QString folder = state.UNZIPPATH + base;

    PackageKey::Protection protection;
    // Passphrase packages ask for the passphrase; recipient packages use the RSA panel's modulus
    // and private key without asking; any other kind keeps the default protection.
    const auto kind = ZipPackage::protectionOf(file);
    if (kind == PackageKey::Protection::Kind::Passphrase) {
        const auto answer = ProtectionDialog::ask(ProtectionDialog::Purpose::Open, m_dialogParent);
        if (!answer)
            return;
        protection.kind = PackageKey::Protection::Kind::Passphrase;
        protection.passphrase = answer->passphrase;
    } else if (kind == PackageKey::Protection::Kind::Recipient) {
        protection.kind = PackageKey::Protection::Kind::Recipient;
        protection.rsa = rsaKeyOf(m_tab.page(Algorithm::RSA), true);
    }

    // The AES settings are captured now, before unpacking can change them.
    unpack(file, folder, protection, PanelInfo::symmetricOf(m_tab.page(Algorithm::AES), Algorithm::AES));
}

void PackageActions::unpack(const QString& file, const QString& folder, const PackageKey::Protection& protection,
                            const SymmetricInfo& aesBefore)
{
    const Scrambler scrambler = *m_scrambler;
    // Completion goes to unzipped, which may call unpack again with the same file, folder and AES
    // snapshot.
    runInBackground<ZipPackage::OpenResult>(
        tr("Unpacking %1").arg(QFileInfo(file).fileName()),
        [file, folder, protection, scrambler](const ZipPackage::Progress& progress) {
            return ZipPackage::open(file, folder, protection, scrambler, progress);
        },
        [this, file, folder, aesBefore](const ZipPackage::OpenResult& result) {
            unzipped(result, file, folder, aesBefore);
        });
}

void PackageActions::unzipped(const ZipPackage::OpenResult& result, const QString& file, const QString& folder,
                              const SymmetricInfo& aesBefore)
{
    using Status = ZipPackage::OpenResult::Status;
    // A file that is not a package shows its message on the status line and in a warning dialog.
    if (result.status == Status::NotAPackage) {
        // The line must not keep an earlier package's outcome.
        m_context.setStatus(result.message);
        warn(result.message);
        return;
    }
    if (result.status == Status::Unprotected) {
        // A protected package was expected (a secret was given) and an open
        // one arrived: opening it is the user's informed choice.
        if (openAnyway(result.message))
            unpack(file, folder, PackageKey::Protection{}, aesBefore);
        else
            m_context.setStatus(result.message + QLatin1Char(' ') + tr("Nothing was unpacked."));
        return;
    }
    // Any other status that is not Opened only reports its message; nothing is read into a panel.
    if (result.status != Status::Opened) {
        m_context.setStatus(result.message);
        return;
    }
    // The information's first line names the algorithm; empty information gives an empty name,
    // which names no algorithm.
    const auto algorithm = algorithmNamed(result.info.value(0));
    if (!algorithm) {
        m_context.setStatus(tr("Unpacked into %1; its information names no algorithm of this program.").arg(folder));
        return;
    }
    const QString unpacked = tr("Unpacked %1 Files Into %2").arg(result.extracted.size()).arg(folder);
    m_context.setStatus(result.note.isEmpty() ? unpacked : unpacked + QLatin1Char(' ') + result.note);
    QWidget* page = m_tab.page(*algorithm);
    // The unpack folder with its final delimiter is the base for the information; a non-empty
    // return is the panel's complaint and stops before engine setup.
    const QString message = PanelInfo::readInfo(page, *algorithm, result.info, folder + m_context.state.FILE_DELIM);
    m_tab.showAlgorithm(*algorithm);
    // An AES package's own key stays in the AES panel; for any other algorithm the AES panel gets
    // back its earlier key and selections.
    if (*algorithm != Algorithm::AES)
        restoreAesSettings(m_tab.page(Algorithm::AES), aesBefore);
    if (!message.isEmpty()) {
        m_context.setStatus(message);
        return;
    }
    // Reached only when the information was read without complaint.
    setUpEngine(m_tab, *algorithm);
}
