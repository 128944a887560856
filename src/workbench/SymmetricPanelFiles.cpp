// The file side of the symmetric panels: the file fields' handlers, the two
// file buttons, the batch over the selected-files list, and the running of
// every engine call as a task off the window's thread.
#include "SymmetricPanel.h"

#include "ExistingFileQuestion.h"
#include "PanelControls.h"
#include "TaskStrip.h"

#include "core/Action.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace PanelControls;

namespace {

FileNaming::Cipher cipherOf(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AESGCM: return FileNaming::Cipher::AESGCM;
    case Algorithm::SPECK: return FileNaming::Cipher::SPECK;
    case Algorithm::Salsa: return FileNaming::Cipher::Salsa;
    default: return FileNaming::Cipher::AES;
    }
}

} // namespace

// One press of a file button: the files still to do and what to give back
// when it ends.
struct SymmetricPanel::FileRun {
    bool encrypt = true;
    bool batch = false;
    QList<BatchLayout::Entry> entries; // the batch's list entries
    // Where a batch writes: empty beside each file, else in the entries'
    // layout under this folder.
    QString outputFolder;
    int index = 0;
    int count = 1;
    bool savedUseEncExtension = false;
    bool recorded = false;
    FileRecordSettings record;
    QPointer<Action> action; // the file under way
    // A batch is one action for the strip: its bytes over all its files.
    QPointer<ExternalAction> batchAction;
    qint64 batchBytes = 0;
    qint64 bytesBefore = 0;
    // Folders the batch made under its output folder, outermost first; the
    // empty ones go when it ends.
    QStringList madeFolders;
    QSet<QString> written;
    // A batch decryption asks once what to do with files that exist.
    std::optional<ExistingFileQuestion::Answer> existingAnswer;
    // What the closing message reports: the files done, their size, the time.
    QElapsedTimer clock;
    int done = 0;
    qint64 bytes = 0;
    QString lastInput;
    QString lastOutput;
};

namespace {

// "Encrypted report.pdf → report.pdf.enc (12.4 MB in 0.8 s)", or the count
// for a batch.
QString outcomeMessage(bool encrypt, int done, const QString& input, const QString& output, qint64 bytes,
                       qint64 milliseconds, const QString& outputFolder)
{
    const QLocale locale;
    const QString size = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    const QString seconds = locale.toString(double(milliseconds) / 1000.0, 'f', 1);
    if (done == 1) {
        const QString in = QFileInfo(input).fileName();
        const QString out = QFileInfo(output).fileName();
        return encrypt ? SymmetricPanel::tr("Encrypted %1 → %2 (%3 in %4 s)").arg(in, out, size, seconds)
                       : SymmetricPanel::tr("Decrypted %1 → %2 (%3 in %4 s)").arg(in, out, size, seconds);
    }
    if (!outputFolder.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(outputFolder);
        return encrypt
            ? SymmetricPanel::tr("Encrypted %n file(s) into %3 (%1 in %2 s)", nullptr, done).arg(size, seconds, folder)
            : SymmetricPanel::tr("Decrypted %n file(s) into %3 (%1 in %2 s)", nullptr, done).arg(size, seconds, folder);
    }
    return encrypt ? SymmetricPanel::tr("Encrypted %n file(s) (%1 in %2 s)", nullptr, done).arg(size, seconds)
                   : SymmetricPanel::tr("Decrypted %n file(s) (%1 in %2 s)", nullptr, done).arg(size, seconds);
}

} // namespace

void SymmetricPanel::wireFileControls()
{
    onClick(m_encryptFile, m_context.status, [this] { encryptFileClick(); });
    onClick(m_decryptFile, m_context.status, [this] { decryptFileClick(); });
    const auto enter = [this](QLineEdit* field, bool plain) {
        onEnter(field, [this, field, plain] {
            if (field->text().isEmpty())
                m_context.setStatus(tr("Double Click to Locate File."));
            setFileFlags(plain, !plain);
        });
    };
    enter(m_plainFile, true);
    enter(m_encryptedFile, false);
    m_plainFile->installEventFilter(this);
    m_encryptedFile->installEventFilter(this);
    for (QLineEdit* field : {m_plainFile, m_encryptedFile})
        connect(field, &QLineEdit::textEdited, this, [field] { forgetRecalledFileText(field); });
}

bool SymmetricPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == m_plainFile || watched == m_encryptedFile)) {
        auto* field = static_cast<QLineEdit*>(watched);
        ErrorReport::run([&] { fileFieldDoubleClick(field); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// After a cancelled selection the field gets the name the selection chose
// last time, as the dialog remembers it.
void SymmetricPanel::fileFieldDoubleClick(QLineEdit* field)
{
    FileActionHost* host = m_context.files;
    if (!host || !host->chooseFiles)
        return;
    // The AES GCM output field's dialog opens where that output lies.
    if (m_algorithm == Algorithm::AESGCM && field == m_encryptedFile)
        host->dialogFolder = FileNaming::dialogFolderOf(field->text());
    field->setText(host->chooseForField());
    forgetRecalledFileText(field);
}

FileRecordSettings SymmetricPanel::recordSettings() const
{
    return {m_mode->currentText(), m_format->currentText(), m_keyLength->currentText(), m_key->text(), m_algorithm};
}

bool SymmetricPanel::fileChecked(const FileChecks& checks, QLineEdit* field)
{
    if (FileActionHost* host = m_context.files; host && host->strip && host->strip->busy()) {
        m_context.setStatus(tr("Another operation is running: wait until it ends or cancel it."));
        return false;
    }
    if (checks.key && !keyChecked())
        return false;
    if (checks.field && field->text().isEmpty()) {
        m_context.setStatus(tr("You must select a File to Encrypt. Select from List above or Double Click here."));
        field->setFocus();
        return false;
    }
    return true;
}

FileNaming::Fields SymmetricPanel::fileFields() const
{
    return {m_plainFile->text(), m_encryptedFile->text(), m_tagFile ? m_tagFile->text() : QString()};
}

void SymmetricPanel::showFileFields(const FileNaming::Fields& fields)
{
    m_plainFile->setText(fields.source);
    m_encryptedFile->setText(fields.destination);
    if (m_tagFile)
        m_tagFile->setText(fields.tag);
}

// After a run the fields name what it read and wrote; none of them is a name
// the user gave for the next action.
void SymmetricPanel::showFinishedFileFields(const FileNaming::Fields& fields)
{
    setRecalledFileText(m_plainFile, fields.source);
    setRecalledFileText(m_encryptedFile, fields.destination);
    if (m_tagFile)
        setRecalledFileText(m_tagFile, fields.tag);
}

namespace {

// False for Cancel.
bool applyExistingAnswer(ExistingFileQuestion::Answer answer, FileNaming::Step& step, const QString& keptAs)
{
    switch (answer) {
    case ExistingFileQuestion::Answer::Replace: return true;
    case ExistingFileQuestion::Answer::KeepBoth:
        step.output = keptAs;
        step.done.source = keptAs;
        return true;
    case ExistingFileQuestion::Answer::Cancel: break;
    }
    return false;
}

} // namespace

// A decryption replaces an existing file without asking only when the user
// named it in the plain field for this action; a name the application put
// there (a reopened history entry, the source just encrypted) or derived
// may be the user's original. False when the user cancels.
bool SymmetricPanel::settleExistingOutput(FileNaming::Step& step, FileRun& run)
{
    if (!FileNaming::fileExists(step.output))
        return true;
    // A batch puts its own names into the field: none is the user's.
    if (!run.batch && step.output == m_plainFile->text() && !isRecalledFileText(m_plainFile))
        return true;
    const QString keptAs = FileNaming::keepBothName(step.output);
    if (!run.existingAnswer) {
        const ExistingFileQuestion::Answer answer = ExistingFileQuestion::ask(this, step.output, keptAs, run.batch);
        if (run.batch)
            run.existingAnswer = answer;
        return applyExistingAnswer(answer, step, keptAs);
    }
    return applyExistingAnswer(*run.existingAnswer, step, keptAs);
}

void SymmetricPanel::encryptFileClick()
{
    FileActionHost* host = m_context.files;
    const bool batch = host && host->batchTicked && host->batchTicked();
    // A batch takes its files from the list, not from the field.
    FileChecks checks = encryptionChecks();
    checks.field = checks.field && !batch;
    if (m_fileRun || !fileChecked(checks, m_plainFile))
        return;
    // The history record names the selectors' entries: a selector left
    // without one is refused before any file is written.
    for (QComboBox* selector : {m_mode, m_format, m_keyLength}) {
        if (selector->currentIndex() < 0) {
            m_context.setStatus(tr("Choose the mode, the format and the key length before encrypting."));
            selector->setFocus();
            return;
        }
    }
    auto run = std::make_shared<FileRun>();
    run->encrypt = true;
    run->batch = batch;
    run->savedUseEncExtension = m_context.state.USEENCEXT_FLG;
    run->record = recordSettings();
    if (run->batch) {
        run->entries = batchEntriesOf(host);
        if (!chooseBatchOutput(*run))
            return;
        run->count = static_cast<int>(run->entries.size());
        m_context.state.USEENCEXT_FLG = true;
    }
    beginFileRun(run);
}

void SymmetricPanel::decryptFileClick()
{
    FileActionHost* host = m_context.files;
    const bool batch = host && host->batchTicked && host->batchTicked();
    FileChecks checks = decryptionChecks();
    checks.field = checks.field && !batch;
    if (m_fileRun || !fileChecked(checks, m_encryptedFile))
        return;
    auto run = std::make_shared<FileRun>();
    run->encrypt = false;
    run->batch = batch;
    run->savedUseEncExtension = m_context.state.USEENCEXT_FLG;
    if (run->batch) {
        // Only the encrypted files: the tags and anything else in the list
        // are passed over.
        const FileNaming::Cipher cipher = cipherOf(m_algorithm);
        run->entries = batchEntriesOf(host);
        run->entries.removeIf([cipher](const BatchLayout::Entry& entry) {
            return BatchLayout::plainNameOf(cipher, QFileInfo(entry.path).fileName()).isEmpty();
        });
        if (run->entries.isEmpty()) {
            m_context.setStatus(tr("The list holds no encrypted file (a name ending in .enc) to decrypt."));
            return;
        }
        if (!chooseBatchOutput(*run))
            return;
        run->count = static_cast<int>(run->entries.size());
    }
    beginFileRun(run);
}

QList<BatchLayout::Entry> SymmetricPanel::batchEntriesOf(FileActionHost* host)
{
    if (host->batchEntries)
        return host->batchEntries();
    QList<BatchLayout::Entry> entries;
    for (const QString& path : host->listEntries ? host->listEntries() : QStringList())
        entries.append({path, QString()});
    return entries;
}

// Files that came from a folder may go into a folder of the user's, in the
// same layout, or beside each file as single files do. False when the user
// cancels.
bool SymmetricPanel::chooseBatchOutput(FileRun& run)
{
    if (std::none_of(run.entries.begin(), run.entries.end(),
                     [](const BatchLayout::Entry& entry) { return !entry.root.isEmpty(); }))
        return true;
    enum { IntoFolder, BesideEach, Cancel };
    ChoiceRequest request;
    request.objectName = QStringLiteral("BatchOutputQuestion");
    request.title = run.encrypt ? tr("Encrypt all files") : tr("Decrypt all files");
    request.text = run.encrypt ? tr("The list holds the files of a folder. Write the encrypted files into a folder you "
                                    "choose, in the same layout of subfolders, or beside each file?")
                               : tr("The list holds the files of a folder. Write the decrypted files into a folder you "
                                    "choose, in the same layout of subfolders, or beside each file?");
    request.buttons = {{QStringLiteral("IntoFolderBtn"), tr("Into a folder…"), ChoiceRequest::Role::Accept},
                       {QStringLiteral("BesideEachBtn"), tr("Beside each file"), ChoiceRequest::Role::Accept},
                       {QStringLiteral("CancelBtn"), QString(), ChoiceRequest::Role::Reject, true}};
    request.defaultButton = IntoFolder;
    request.escapeButton = Cancel;
    switch (Dialogs::service().choose(this, request)) {
    case IntoFolder: {
        FileDialogRequest folder;
        folder.caption = run.encrypt ? tr("Folder for the encrypted files") : tr("Folder for the decrypted files");
        run.outputFolder = Dialogs::service().folder(this, folder);
        return !run.outputFolder.isEmpty();
    }
    case BesideEach: return true;
    default: return false;
    }
}

void SymmetricPanel::beginFileRun(const std::shared_ptr<FileRun>& run)
{
    m_fileRun = run;
    setActionsEnabled(false);
    run->clock.start();
    if (run->batch)
        startBatchAction();
    runNextFile();
}

// One action for the whole batch, so the strip shows one progress: the
// bytes of all its files, and which file is under way. Its Cancel reaches
// the file's own action.
void SymmetricPanel::startBatchAction()
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    const std::weak_ptr<FileRun> weak = run;
    auto* action = new ExternalAction(
        BatchLayout::batchName(run->entries),
        [weak] {
            if (const std::shared_ptr<FileRun> running = weak.lock(); running && running->action)
                running->action->cancel();
        },
        this);
    for (const BatchLayout::Entry& entry : run->entries)
        run->batchBytes += QFileInfo(entry.path).size();
    action->setBytesTotal(run->batchBytes);
    run->batchAction = action;
    action->start();
    FileActionHost* host = m_context.files;
    if (host && host->strip)
        host->strip->follow(action, 1, run->count);
}

void SymmetricPanel::runNextFile()
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    const FileNaming::Cipher cipher = cipherOf(m_algorithm);
    FileActionHost* host = m_context.files;
    while (run->index < run->count) {
        if (run->batchAction && run->batchAction->isCancelRequested()) {
            endFileRun(tr("Cancelled."), RunEnd::Cancelled);
            return;
        }
        FileNaming::Step step;
        try {
            if (run->batch) {
                const BatchLayout::Entry& entry = run->entries.at(run->index);
                const std::optional<FileNaming::Fields> fields = run->encrypt
                    ? BatchLayout::encryptionFields(cipher, entry, run->outputFolder)
                    : BatchLayout::decryptionFields(cipher, entry, run->outputFolder);
                if (!fields) {
                    ++run->index;
                    continue;
                }
                showFileFields(*fields);
            }
            step = run->encrypt ? FileNaming::encryptionStep(cipher, fileFields(), m_context.state.USEENCEXT_FLG)
                                : FileNaming::decryptionStep(cipher, fileFields());
            if (!run->encrypt && !step.skip && !settleExistingOutput(step, *run)) {
                endFileRun(run->done == 0
                               ? tr("Nothing was decrypted; %1 was left as it was.").arg(step.output)
                               : tr("Stopped after %n decrypted file(s); %1 was left as it was.", nullptr, run->done)
                                     .arg(step.output),
                           RunEnd::Cancelled);
                return;
            }
            showFileFields(step.now);
            // A batch passes over a list entry that is gone; a single file
            // that is not there is said so.
            if (step.skip && !run->batch) {
                endFileRun(FileNaming::missingFileMessage(step.input), RunEnd::Failed);
                return;
            }
            if (step.skip) {
                ++run->index;
                continue;
            }
            if (run->batch && !prepareBatchOutput(step, *run))
                return;
            startFileTask(step);
        } catch (const std::exception& error) {
            const QString text = ErrorReport::textOf(error);
            endFileRun(QString(), RunEnd::Failed, text);
            ErrorReport::show(text);
        }
        return;
    }
    if (run->encrypt) {
        if (host && host->refreshHistory)
            host->refreshHistory();
        if (run->batch && host && host->clearList)
            host->clearList();
    }
    endFileRun(run->done == 0 ? QString()
                              : outcomeMessage(run->encrypt, run->done, run->lastInput, run->lastOutput, run->bytes,
                                               run->clock.elapsed(), run->outputFolder));
}

// Two files of a batch never end up under one name (two files added alone
// from different folders, into one output folder), and the folders of the
// layout exist before the engine writes there. False when the run ended.
bool SymmetricPanel::prepareBatchOutput(const FileNaming::Step& step, FileRun& run)
{
    if (run.written.contains(step.output)) {
        endFileRun(tr("%1 would replace a file this batch wrote: nothing more was written.").arg(step.output),
                   RunEnd::Failed);
        return false;
    }
    run.written.insert(step.output);
    if (!run.outputFolder.isEmpty())
        run.madeFolders += BatchLayout::makeFolders(step.output);
    return true;
}

void SymmetricPanel::startFileTask(const FileNaming::Step& step)
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    auto* action = new WorkAction(QFileInfo(step.input).fileName(), fileWork(step, run->encrypt), this);
    action->setBytesTotal(QFileInfo(step.input).size());
    run->action = action;
    FileActionHost* host = m_context.files;
    if (ExternalAction* batch = run->batchAction) {
        batch->reportItem(run->index + 1, run->count);
        connect(action, &Action::progressChanged, batch, [batch, run](qint64 done, qint64, int) {
            batch->reportBytes(run->bytesBefore + done, run->batchBytes);
        });
    } else if (host && host->strip) {
        host->strip->follow(action, run->index + 1, run->count);
    }

    connect(action, &Action::finished, this, [this, run, step](const QVariant& result) {
        if (m_fileRun != run)
            return;
        if (result.toInt() != 0) {
            endFileRun(m_algorithm == Algorithm::AESGCM
                           ? tr("Authentication failed: the file, the tag or the key is wrong.")
                           : tr("The file cannot be decrypted: the file or the key is wrong."),
                       RunEnd::Failed);
            return;
        }
        showFinishedFileFields(step.done);
        ++run->done;
        const qint64 size = QFileInfo(step.input).size();
        run->bytes += size;
        run->bytesBefore += size;
        if (run->batchAction)
            run->batchAction->reportBytes(run->bytesBefore, run->batchBytes);
        run->lastInput = step.input;
        run->lastOutput = step.output;
        if (run->encrypt) {
            FileActionHost* files = m_context.files;
            if (files && files->writeRecord) {
                ErrorReport::run([&] { files->writeRecord(step.input, m_encryptedFile->text(), run->record); });
                run->recorded = true;
            }
        }
        ++run->index;
        runNextFile();
    });
    connect(action, &Action::failed, this, [this, run](const QString& message) {
        if (m_fileRun == run)
            endFileRun(message, RunEnd::Failed);
    });
    connect(action, &Action::cancelled, this, [this, run] {
        if (m_fileRun == run)
            endFileRun(tr("Cancelled."), RunEnd::Cancelled);
    });
    action->start();
}

void SymmetricPanel::endFileRun(const QString& message, RunEnd end, const QString& failure)
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    m_fileRun.reset();
    if (!run)
        return;
    m_context.state.USEENCEXT_FLG = run->savedUseEncExtension;
    // The file under way left nothing (its output is whole or absent); the
    // folders made for the files that were not written go too.
    BatchLayout::removeEmptyFolders(run->madeFolders);
    if (ExternalAction* batch = run->batchAction) {
        switch (end) {
        case RunEnd::Done: batch->endFinished(run->done); break;
        case RunEnd::Failed: batch->endFailed(failure.isEmpty() ? message : failure); break;
        case RunEnd::Cancelled: batch->endCancelled(); break;
        }
    }
    FileActionHost* host = m_context.files;
    // Records written before a failure or a cancel show in the list at once.
    if (run->recorded && run->index < run->count && host && host->refreshHistory)
        ErrorReport::run([&] { host->refreshHistory(); });
    if (host && host->strip)
        host->strip->finish(message);
    setActionsEnabled(true);
    if (!message.isEmpty())
        m_context.setStatus(message);
}

void SymmetricPanel::setActionsEnabled(bool enabled)
{
    for (QPushButton* action : {m_encrypt, m_decrypt, m_generate, m_encryptFile, m_decryptFile})
        action->setEnabled(enabled);
}
