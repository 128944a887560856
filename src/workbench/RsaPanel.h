#pragma once

#include "PanelSettings.h"
#include "WorkbenchContext.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The "RSA" panel: key size, encoding and padding type, the three key
// numbers, texts to encrypt and to sign, and the file to save to.
class RsaPanel : public QWidget {
    Q_OBJECT
public:
    RsaPanel(WorkbenchContext& context, QWidget* parent = nullptr);

    RsaPanelSettings settings() const;
    void SetRSAEngine();

private:
    void buildLayout();

    WorkbenchContext& m_context;
    QComboBox* m_keyLength;
    QComboBox* m_format;
    QComboBox* m_type;
    QLineEdit* m_modulus;
    QLineEdit* m_privateExponent;
    QLineEdit* m_publicExponent;
    QPushButton* m_generateKeys;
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
};
