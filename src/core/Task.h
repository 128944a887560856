#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace cryvault {
class TCryptEngine;
}

// What a running task's work holds: it reports progress through it and
// looks at it to learn that it should stop. Used on the worker thread.
class TaskControl {
public:
    bool isCancelled() const noexcept { return m_cancel.load(std::memory_order_relaxed); }
    // Throws cryvault::EOperationCancelled once the task was cancelled.
    void throwIfCancelled() const;
    // The flag the engines watch (TCryptEngine::setCancelFlag).
    const std::atomic<bool>* cancelFlag() const noexcept { return &m_cancel; }

    // Percent 0 to 100 and what is being done; repeated values are dropped.
    void setProgress(int percent, const QString& label = QString());

    // Lets an engine run under this task: its Progress becomes the task's
    // progress under label, and its stream operations stop on cancel.
    void attach(cryvault::TCryptEngine& engine, const QString& label);

private:
    friend class Task;
    using Report = std::function<void(int percent, const QString& label)>;

    std::atomic<bool> m_cancel{false};
    Report m_report;
    int m_percent = -1;
    QString m_label;
};

// One piece of long work run off the caller's thread (a file encryption, a
// key generation, a hash of a large file). It reports progress on the way
// and ends with exactly one of finished, failed or cancelled; every signal
// arrives on the thread that owns the task (the window's thread).
//
// The work returns its result or throws: cryvault::EOperationCancelled (or
// anything thrown after cancel()) ends as cancelled, any other exception as
// failed with its text. Work that completes although cancel() came too late
// ends as finished: its result exists and the caller must know it.
class Task : public QObject {
    Q_OBJECT
public:
    using Work = std::function<QVariant(TaskControl& control)>;

    explicit Task(Work work, QObject* parent = nullptr);
    // Cancels running work and waits until the worker has let go of it.
    ~Task() override;

    // Runs the work on pool (the global pool by default) ahead of the work
    // of lower priority queued there; once only.
    void start(QThreadPool* pool = nullptr, int priority = 0);
    // Asks the work to stop; it stops at its next look at the flag.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void progressChanged(int percent, const QString& label);
    void finished(const QVariant& result);
    void failed(const QString& message);
    void cancelled();

private:
    struct Shared;

    Work m_work;
    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
    bool m_running = false;
};
