#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class PassphraseFields;
class QRadioButton;

// What the RSA panel's key file buttons ask: which key to export and its
// optional passphrase, the passphrase of an encrypted key file being
// imported, and the key file's name. Tests answer through the hooks instead
// of modal dialogs.
class RsaKeyDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Export, Import };

    struct Answer {
        bool privateKey = false;
        QString passphrase; // empty: the private key is written unencrypted
    };

    enum class FileMode { Open, Save };

    // privateAvailable: the panel holds a private exponent to export.
    RsaKeyDialog(Purpose purpose, bool privateAvailable, QWidget* parent = nullptr);

    // Shows the dialog through the dialog service; nothing when cancelled.
    static std::optional<Answer> ask(Purpose purpose, bool privateAvailable, QWidget* parent);

    // The key file's name from a file dialog; empty when cancelled.
    static QString chooseFile(FileMode mode, QWidget* parent);

    Answer answer() const;

private:
    void updateState();
    void accept() override;

    Purpose m_purpose;
    QRadioButton* m_public = nullptr;
    QRadioButton* m_private = nullptr;
    PassphraseFields* m_passphrase = nullptr;
};
