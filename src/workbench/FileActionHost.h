#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TaskStrip;

// The file settings a history record keeps, as the panel's selectors show them.
struct FileRecordSettings {
    QString mode;
    QString format;
    QString keyLength;
    QString key;
};

// What the file buttons reach outside their panel: the batch box and the
// selected-files list of the Encrypt tab, the history, and the progress
// strip that shows a running file operation.
struct FileActionHost {
    std::function<bool()> batchTicked;
    std::function<QStringList()> listEntries;
    std::function<void()> clearList;
    std::function<void(const QString& source, const QString& destination, const FileRecordSettings&)> writeRecord;
    std::function<void()> refreshHistory;
    TaskStrip* strip = nullptr;
};
