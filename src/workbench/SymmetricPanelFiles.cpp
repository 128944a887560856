// The file side of the symmetric panels: the file fields' handlers, the two
// file buttons, the batch over the selected-files list, and the running of
// every engine call as a task off the window's thread.
#include "SymmetricPanel.h"

#include "ExistingFileQuestion.h"
#include "PanelControls.h"
#include "TaskStrip.h"

#include "core/Action.h"
#include "core/ErrorReport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLocale>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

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
    QStringList sources; // the batch's list entries
    int index = 0;
    int count = 1;
    bool savedUseEncExtension = false;
    bool recorded = false;
    FileRecordSettings record;
    Action* action = nullptr;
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
                       qint64 milliseconds)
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

// A decryption replaces an existing file without asking only when the user
// named it in the plain field for this action; a name the application put
// there (a reopened history entry, the source just encrypted) or derived
// may be the user's original. False when the user cancels.
bool SymmetricPanel::settleExistingOutput(FileNaming::Step& step)
{
    if (!FileNaming::fileExists(step.output))
        return true;
    if (step.output == m_plainFile->text() && !isRecalledFileText(m_plainFile))
        return true;
    const QString keptAs = FileNaming::keepBothName(step.output);
    switch (ExistingFileQuestion::ask(this, step.output, keptAs)) {
    case ExistingFileQuestion::Answer::Replace: return true;
    case ExistingFileQuestion::Answer::KeepBoth:
        step.output = keptAs;
        step.done.source = keptAs;
        return true;
    case ExistingFileQuestion::Answer::Cancel: break;
    }
    return false;
}

void SymmetricPanel::encryptFileClick()
{
    if (m_fileRun || !fileChecked(encryptionChecks(), m_plainFile))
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
    FileActionHost* host = m_context.files;
    auto run = std::make_shared<FileRun>();
    run->encrypt = true;
    run->batch = host && host->batchTicked && host->batchTicked();
    run->savedUseEncExtension = m_context.state.USEENCEXT_FLG;
    run->record = recordSettings();
    if (run->batch) {
        run->sources = host->listEntries ? host->listEntries() : QStringList();
        run->count = static_cast<int>(run->sources.size());
        m_context.state.USEENCEXT_FLG = true;
    }
    m_fileRun = run;
    setActionsEnabled(false);
    run->clock.start();
    runNextFile();
}

void SymmetricPanel::decryptFileClick()
{
    if (m_fileRun || !fileChecked(decryptionChecks(), m_encryptedFile))
        return;
    auto run = std::make_shared<FileRun>();
    run->encrypt = false;
    run->savedUseEncExtension = m_context.state.USEENCEXT_FLG;
    m_fileRun = run;
    setActionsEnabled(false);
    run->clock.start();
    runNextFile();
}

void SymmetricPanel::runNextFile()
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    const FileNaming::Cipher cipher = cipherOf(m_algorithm);
    FileActionHost* host = m_context.files;
    while (run->index < run->count) {
        if (run->batch) {
            m_plainFile->setText(run->sources.at(run->index));
            m_encryptedFile->clear();
            if (m_tagFile)
                m_tagFile->clear();
        }
        FileNaming::Step step;
        try {
            step = run->encrypt ? FileNaming::encryptionStep(cipher, fileFields(), m_context.state.USEENCEXT_FLG)
                                : FileNaming::decryptionStep(cipher, fileFields());
            if (!run->encrypt && !step.skip && !settleExistingOutput(step)) {
                endFileRun(tr("Nothing was decrypted; %1 was left as it was.").arg(step.output));
                return;
            }
            showFileFields(step.now);
            // A batch passes over a list entry that is gone; a single file
            // that is not there is said so.
            if (step.skip && !run->batch) {
                endFileRun(FileNaming::missingFileMessage(step.input));
                return;
            }
            if (step.skip) {
                ++run->index;
                continue;
            }
            startFileTask(step);
        } catch (const std::exception& error) {
            endFileRun(QString());
            ErrorReport::show(ErrorReport::textOf(error));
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
                                               run->clock.elapsed()));
}

void SymmetricPanel::startFileTask(const FileNaming::Step& step)
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    auto* action = new WorkAction(QFileInfo(step.input).fileName(), fileWork(step, run->encrypt), this);
    action->setBytesTotal(QFileInfo(step.input).size());
    run->action = action;
    FileActionHost* host = m_context.files;
    if (host && host->strip)
        host->strip->follow(action, run->index + 1, run->count);

    connect(action, &Action::finished, this, [this, run, step](const QVariant& result) {
        if (m_fileRun != run)
            return;
        if (result.toInt() != 0) {
            endFileRun(m_algorithm == Algorithm::AESGCM
                           ? tr("Authentication failed: the file, the tag or the key is wrong.")
                           : tr("The file cannot be decrypted: the file or the key is wrong."));
            return;
        }
        showFinishedFileFields(step.done);
        ++run->done;
        run->bytes += QFileInfo(step.input).size();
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
            endFileRun(message);
    });
    connect(action, &Action::cancelled, this, [this, run] {
        if (m_fileRun == run)
            endFileRun(tr("Cancelled."));
    });
    action->start();
}

void SymmetricPanel::endFileRun(const QString& message)
{
    const std::shared_ptr<FileRun> run = m_fileRun;
    m_fileRun.reset();
    if (!run)
        return;
    m_context.state.USEENCEXT_FLG = run->savedUseEncExtension;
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
