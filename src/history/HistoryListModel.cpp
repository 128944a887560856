/*
 * Serves the History list from the store. refresh takes every record ID in the store's order, and
 * data builds an entry the first time its row is asked for, keeping it in a cache. Picture sources
 * get thumbnails loaded on a two-thread pool; each result is stored per ID and announced for its
 * row, and thumbnailsSettled fires once no load is pending. Each refresh raises a generation
 * number that every load carries, so results of loads started before the refresh are dropped when
 * they arrive.
 */
#include "HistoryListModel.h"

#include "HistoryRecord.h"
#include "HistorySourceKind.h"
#include "HistoryStore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// Entries read from the store and kept for redrawing; scrolling further
// reads the next ones.
constexpr int CachedEntries = 2000;
// Kind icons are drawn at this size in the middle of the thumbnail's square.
constexpr int KindIconSize = 48;

// Every entry's picture takes the same square, so that the captions line up.
QPixmap framed(const QPixmap& picture)
{
    // Example: an 80 × 40 thumbnail is drawn at (0, 20) in the 80 × 80 square, and the rest stays
    // transparent.
    QPixmap square(HistoryListModel::ThumbnailSize, HistoryListModel::ThumbnailSize);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawPixmap((square.width() - picture.width()) / 2, (square.height() - picture.height()) / 2, picture);
    return square;
}

} // namespace

QImage loadHistoryThumbnail(const QString& path, int size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // When the reader can report the size first, it scales while decoding, so a large photo is
    // never held at full size; 4000 × 2000 with size 80 is read as 80 × 40.
    if (full.isValid() && (full.width() > size || full.height() > size))
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Covers images whose size was not known before reading, or whose reader ignored the scaled
    // size.
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QByteArray> readPictureAsPng(const QString& path)
{
    QImageReader reader(path);
    // Applies the file's orientation metadata, so the stored picture stands the way the source is
    // viewed.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// The entry cache's capacity is a total cost, and each entry is inserted at the default cost of
// one, so it holds up to CachedEntries entries.
HistoryListModel::HistoryListModel(HistoryStore& store, QString startFolder, QObject* parent)
    : QAbstractListModel(parent),
      m_store(store),
      m_startFolder(std::move(startFolder)),
      m_entries(CachedEntries)
{
    // Thumbnails are read one or two at a time: the disk, not the CPU, is
    // what they wait for, and the window's work goes first.
    m_loader.setMaxThreadCount(2);
}

HistoryListModel::~HistoryListModel()
{
    // Loads not yet started are dropped first, so the wait covers only the ones already running.
    m_loader.clear();
    m_loader.waitForDone();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

void HistoryListModel::refresh()
{
    beginResetModel();
    // Loads still running keep the old generation and are ignored by thumbnailLoaded; clear
    // removes the ones not yet started.
    ++m_generation;
    m_loader.clear();
    m_ids = m_store.ids();
    m_rows.clear();
    m_rows.reserve(m_ids.size());
    // m_rows lets a finished load find its row from its ID.
    for (int row = 0; row < m_ids.size(); ++row)
        m_rows.insert(m_ids[row], row);
    m_entries.clear();
    m_thumbnails.clear();
    m_loading.clear();
    m_entriesBuilt = 0;
    endResetModel();
}

void HistoryListModel::setShowKeys(bool show)
{
    if (show == m_showKeys)
        return;
    m_showKeys = show;
    // Only the captions depend on showKeys, so entries are rebuilt on their next view while the
    // thumbnails stay.
    m_entries.clear();
    if (!m_ids.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_ids.size()) - 1),
                         {Qt::DisplayRole, Qt::AccessibleTextRole});
}

qint64 HistoryListModel::idAt(int row) const
{
    // Gives 0 for a row outside the list.
    return row >= 0 && row < m_ids.size() ? m_ids[row] : 0;
}

const HistoryListModel::Entry* HistoryListModel::AddHistoryListItem(int row) const
{
    const qint64 id = m_ids[row];
    // The cache owns what it is given and may evict it on a later insert, so the returned pointer
    // is used at once by data.
    if (const Entry* cached = m_entries.object(id))
        return cached;
    auto* built = new Entry;
    ++m_entriesBuilt;
    // A record that cannot be read leaves an entry with what there is: the
    // list never fails because of one record.
    try {
        if (const auto listed = m_store.listEntry(id)) {
            built->caption = historyCaption(*listed, m_showKeys);
            built->orgFilePath = listed->OrgFilePath.value_or(QString());
            built->dstFilePath = listed->DstFilePath.value_or(QString());
        }
    } catch (...) {
    }
    // A record that could not be read has an empty source path, which classifies as no picture.
    built->picture = historySourceKind(built->orgFilePath).picture;
    m_entries.insert(id, built);
    return built;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    const qint64 id = m_ids[index.row()];
    switch (role) {
    // These roles are answered without building the entry, so laying out the view reads nothing
    // from the store.
    case IdRole: return id;
    case Qt::SizeHintRole: return QSize(ThumbnailSize, EntryHeight);
    default: break;
    }
    const Entry* shown = AddHistoryListItem(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: return shown->caption;
    case DstFilePathRole: return shown->dstFilePath;
    case OrgFilePathRole: return shown->orgFilePath;
    case IconNameRole:
    case Qt::DecorationRole: {
        const HistorySourceKind kind = historySourceKind(shown->orgFilePath);
        bool pictureLoaded = false;
        // Only a picture source that still exists as a file gets a thumbnail; every other row
        // shows its kind icon.
        if (kind.picture && QFileInfo(shown->orgFilePath).isFile()) {
            const auto thumbnail = m_thumbnails.constFind(id);
            if (thumbnail == m_thumbnails.cend()) {
                // Until the load arrives, the row shows the kind icon chosen with pictureLoaded
                // false, such as "Question" for a plain picture.
                requestThumbnail(id, shown->orgFilePath);
            } else if (role == Qt::DecorationRole && !thumbnail->isNull()) {
                return framed(QPixmap::fromImage(*thumbnail));
            } else {
                // Reached for IconNameRole, or for a null thumbnail. A stored null image means
                // both loads failed, and no new request is made for it until refresh.
                pictureLoaded = !thumbnail->isNull();
            }
        }
        const QString name = historyIconName(kind, pictureLoaded);
        if (role == IconNameRole)
            return name;
        return framed(kindIcon(name).pixmap(KindIconSize, KindIconSize));
    }
    default: return {};
    }
}

void HistoryListModel::requestThumbnail(qint64 id, const QString& path) const
{
    // A row that is redrawn while its load is pending asks again; the set keeps this to one load
    // per ID.
    if (m_loading.contains(id))
        return;
    m_loading.insert(id);
    // data is const, but the queued result has to change the model.
    auto* self = const_cast<HistoryListModel*>(this);
    const quint64 generation = m_generation;
    const QString fallback = QDir(m_startFolder).filePath(QStringLiteral("Bmps/PictFile.png"));
    m_loader.start([self, generation, id, path, fallback] {
        QImage image = loadHistoryThumbnail(path, ThumbnailSize);
        // When the source cannot be read, the picture under the start folder stands in. If that
        // fails too, the null image is still delivered and recorded.
        if (image.isNull())
            image = loadHistoryThumbnail(fallback, ThumbnailSize);
        // The model outlives its loader (the destructor waits for it), and
        // the queued call runs on the model's thread.
        QMetaObject::invokeMethod(
            self, [self, generation, id, image] { self->thumbnailLoaded(generation, id, image); },
            Qt::QueuedConnection);
    });
}

void HistoryListModel::thumbnailLoaded(quint64 generation, qint64 id, const QImage& image)
{
    // A result from before the last refresh is dropped without touching m_loading, which that
    // refresh has already cleared.
    if (generation != m_generation)
        return;
    m_loading.remove(id);
    m_thumbnails.insert(id, image);
    if (const auto row = m_rows.constFind(id); row != m_rows.cend())
        emit dataChanged(index(*row), index(*row), {Qt::DecorationRole});
    if (m_loading.isEmpty())
        emit thumbnailsSettled();
}

void HistoryListModel::waitForThumbnails()
{
    m_loader.waitForDone();
    // Delivers the queued thumbnailLoaded calls now, so the thumbnails are in the model when this
    // returns.
    QCoreApplication::sendPostedEvents(this);
}

QIcon HistoryListModel::kindIcon(const QString& name)
{
    // Music and Sound share one style icon. A name that is not listed, or the lack of an
    // application style, gives a null icon.
    static const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
        {"Question", QStyle::SP_MessageBoxQuestion},
        {"Picture", QStyle::SP_FileIcon},
        {"Text", QStyle::SP_FileDialogContentsView},
        {"Document", QStyle::SP_FileDialogDetailedView},
        {"Database", QStyle::SP_DriveHDIcon},
        {"Music", QStyle::SP_MediaVolume},
        {"Video", QStyle::SP_MediaPlay},
        {"Sound", QStyle::SP_MediaVolume},
    };
    QStyle* style = QApplication::style();
    for (const auto& [iconName, pixmap] : icons)
        if (name == QLatin1String(iconName))
            return style ? style->standardIcon(pixmap) : QIcon();
    return {};
}
