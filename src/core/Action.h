#pragma once

#include "Task.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// One thing the user asked for that takes a while: encrypting a file,
// generating keys, listing a folder, uploading to the cloud. The window that
// starts it owns it (it is the action's parent): the window shows its name
// and progress, may cancel it, and hears exactly one of finished, failed or
// cancelled, always on the window's thread. An action deletes itself once
// that outcome has been delivered; if the window goes first, the action is
// cancelled and waited for with it.
//
// Progress is counted in bytes when the size of the work is known
// (setBytesTotal), so a later view can show a rate and the time left; work
// of unknown size reports percent only.
class Action : public QObject {
    Q_OBJECT
public:
    Action(const QString& name, QObject* owner);

    const QString& name() const { return m_name; }
    QObject* owner() const { return parent(); }

    void setBytesTotal(qint64 total) { m_bytesTotal = total; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    qint64 bytesDone() const { return m_bytesDone; }
    int percent() const { return m_percent; }

    // Once only; later calls do nothing.
    void start();
    // Asks the work to stop; the outcome follows (usually cancelled, but
    // work that had already completed ends as finished).
    void cancel();
    bool isRunning() const { return m_state == State::Running; }
    bool isCancelRequested() const { return m_cancelRequested; }

signals:
    void progressChanged(qint64 bytesDone, qint64 bytesTotal, int percent);
    // Work made of several items (the files of a batch): item k of n is
    // under way.
    void itemChanged(int k, int n);
    void finished(const QVariant& result);
    void failed(const QString& message);
    void cancelled();
    // After any of the three outcomes, for bookkeeping shared by all of them.
    void ended();

protected:
    virtual void run() = 0;
    virtual void stop() = 0;

    void reportPercent(int percent);
    void reportBytes(qint64 done, qint64 total);
    void reportItem(int k, int n);
    void endFinished(const QVariant& result);
    void endFailed(const QString& message);
    void endCancelled();

private:
    enum class State { Ready, Running, Ended };
    bool beginEnding();

    QString m_name;
    qint64 m_bytesTotal = 0;
    qint64 m_bytesDone = 0;
    int m_percent = 0;
    State m_state = State::Ready;
    bool m_cancelRequested = false;
};

// An action whose work runs on a worker thread as a Task.
class WorkAction : public Action {
    Q_OBJECT
public:
    WorkAction(const QString& name, Task::Work work, QObject* owner);

    // Where start() runs the work: a pool of the owner's (the global pool
    // otherwise), ahead of work of lower priority queued there.
    void runOn(QThreadPool* pool, int priority)
    {
        m_pool = pool;
        m_priority = priority;
    }

protected:
    void run() override;
    void stop() override;

private:
    Task* m_task;
    QThreadPool* m_pool = nullptr;
    int m_priority = 0;
};

// An action that drives work running elsewhere (a helper process, a peer
// on the network): whoever runs it reports through these calls, and cancel
// reaches it through the function given.
class ExternalAction : public Action {
    Q_OBJECT
public:
    ExternalAction(const QString& name, std::function<void()> stopWork, QObject* owner);

    using Action::endCancelled;
    using Action::endFailed;
    using Action::endFinished;
    using Action::reportBytes;
    using Action::reportItem;
    using Action::reportPercent;

protected:
    void run() override {}
    void stop() override;

private:
    std::function<void()> m_stopWork;
};

namespace Actions {

// Starts work on a worker thread under owner and hands its result to done
// on owner's thread; nothing arrives once owner is gone. For results that
// are not QVariants (a folder listing, a decoded picture).
template<typename Result>
Action* run(QObject* owner, const QString& name, std::function<Result(TaskControl&)> work,
            std::function<void(Result)> done)
{
    auto slot = std::make_shared<std::optional<Result>>();
    auto* action = new WorkAction(
        name,
        [slot, work = std::move(work)](TaskControl& control) {
            *slot = work(control);
            return QVariant();
        },
        owner);
    QObject::connect(action, &Action::finished, owner, [slot, done = std::move(done)](const QVariant&) {
        if (*slot)
            done(std::move(**slot));
    });
    action->start();
    return action;
}

} // namespace Actions
