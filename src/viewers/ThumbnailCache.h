#pragma once

#include <QCache>
#include <QImage>
#include <QString>

// Thumbnails already made, by file and modification time, so that paging
// back shows them at once and a changed file is read again. Pictures that
// could not be decoded are remembered too, so they are not tried again.
// Used on the window's thread only.
class ThumbnailCache {
public:
    static constexpr int DefaultBudgetKiB = 64 * 1024;

    explicit ThumbnailCache(int budgetKiB = DefaultBudgetKiB);

    static QString keyFor(const QString& path, qint64 modified, qint64 size);

    // The thumbnail; a null image for a file remembered as undecodable.
    const QImage* find(const QString& key) const;
    void insert(const QString& key, const QImage& thumbnail);
    int count() const { return m_images.count(); }

private:
    QCache<QString, QImage> m_images;
};
