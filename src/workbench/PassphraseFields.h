#pragma once

#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The passphrase of a dialog that protects or opens something: one field for
// a passphrase that exists, two (the second to confirm it) for a new one.
// Before its dialog closes it checks what was typed and says what is wrong
// beneath the fields, so the same rule holds in every dialog that asks.
class PassphraseFields : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        Existing, // opens something already protected: asked once
        New,      // protects something new: asked twice
    };

    // The fields are named objectName and "Confirm" + objectName.
    PassphraseFields(Kind kind, const QString& objectName, QWidget* parent);

    QString passphrase() const;
    void setFieldsEnabled(bool enabled);

    // Whether the dialog may close with this passphrase: one is given (unless
    // emptyAllowed) and both fields agree. Otherwise the problem is shown and
    // the passphrase field gets the focus.
    bool acceptable(bool emptyAllowed);

    // The OK and Cancel buttons of such a dialog, tied to its accept and reject.
    static void addOkCancel(QDialog* dialog, QVBoxLayout* layout);

private:
    void refuse(const QString& problem);

    Kind m_kind;
    QLineEdit* m_passphrase;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_problem;
};
