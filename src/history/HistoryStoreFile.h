#pragma once

#include "HistoryKeySource.h"
#include "StoreKey.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Opening the history store's file and keeping it usable: an empty store is
// made where there is none, a file that is no history store is kept aside, a
// store another program holds locked is opened read-only, a store or key
// file others could read is narrowed to its owner, and the store's key is
// had from where it was put. HistoryStore reads and writes the records
// through the connection and the key this opens.
class HistoryStoreFile {
public:
    static constexpr const char* FileName = "EncrpHist.cds";
    static constexpr const char* KeyFileName = "EncrpHist.key";

    using KeySources = std::vector<std::unique_ptr<HistoryKeySource>>;

    // What opening found, for the window to tell the user.
    struct OpenReport {
        // The key lives in the key file beside the store.
        bool usesFileKey = false;
        // The store's key could not be had: secrets show as unavailable and
        // nothing new can be recorded.
        bool keysUnavailable = false;
        // A file that was no history store of ours, kept under this name.
        QString keptAsidePath;
        // Another program held the store locked longer than the wait for a
        // lock: it was left as it is and opened read-only. The list shows
        // what can be read; nothing new is recorded or deleted.
        bool inUse = false;
        // The store or key file ("EncrpHist.cds", "EncrpHist.key") that
        // others could read and that is now its owner's alone.
        QStringList narrowedFiles;
    };

    HistoryStoreFile(QString folder, KeySources keySources);
    ~HistoryStoreFile();
    HistoryStoreFile(const HistoryStoreFile&) = delete;
    HistoryStoreFile& operator=(const HistoryStoreFile&) = delete;

    // Opens the store in the folder (closing it first when it is open).
    // Throws when no store can be had.
    void open();
    const OpenReport& report() const { return m_report; }
    QString filePath() const;
    bool isOpen() const { return m_open; }
    bool isReadOnly() const { return m_readOnly; }
    QSqlDatabase database() const;
    const StoreKey& key() const { return m_key; }
    // Throws, naming what was not done, when the store was opened read-only.
    void refuseWhenReadOnly(const char* what) const;

private:
    enum class Contents { Empty, Ours, Foreign, Locked };

    void openConnection(bool readOnly = false);
    void closeConnection();
    Contents inspect() const;
    void keepAside();
    void createSchema();
    void obtainKey();
    bool readRecordedKey(const QString& storeId, const QString& recordedSource, const QByteArray& keyCheck);
    void openReadOnly();
    QByteArray info(const QString& name) const;
    void setInfo(const QString& name, const QByteArray& value);

    QString m_folder;
    KeySources m_keySources;
    QString m_connection;
    bool m_open = false;
    bool m_readOnly = false;
    StoreKey m_key;
    OpenReport m_report;
};
