#include "HistoryKeySource.h"

#include "StoreKey.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

const QString KeychainService = QStringLiteral("Cryvault");

// Runs one keychain job to its end or to the time limit. A job that is still
// running when the limit passes is left to finish and delete itself; its
// answer is no longer wanted.
bool runJob(QKeychain::Job* job, int timeoutMs)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        QObject::disconnect(job, nullptr, &loop, nullptr);
    return finished;
}

} // namespace

HistoryKeySource::Result KeychainKeySource::read(const QString& storeId, StoreKey& key)
{
    auto* job = new QKeychain::ReadPasswordJob(KeychainService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QStringLiteral("history-") + storeId);
    if (!runJob(job, m_timeoutMs))
        return Result::Unavailable;
    if (job->error() == QKeychain::EntryNotFound)
        return Result::NotFound;
    if (job->error() != QKeychain::NoError)
        return Result::Unavailable;
    QByteArray bytes = job->binaryData();
    const bool ok = key.assign(bytes);
    wipeBytes(bytes);
    return ok ? Result::Found : Result::Unavailable;
}

bool KeychainKeySource::write(const QString& storeId, const StoreKey& key)
{
    auto* job = new QKeychain::WritePasswordJob(KeychainService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QStringLiteral("history-") + storeId);
    QByteArray bytes = key.toBytes();
    job->setBinaryData(bytes);
    wipeBytes(bytes);
    return runJob(job, m_timeoutMs) && job->error() == QKeychain::NoError;
}
