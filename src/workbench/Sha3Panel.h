#pragma once

#include "PanelSettings.h"
#include "WorkbenchContext.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Action;
enum class Shortcut;

// The "SHA3" panel: SHA-3 digests ("Classical") or SHAKE output of a chosen
// number of bytes ("Extended") of a text or a file. The SHAKE size list and
// byte count are shown only for "Extended". A file is hashed as a task off
// the window's thread, followed by the Encrypt tab's progress strip.
class Sha3Panel : public QWidget {
    Q_OBJECT
public:
    Sha3Panel(WorkbenchContext& context, QWidget* parent = nullptr);

    Sha3PanelSettings settings() const;
    void SetSHA3Engine();
    void hideSizeControls();

    void SHAHshBtnClick();
    void SHAHshFleBtnClick();
    // A file hash of this panel is running.
    bool hashTaskRunning() const { return m_hashAction != nullptr; }
    // The button a keyboard shortcut of the window stands for: hashing is
    // this panel's encryption, of the text and of the file.
    QPushButton* shortcutButton(Shortcut which) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SHACMBTYPEChange(int position);
    void SHAEdit1DblClick();
    void showSizeControls(bool shown);
    void endHashTask(const QString& message);
    void buildLayout();

    WorkbenchContext& m_context;
    QComboBox* m_type;
    QComboBox* m_format;
    QComboBox* m_length;
    QComboBox* m_size;
    QLabel* m_sizeCaption;
    QLineEdit* m_outputBytes;
    QLabel* m_outputBytesCaption;
    QPlainTextEdit* m_text;
    QPushButton* m_hashText;
    QPlainTextEdit* m_textHash;
    QLineEdit* m_file;
    QPushButton* m_hashFile;
    QPlainTextEdit* m_fileHash;
    Action* m_hashAction = nullptr;
};
