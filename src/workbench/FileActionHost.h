#pragma once

#include "Algorithm.h"
#include "BatchLayout.h"

#include <QString>
#include <QStringList>

#include <functional>

class TaskStrip;

// The file settings a history record keeps, as the panel's selectors show
// them when the action starts, and that panel: the user may switch to
// another one while a file is being encrypted.
struct FileRecordSettings {
    QString mode;
    QString format;
    QString keyLength;
    QString key;
    Algorithm panel = Algorithm::AES;
};

// What the file buttons reach outside their panel: the batch box and the
// selected-files list of the Encrypt tab, the history, and the progress
// strip that shows a running file operation.
struct FileActionHost {
    std::function<bool()> batchTicked;
    std::function<QStringList()> listEntries;
    // The entries with the folder each one's layout is counted from.
    std::function<QList<BatchLayout::Entry>()> batchEntries;
    std::function<void()> clearList;
    std::function<void(const QString& source, const QString& destination, const FileRecordSettings&)> writeRecord;
    std::function<void()> refreshHistory;
    // The Encrypt tab's file selection; the chosen files, none when cancelled.
    std::function<QStringList()> chooseFiles;
    // The first file of the selection's last use, shared by every field.
    QString lastChosenFile;
    // The folder the next selection's dialog opens in; empty: where the
    // dialog would open anyway. Taken by that selection.
    QString dialogFolder;
    TaskStrip* strip = nullptr;

    // A file field's double click: the selection's first file, or after a
    // cancelled selection the name it chose last time, as the dialog
    // remembers it.
    QString chooseForField()
    {
        const QStringList chosen = chooseFiles();
        if (!chosen.isEmpty())
            lastChosenFile = chosen.front();
        return lastChosenFile;
    }
};
