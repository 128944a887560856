#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSet>
#include <QThreadPool>

class HistoryStore;

// The History list's model over the store. Building it reads only the
// records' IDs in the store's order; an entry's fields (and its key, the one
// secret the caption needs) are read when the entry is first shown, and the
// thumbnail of a picture source is loaded off the window's thread and filled
// in when it arrives.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DstFilePathRole,
        OrgFilePathRole,
        // "Picture", "Question", "Text", "Document", ... (historyIconName).
        IconNameRole,
    };

    static constexpr int EntryHeight = 90;
    static constexpr int ThumbnailSize = 80;

    HistoryListModel(HistoryStore& store, QString startFolder, QObject* parent = nullptr);
    ~HistoryListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Rebuilds the list from all records in the store's current order.
    void refresh();
    void setShowKeys(bool show);
    bool showKeys() const { return m_showKeys; }
    qint64 idAt(int row) const;

    // Waits for the thumbnails being loaded (tests, shutdown).
    void waitForThumbnails();
    // How many entries have been read from the store since the last refresh.
    int entriesBuilt() const { return m_entriesBuilt; }

signals:
    void thumbnailsSettled();

private:
    struct Entry {
        QString caption;
        QString orgFilePath;
        QString dstFilePath;
        bool picture = false;
    };
    // Builds (once, then from the cache) the entry of the record at this
    // position of the list.
    const Entry* AddHistoryListItem(int row) const;
    void requestThumbnail(qint64 id, const QString& path) const;
    void thumbnailLoaded(quint64 generation, qint64 id, const QImage& image);
    static QIcon kindIcon(const QString& name);

    HistoryStore& m_store;
    QString m_startFolder;
    QList<qint64> m_ids;
    QHash<qint64, int> m_rows;
    mutable QCache<qint64, Entry> m_entries;
    // Thumbnails by record ID: a null image means the picture could not be loaded.
    QHash<qint64, QImage> m_thumbnails;
    mutable QSet<qint64> m_loading;
    mutable QThreadPool m_loader;
    quint64 m_generation = 0;
    mutable int m_entriesBuilt = 0;
    bool m_showKeys = false;
};

// A picture file as the list's thumbnail, scaled within size × size; a null
// image when it cannot be read.
QImage loadHistoryThumbnail(const QString& path, int size);
// A picture file as PNG bytes for the store, or nothing.
std::optional<QByteArray> readPictureAsPng(const QString& path);
