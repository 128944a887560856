#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Decodes thumbnails off the window's thread, each as an action on a pool
// of its own, reading only as much of each picture as the thumbnail needs.
// Results arrive as thumbnailReady on the loader's thread. Work asked for
// earlier than the last clear() that has not started is dropped.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(QSize box, QObject* parent = nullptr);
    // Waits for the pictures being decoded; queued ones are dropped.
    ~ThumbnailLoader() override;

    // A page's pictures go before the ones fetched ahead (priority 0).
    void request(const QString& key, const QString& path, int priority);
    void clear();
    bool isIdle() const;
    QThreadPool& pool() { return m_pool; }

    // The picture scaled down to fit box, or a null image when it cannot be
    // decoded.
    static QImage decode(const QString& path, QSize box);

signals:
    void thumbnailReady(const QString& key, const QImage& thumbnail);

private:
    QSize m_box;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<quint64>> m_epoch = std::make_shared<std::atomic<quint64>>(0);
    int m_outstanding = 0;
};
