#pragma once

#include "core/DialogService.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace cryvault::testsupport {

// The dialog service of a test: each kind of dialog answers through the
// function the test set for it. A dialog the test did not expect never
// opens (no test waits on a modal box); it answers "cancel" and is noted in
// `unexpected`, which a test can check is empty.
class ScriptedDialogs : public DialogService {
public:
    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    std::function<QString(const FileDialogRequest&)> onOpenFile;
    std::function<QStringList(const FileDialogRequest&)> onOpenFiles;
    std::function<QString(const FileDialogRequest&)> onSaveFile;
    std::function<QString(const FileDialogRequest&)> onFolder;
    std::function<std::optional<QColor>(const QColor& start)> onColour;
    std::function<std::optional<QString>(const QString& label)> onText;
    std::function<int(const ChoiceRequest&)> onChoose;
    std::function<void(Severity, const QString& text)> onTell;
    // Given the application's own dialog to fill in by object name; returns
    // whether it was accepted.
    std::function<bool(QDialog&)> onExec;
    std::function<void(const QUrl&)> onOpenUrl;

    QStringList unexpected;

    QString openFile(QWidget*, const FileDialogRequest& request) override
    {
        return onOpenFile ? onOpenFile(request) : refuse<QString>("open file: " + request.caption);
    }
    QStringList openFiles(QWidget*, const FileDialogRequest& request) override
    {
        return onOpenFiles ? onOpenFiles(request) : refuse<QStringList>("open files: " + request.caption);
    }
    QString saveFile(QWidget*, const FileDialogRequest& request) override
    {
        return onSaveFile ? onSaveFile(request) : refuse<QString>("save file: " + request.caption);
    }
    QString folder(QWidget*, const FileDialogRequest& request) override
    {
        return onFolder ? onFolder(request) : refuse<QString>("folder: " + request.caption);
    }
    std::optional<QColor> colour(QWidget*, const QString& caption, const QColor& start) override
    {
        return onColour ? onColour(start) : refuse<std::optional<QColor>>("colour: " + caption);
    }
    std::optional<QString> text(QWidget*, const QString& title, const QString& label) override
    {
        return onText ? onText(label) : refuse<std::optional<QString>>("text: " + title);
    }
    int choose(QWidget*, const ChoiceRequest& request) override
    {
        if (onChoose)
            return onChoose(request);
        unexpected << "choice: " + request.text;
        return request.escapeButton;
    }
    void tell(QWidget*, Severity severity, const QString&, const QString& text) override
    {
        if (onTell)
            onTell(severity, text);
        else
            unexpected << "message: " + text;
    }
    bool exec(QDialog& dialog) override
    {
        return onExec ? onExec(dialog) : refuse<bool>("dialog: " + dialog.objectName());
    }
    void openUrl(const QUrl& address) override
    {
        if (onOpenUrl)
            onOpenUrl(address);
        else
            unexpected << "address: " + address.toString();
    }

private:
    template<typename Answer>
    Answer refuse(const QString& what)
    {
        unexpected << what;
        return Answer{};
    }
};

} // namespace cryvault::testsupport
