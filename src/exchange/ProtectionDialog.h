#pragma once

#include "zip/PackageKey.h"

#include <QDialog>

#include <functional>
#include <optional>

class PassphraseFields;
class QRadioButton;

// Asks how a new package is protected (making) or for the passphrase of a
// protected one (opening). Shown through the dialog service.
class ProtectionDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Make, Open };

    struct Answer {
        PackageKey::Protection::Kind kind = PackageKey::Protection::Kind::Open;
        QString passphrase;
    };

    explicit ProtectionDialog(Purpose purpose, QWidget* parent = nullptr);

    // Shows the dialog; nothing when cancelled.
    static std::optional<Answer> ask(Purpose purpose, QWidget* parent);

    Answer answer() const;

private:
    void updateState();
    void accept() override;

    Purpose m_purpose;
    QRadioButton* m_open = nullptr;
    QRadioButton* m_passphraseChoice = nullptr;
    QRadioButton* m_recipient = nullptr;
    PassphraseFields* m_passphrase = nullptr;
};
