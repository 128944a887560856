#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QUrl;
class QWidget;

// What a file dialog is asked for. Empty fields leave the dialog's own
// choice (the folder it last showed, every file type).
struct FileDialogRequest {
    QString caption;
    QString folder;
    QString filter;
    // Save dialogs: the name proposed, the filter shown first and the suffix
    // added to a name typed without one.
    QString proposedName;
    QString selectedFilter;
    QString defaultSuffix;
};

// A message box with buttons of our own; the answer is the index of the
// button chosen.
struct ChoiceRequest {
    enum class Kind { Question, Warning };
    enum class Role { Accept, Destructive, Reject };
    struct Button {
        QString objectName;
        QString caption;
        Role role = Role::Accept;
        // The platform's own Cancel button (caption in the user's language).
        bool platformCancel = false;
    };
    Kind kind = Kind::Question;
    QString objectName;
    QString accessibleName;
    QString title;
    QString text;
    // A second paragraph beneath the text.
    QString details;
    QList<Button> buttons;
    // The button Enter gives (-1: the platform's choice) and the one Escape
    // (or closing the box) gives.
    int defaultButton = 0;
    int escapeButton = 0;
    // Yes and No as the platform names them (in the user's language): the
    // buttons are then Yes (0) and No (1).
    bool yesNo = false;
    // The text is shown as it is, never as rich text (it may come from the
    // network).
    bool plainText = false;
    // A question someone else waits for gives up after this long and
    // answers TimedOut; 0 waits for the user.
    int timeoutMs = 0;
    static constexpr int TimedOut = -2;

    // A Yes (0) / No (1) question whose default is No.
    static ChoiceRequest yesOrNo(Kind kind, const QString& title, const QString& text);
};

// Every dialog the windows ask the user through: file and folder choice,
// messages, questions and the application's own forms. The windows never
// open a standard dialog themselves, so a test installs its own service and
// no test ever waits on a modal dialog.
class DialogService {
public:
    enum class Severity { Information, Warning, Critical };

    virtual ~DialogService() = default;

    // Empty (or an empty list) when cancelled.
    virtual QString openFile(QWidget* parent, const FileDialogRequest& request);
    virtual QStringList openFiles(QWidget* parent, const FileDialogRequest& request);
    virtual QString saveFile(QWidget* parent, const FileDialogRequest& request);
    virtual QString folder(QWidget* parent, const FileDialogRequest& request);
    // Nothing when cancelled.
    virtual std::optional<QColor> colour(QWidget* parent, const QString& caption, const QColor& start);
    virtual std::optional<QString> text(QWidget* parent, const QString& title, const QString& label);

    virtual int choose(QWidget* parent, const ChoiceRequest& request);
    virtual void tell(QWidget* parent, Severity severity, const QString& title, const QString& text);
    // One of the application's own dialogs (a passphrase form); true when the
    // user accepted it.
    virtual bool exec(QDialog& dialog);
    virtual void openUrl(const QUrl& address);

    // A Yes/No question; true for Yes. The safe answer, No, is the default
    // unless the platform's choice is asked for.
    enum class YesNoDefault { No, Platform };
    bool askYesNo(QWidget* parent, const QString& title, const QString& text,
                  ChoiceRequest::Kind kind = ChoiceRequest::Kind::Question, YesNoDefault preferred = YesNoDefault::No);
};

namespace Dialogs {

// The service in use: the standard dialogs unless a test installed its own.
DialogService& service();
// Tests put their own service in (they keep ownership); nullptr puts the
// standard dialogs back.
void install(DialogService* service);

} // namespace Dialogs
