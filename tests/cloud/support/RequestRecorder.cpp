/*
 * Collects what a CloudStorage signals and files it per request id, so a test can start requests
 * and then read each result. Each per-request signal fills one field of an Outcome, and finished
 * or failed marks it ended. wait spins the event loop until that mark appears. Sign-in signals
 * carry no request id, so they go to public members instead. Signals that arrive before wait is
 * called are kept, because each handler creates the entry on first use.
 */
#include "support/RequestRecorder.h"

#include <QTest>

RequestRecorder::RequestRecorder(cloud::CloudStorage& storage)
{
    using cloud::CloudStorage;
    // Indexing m_outcomes with [] inserts a default Outcome for an unseen id, so no signal is lost
    // whichever order they come in.
    connect(&storage, &CloudStorage::itemsListed, this,
            [this](quint64 id, const QList<cloud::CloudItem>& items) { m_outcomes[id].items = items; });
    connect(&storage, &CloudStorage::itemInfoRead, this,
            [this](quint64 id, const cloud::CloudItem& item) { m_outcomes[id].item = item; });
    connect(&storage, &CloudStorage::driveInfoRead, this,
            [this](quint64 id, const cloud::CloudDriveInfo& info) { m_outcomes[id].driveInfo = info; });
    connect(&storage, &CloudStorage::shareLinkReady, this,
            [this](quint64 id, const QString& link) { m_outcomes[id].link = link; });
    connect(&storage, &CloudStorage::transferProgress, this,
            [this](quint64 id, const QString& name, qint64 position, qint64 total) {
                m_outcomes[id].progress.append({name, position, total});
            });
    // Only finished sets succeeded, so after a failure ended is true and succeeded stays false.
    connect(&storage, &CloudStorage::finished, this, [this](quint64 id) {
        Outcome& outcome = m_outcomes[id];
        outcome.ended = true;
        outcome.succeeded = true;
    });
    // failed leaves succeeded false and keeps the message in error.
    connect(&storage, &CloudStorage::failed, this, [this](quint64 id, const QString& error) {
        Outcome& outcome = m_outcomes[id];
        outcome.ended = true;
        outcome.error = error;
    });
    connect(&storage, &CloudStorage::signInUrlReady, this, [this](const QUrl& url) { signInUrls.append(url); });
    connect(&storage, &CloudStorage::accessTokenReceived, this, [this] { ++tokensReceived; });
    connect(&storage, &CloudStorage::signInClosed, this, [this] { ++signInsClosed; });
}

// The result of qWaitFor is dropped: after a timeout the caller sees ended still false in the
// returned Outcome.
const RequestRecorder::Outcome& RequestRecorder::wait(cloud::CloudStorage::RequestId request, int timeoutMs)
{
    (void)QTest::qWaitFor([&] { return m_outcomes[request].ended; }, timeoutMs);
    return m_outcomes[request];
}
