#pragma once

#include "Algorithm.h"
#include "FileActionHost.h"
#include "FileNaming.h"
#include "WorkbenchContext.h"

#include "core/Task.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
enum class Shortcut;

// Object names of one symmetric panel's controls; the tag names are given
// only on the AES GCM panel.
struct SymmetricPanelNames {
    const char* mode;
    const char* format;
    const char* keyLength;
    const char* key;
    const char* generate;
    const char* plainMemo;
    const char* encryptedMemo;
    const char* encrypt;
    const char* decrypt;
    const char* plainFile;
    const char* encryptedFile;
    const char* encryptFile;
    const char* decryptFile;
    const char* tagMemo = nullptr;
    const char* tagFile = nullptr;
};

// The layout shared by the AES, AES GCM, SPECK and Salsa panels: settings
// selectors centred at the top, the key with its Generate button, the plain
// and encrypted text memos with the text buttons between them, and the file
// fields with their file buttons.
class SymmetricPanel : public QWidget {
    Q_OBJECT
public:
    QComboBox* modeSelector() const { return m_mode; }
    QComboBox* formatSelector() const { return m_format; }
    QComboBox* keyLengthSelector() const { return m_keyLength; }
    QLineEdit* keyField() const { return m_key; }
    QLineEdit* plainFileField() const { return m_plainFile; }
    QLineEdit* encryptedFileField() const { return m_encryptedFile; }
    QLineEdit* tagFileField() const { return m_tagFile; }
    // A file operation of this panel is running.
    bool fileTaskRunning() const { return m_fileRun != nullptr; }
    // The button a keyboard shortcut of the window stands for; none when
    // the panel has no such action.
    QPushButton* shortcutButton(Shortcut which) const;

    // Which of the two file fields the user entered last: a file clicked in
    // the selected-files list goes there. Entering a field sets its flag and
    // clears its partner's; entering the key or a memo clears both.
    struct FileFieldFlags {
        bool plain = false;
        bool encrypted = false;
    };
    FileFieldFlags& fileFieldFlags() { return m_fileFieldFlags; }
    const FileFieldFlags& fileFieldFlags() const { return m_fileFieldFlags; }
    // The SPECK and Salsa memos share the AES panel's enter handler, so
    // entering them clears the AES panel's flags, not their own.
    void shareMemoEnterWith(SymmetricPanel& aesPanel) { m_memoEnterClears = &aesPanel; }

protected:
    SymmetricPanel(Algorithm algorithm, const SymmetricPanelNames& names, WorkbenchContext& context, QWidget* parent);

    // The key check: a key field of blanks stops the action with a message
    // and the focus on the key field.
    bool keyChecked();
    // Shows a decrypted text by hiding the memo for a moment, without
    // blocking the window.
    void redrawAfterDecryption(QPlainTextEdit* memo);
    // The memos' enter handler: clears the AES panel's flags (this panel's
    // own on the AES panel).
    void clearAesFileFlags();

    // The file buttons. Which checks a button makes differs per panel.
    struct FileChecks {
        bool key;
        bool field;
    };
    virtual FileChecks encryptionChecks() const { return {true, true}; }
    virtual FileChecks decryptionChecks() const { return {true, true}; }
    // Copies the panel's settings into the window's engine (raising its
    // errors here, on the window's thread) and returns the work that runs a
    // copy of that engine, so the window's engine is never used off-thread.
    virtual Task::Work fileWork(const FileNaming::Step& step, bool encrypt) = 0;
    // The work of one file step: `operation(engine, input, output, tag)` on the
    // task's own engine, its progress and cancel flag tied to the task; the
    // operation's code is the task's result.
    template<typename Engine, typename Operation>
    static Task::Work engineWork(std::shared_ptr<Engine> engine, const FileNaming::Step& step, Operation operation)
    {
        return [engine, operation, input = FileNaming::toPath(step.input), output = FileNaming::toPath(step.output),
                tag = FileNaming::toPath(step.tag), label = step.input](TaskControl& control) {
            control.attach(*engine, label);
            return QVariant(operation(*engine, input, output, tag));
        };
    }
    virtual FileRecordSettings recordSettings() const;
    // The field-enter handlers: the field's own flag set, the other cleared.
    void setFileFlags(bool plainField, bool encryptedField) { m_fileFieldFlags = {plainField, encryptedField}; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    WorkbenchContext& m_context;
    QComboBox* m_mode;
    QLabel* m_modeCaption;
    QComboBox* m_format;
    QComboBox* m_keyLength;
    QLineEdit* m_key;
    QPushButton* m_generate;
    QPlainTextEdit* m_plain;
    QPushButton* m_encrypt;
    QPlainTextEdit* m_encrypted;
    QPushButton* m_decrypt;
    QPlainTextEdit* m_tag = nullptr;
    QLineEdit* m_plainFile;
    QPushButton* m_encryptFile;
    QLineEdit* m_encryptedFile;
    QPushButton* m_decryptFile;
    QLineEdit* m_tagFile = nullptr;

private:
    struct FileRun;
    void wireFileControls();
    void encryptFileClick();
    void fileFieldDoubleClick(QLineEdit* field);
    void decryptFileClick();
    bool fileChecked(const FileChecks& checks, QLineEdit* field);
    FileNaming::Fields fileFields() const;
    void showFileFields(const FileNaming::Fields& fields);
    void showFinishedFileFields(const FileNaming::Fields& fields);
    bool settleExistingOutput(FileNaming::Step& step, FileRun& run);
    static QList<BatchLayout::Entry> batchEntriesOf(FileActionHost* host);
    bool chooseBatchOutput(FileRun& run);
    void beginFileRun(const std::shared_ptr<FileRun>& run);
    void startBatchAction();
    void runNextFile();
    bool prepareBatchOutput(const FileNaming::Step& step, FileRun& run);
    void startFileTask(const FileNaming::Step& step);
    // How a run ended, for the action a batch runs under.
    enum class RunEnd { Done, Failed, Cancelled };
    void endFileRun(const QString& message, RunEnd end = RunEnd::Done, const QString& failure = QString());
    void setActionsEnabled(bool enabled);

    Algorithm m_algorithm;
    std::shared_ptr<FileRun> m_fileRun;
    FileFieldFlags m_fileFieldFlags;
    SymmetricPanel* m_memoEnterClears = this;

    QWidget* buildSettingsRow(Algorithm algorithm, const SymmetricPanelNames& names);
    QLayout* buildKeyRow(const SymmetricPanelNames& names);
    void buildLayout(QWidget* settings, QLayout* keyRow);
};
