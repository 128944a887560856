#pragma once

#include "cloud/CloudStorage.h"

#include <QHash>
#include <QList>
#include <QString>

// Records what a client signals, per request, and waits for a request's end.
class RequestRecorder : public QObject {
    Q_OBJECT
public:
    struct Progress {
        QString fileName;
        qint64 position;
        qint64 total;
    };
    struct Outcome {
        bool ended = false;
        bool succeeded = false;
        QString error;
        QList<cloud::CloudItem> items;
        cloud::CloudItem item;
        cloud::CloudDriveInfo driveInfo;
        QString link;
        QList<Progress> progress;
    };

    explicit RequestRecorder(cloud::CloudStorage& storage);

    // Runs the event loop until the request ends or timeoutMs pass.
    const Outcome& wait(cloud::CloudStorage::RequestId request, int timeoutMs = 20000);
    Outcome& outcome(cloud::CloudStorage::RequestId request) { return m_outcomes[request]; }

    QList<QUrl> signInUrls;
    int tokensReceived = 0;
    int signInsClosed = 0;

private:
    QHash<quint64, Outcome> m_outcomes;
};
