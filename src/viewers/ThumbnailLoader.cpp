#include "ThumbnailLoader.h"

#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>

ThumbnailLoader::ThumbnailLoader(QSize box, QObject* parent)
    : QObject(parent)
    , m_box(box)
{
    m_pool.setObjectName(QStringLiteral("Thumbnails"));
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader()
{
    m_epoch->fetch_add(1);
    m_pool.clear();
    m_pool.waitForDone();
}

QImage ThumbnailLoader::decode(const QString& path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
        size.scale(box, Qt::KeepAspectRatio);
        // Decoders that can (JPEG) then read only a fraction of the pixels.
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ThumbnailLoader::request(const QString& key, const QString& path, int priority)
{
    const quint64 epoch = m_epoch->load();
    auto current = m_epoch;
    const QSize box = m_box;
    QPointer<ThumbnailLoader> self(this);
    ++m_outstanding;
    m_pool.start(QRunnable::create([=] {
                     QImage image;
                     const bool wanted = current->load() == epoch;
                     if (wanted)
                         image = decode(path, box);
                     // Posted to the loader's thread; a loader that is gone by
                     // then waited for this in its destructor, so self holds.
                     QMetaObject::invokeMethod(
                         self.data(),
                         [self, key, image, wanted] {
                             if (!self)
                                 return;
                             --self->m_outstanding;
                             if (wanted)
                                 emit self->thumbnailReady(key, image);
                         },
                         Qt::QueuedConnection);
                 }),
                 priority);
}

void ThumbnailLoader::clear()
{
    m_epoch->fetch_add(1);
    // Dropped runnables never report; only the started ones still will.
    m_pool.clear();
    m_outstanding = m_pool.activeThreadCount();
}

bool ThumbnailLoader::isIdle() const
{
    return m_outstanding <= 0;
}
