#pragma once

#include "PanelSettings.h"
#include "RsaKeyWork.h"
#include "WorkbenchContext.h"

#include "core/Action.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TaskStrip;
enum class Shortcut;

// The "RSA" panel: key size, encoding and padding type, the three key
// numbers, texts to encrypt and to sign, and the file to save to; key files
// are imported and exported in the standard PEM and DER forms.
//
// Key generation and the key file work run as actions off the window's thread
// in the Encrypt tab's progress strip; their Cancel frees the panel at once.
class RsaPanel : public QWidget {
    Q_OBJECT
public:
    RsaPanel(WorkbenchContext& context, QWidget* parent = nullptr);

    RsaPanelSettings settings() const;
    void SetRSAEngine();

    // Key generation or key file work is running.
    bool keyTaskRunning() const { return m_keyAction != nullptr; }
    // The button a keyboard shortcut of the window stands for: the text
    // buttons; RSA has no file buttons.
    QPushButton* shortcutButton(Shortcut which) const;

    // Which memo "Save" writes: the one of the encrypted text or of the
    // signature the user entered last; entering a key field clears both.
    struct MemoFlags {
        bool encrypted = false;
        bool signature = false;
    };
    MemoFlags& memoFlags() { return m_memoFlags; }
    const MemoFlags& memoFlags() const { return m_memoFlags; }
    // The format position the key fields are written in (RSACMBFormt's
    // position before its latest change).
    int heldFormat() const { return m_heldFormat; }

private:
    void RSAGenKeyBtnClick();
    void RSAEncBtnClick();
    void RSADecBtnClick();
    void RSASgnBtnClick();
    void RSAVerfBtnClick();
    void RSASavFleBtnClick();
    void RSAEdit4DblClick();
    void RSACMBFormtChange(int position);
    void RSACMBTypeChange(int position);
    void RSAEditKey1Change();
    void importKeyClick();
    void exportKeyClick();

    bool keyChecked();
    RsaKeyWork::KeyTexts fieldKeys() const;
    void showKeys(const RsaKeyWork::KeyTexts& keys);
    void setMemoFlags(bool encryptedMemo, bool signatureMemo);

    // Runs work as the panel's key task: progress strip with Cancel, the
    // actions disabled meanwhile. done or failed runs on the window's thread
    // unless the task was cancelled.
    bool startKeyTask(const QString& label, Task::Work work, std::function<void(const QVariant&)> done,
                      std::function<void(const QString&)> failed);
    void abandonKeyTask();
    void endKeyTask();
    void releaseStrip();
    void setActionsEnabled(bool enabled);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildLayout();

    WorkbenchContext& m_context;
    QComboBox* m_keyLength;
    QComboBox* m_format;
    QComboBox* m_type;
    QLineEdit* m_modulus;
    QLineEdit* m_privateExponent;
    QLineEdit* m_publicExponent;
    QPushButton* m_generateKeys;
    QPushButton* m_importKey;
    QPushButton* m_exportKey;
    QPlainTextEdit* m_plain;
    QPushButton* m_encrypt;
    QPlainTextEdit* m_encrypted;
    QPushButton* m_decrypt;
    QPlainTextEdit* m_toSign;
    QPushButton* m_sign;
    QPlainTextEdit* m_signature;
    QPushButton* m_verify;
    QLineEdit* m_saveFile;
    QPushButton* m_save;
    MemoFlags m_memoFlags;
    int m_heldFormat = 0;

    QPointer<Action> m_keyAction;
    QPointer<TaskStrip> m_strip;
    QMetaObject::Connection m_cancelConnection;
    QMetaObject::Connection m_takenConnection;
};
