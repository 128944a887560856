#pragma once

#include "HistoryRecord.h"
#include "HistoryStoreFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The history store: one record per file encryption, with its settings and
// key, in the SQLite file "EncrpHist.cds" of the start folder. Every change
// is committed at once in a transaction of its own, and deleted records are
// overwritten in the file. The secret columns (Key, ExtraField, XtraKey,
// OrgMemo, OrgPhoto, EncMemo) are sealed under the store key; the other
// columns stay readable for sorting. Opening the file, setting aside what is
// no store and having the key are HistoryStoreFile's; this class reads and
// writes the records.
//
// Values are stored whole: keys, paths and names of any length come back as
// they were written.
class HistoryStore {
public:
    static constexpr const char* FileName = HistoryStoreFile::FileName;
    static constexpr const char* KeyFileName = HistoryStoreFile::KeyFileName;
    static constexpr const char* DefaultOrder = "OrgFilePath;DstFilePath";
    // A picture or text source is kept in its record only up to this size:
    // a larger one would swell the store with a copy of the file itself.
    static constexpr qint64 MaxKeptSourceBytes = qint64(4) << 20;

    using KeySources = HistoryStoreFile::KeySources;
    using OpenReport = HistoryStoreFile::OpenReport;
    // Loads a picture source and returns it as PNG bytes, or nothing when it
    // cannot be read. Pictures need the GUI library, so the window supplies it.
    using PictureReader = std::function<std::optional<QByteArray>(const QString& path)>;

    // What a record keeps of its source: the picture as PNG, or the text.
    struct SourceContent {
        std::optional<QByteArray> photo;
        std::optional<QString> memo;
    };

    // The desktop's secret store first, then the key file in folder.
    static KeySources desktopKeySources(const QString& folder);
    // The key file in folder only.
    static KeySources fileKeySources(const QString& folder);

    HistoryStore(QString folder, KeySources keySources);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens "EncrpHist.cds" in the folder, making an empty store when there
    // is none; a file that is not a history store is kept aside under a new
    // name and an empty store started. A store another program holds locked
    // is opened read-only instead, and never set aside. Throws when no store
    // can be had.
    void OpenHistoryStore();
    const OpenReport& openReport() const { return m_file.report(); }
    QString filePath() const { return m_file.filePath(); }
    bool isOpen() const { return m_file.isOpen(); }
    // Opened read-only because another program held the store: writes and
    // deletions throw.
    bool isReadOnly() const { return m_file.isReadOnly(); }

    // Records one file encryption: the record with exactly this source and
    // destination path (case-sensitive) is updated in place and keeps its ID;
    // otherwise a new one is added. A picture or text source of at most
    // MaxKeptSourceBytes is kept with it; a larger one is not. Returns the
    // record's ID. Throws when the record cannot be written; nothing of it is
    // then in the file.
    qint64 WriteHistoryRecord(const HistoryWrite& write);
    void setPictureReader(PictureReader reader) { m_pictureReader = std::move(reader); }
    const PictureReader& pictureReader() const { return m_pictureReader; }

    // The two halves of WriteHistoryRecord, for a caller that reads the
    // source elsewhere (decoding a photograph takes seconds): the record
    // without its source's content, whose columns keep what they held...
    qint64 writeRecordWithoutSource(const HistoryWrite& write);
    // ...whether the source is a picture or text of a size that is kept...
    static bool keepsSourceContent(const QString& path);
    // ...reading it, on any thread (nothing of what cannot be read)...
    static SourceContent readSourceContent(const QString& path, const PictureReader& pictureReader);
    // ...and keeping it in the record, when the record still exists for that
    // source; false when it does not.
    bool keepSourceContent(qint64 id, const QString& sourcePath, const SourceContent& content);

    // Removes the record for good; false when there is none with this ID.
    bool deleteRecord(qint64 id);

    // The order of the list, a field list such as "Mode;OrgFileName"
    // (ascending, field by field). Secret columns cannot be sorted on.
    void setOrder(const QString& fieldList);
    QString order() const { return m_order.join(u';'); }

    // The records' IDs in the current order.
    QList<qint64> ids() const;
    int count() const;
    std::optional<HistoryListEntry> listEntry(qint64 id) const;
    // The newest record (last updated, then last added) whose encrypted
    // file is exactly this path; nothing when there is none.
    std::optional<qint64> newestRecordWithDestination(const QString& destinationPath) const;
    // The whole record with its secrets opened.
    std::optional<HistoryRecord> record(qint64 id) const;
    // The newest record whose destination is exactly path, if any.
    std::optional<qint64> idWithDestination(const QString& path) const;

private:
    qint64 writeRecord(const HistoryWrite& write, const SourceContent& content);

    HistoryStoreFile m_file;
    QStringList m_order;
    PictureReader m_pictureReader;
};
