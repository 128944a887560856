#include "ThumbnailLoader.h"

#include "core/Action.h"

#include <QImageReader>
#include <QThread>

ThumbnailLoader::ThumbnailLoader(QSize box, QObject* parent)
    : QObject(parent),
      m_box(box)
{
    m_pool.setObjectName(QStringLiteral("Thumbnails"));
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader()
{
    // What is still queued finds itself unwanted and ends at once.
    m_epoch->fetch_add(1);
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
    ++m_outstanding;
    // An invalid result: the picture was no longer wanted when its turn came.
    auto* action = new WorkAction(
        key,
        [current, epoch, path, box](TaskControl&) {
            if (current->load() != epoch)
                return QVariant();
            return QVariant::fromValue(decode(path, box));
        },
        this);
    action->runOn(&m_pool, priority);
    connect(action, &Action::finished, this, [this, key](const QVariant& result) {
        if (result.isValid())
            emit thumbnailReady(key, result.value<QImage>());
    });
    connect(action, &Action::ended, this, [this] { --m_outstanding; });
    action->start();
}

void ThumbnailLoader::clear()
{
    // Queued decodes find themselves unwanted and end at once; the ones
    // already decoding still report.
    m_epoch->fetch_add(1);
}

bool ThumbnailLoader::isIdle() const
{
    return m_outstanding <= 0;
}
