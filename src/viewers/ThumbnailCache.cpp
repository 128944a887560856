/*
 * Keeps thumbnails in a QCache whose cost is counted in KiB, keyed by path, modification time and
 * size.
 */
#include "ThumbnailCache.h"

ThumbnailCache::ThumbnailCache(int budgetKiB)
    : m_images(budgetKiB)
{
}

QString ThumbnailCache::keyFor(const QString& path, qint64 modified, qint64 size)
{
    return path + QLatin1Char('\n') + QString::number(modified) + QLatin1Char('\n') + QString::number(size);
}

const QImage* ThumbnailCache::find(const QString& key) const
{
    return m_images.object(key);
}

void ThumbnailCache::insert(const QString& key, const QImage& thumbnail)
{
    const qsizetype bytes = thumbnail.sizeInBytes();
    // The cost is at least 1, so a null image for an undecodable file still counts; a 200 KiB
    // image costs 200.
    m_images.insert(key, new QImage(thumbnail), std::max<qsizetype>(1, bytes / 1024));
}
