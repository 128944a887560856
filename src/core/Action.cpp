/*
 * Carries each action from Ready to Running to Ended. start runs the subclass work once, and
 * progress reports count only while running. The first ending call emits one outcome signal, then
 * ended, and schedules deletion. WorkAction forwards a Task's signals into these calls, while
 * ExternalAction lets outside code make them.
 */
#include "Action.h"

#include <algorithm>

Action::Action(const QString& name, QObject* owner)
    : QObject(owner),
      m_name(name)
{
}

void Action::start()
{
    if (m_state != State::Ready)
        return;
    m_state = State::Running;
    run();
}

void Action::cancel()
{
    if (m_state != State::Running)
        return;
    // Set before stop and kept even if the work then ends as finished, so isCancelRequested stays
    // true.
    m_cancelRequested = true;
    stop();
}

void Action::reportPercent(int percent)
{
    if (m_state != State::Running)
        return;
    percent = std::clamp(percent, 0, 100);
    // Bytes follow from the known total: 42 percent of 1000 bytes gives 420, and with no total
    // bytes stay at 0; unchanged values emit nothing.
    const qint64 done = m_bytesTotal > 0 ? m_bytesTotal * percent / 100 : 0;
    if (percent == m_percent && done == m_bytesDone)
        return;
    m_percent = percent;
    m_bytesDone = done;
    emit progressChanged(m_bytesDone, m_bytesTotal, m_percent);
}

void Action::reportBytes(qint64 done, qint64 total)
{
    if (m_state != State::Running)
        return;
    m_bytesTotal = std::max<qint64>(total, 0);
    m_bytesDone = std::max<qint64>(done, 0);
    // 250 of 1000 bytes gives 25 percent; with a total of 0 the last percent is kept.
    m_percent = m_bytesTotal > 0 ? int(std::min<qint64>(m_bytesDone * 100 / m_bytesTotal, 100)) : m_percent;
    emit progressChanged(m_bytesDone, m_bytesTotal, m_percent);
}

void Action::reportItem(int k, int n)
{
    if (m_state != State::Running)
        return;
    emit itemChanged(k, n);
}

bool Action::beginEnding()
{
    // Only the first ending call passes, so a late failure after finished is ignored.
    if (m_state == State::Ended)
        return false;
    m_state = State::Ended;
    // Whoever heard the outcome may still hold the pointer until control
    // returns to the event loop.
    deleteLater();
    return true;
}

void Action::endFinished(const QVariant& result)
{
    if (!beginEnding())
        return;
    emit finished(result);
    emit ended();
}

void Action::endFailed(const QString& message)
{
    if (!beginEnding())
        return;
    emit failed(message);
    emit ended();
}

void Action::endCancelled()
{
    if (!beginEnding())
        return;
    emit cancelled();
    emit ended();
}

WorkAction::WorkAction(const QString& name, Task::Work work, QObject* owner)
    : Action(name, owner),
      m_task(new Task(std::move(work), this))
{
    // The Task's progress text is dropped; only the percent reaches the action.
    connect(m_task, &Task::progressChanged, this, [this](int percent, const QString&) { reportPercent(percent); });
    connect(m_task, &Task::finished, this, &WorkAction::endFinished);
    connect(m_task, &Task::failed, this, &WorkAction::endFailed);
    connect(m_task, &Task::cancelled, this, &WorkAction::endCancelled);
}

void WorkAction::run()
{
    m_task->start(m_pool, m_priority);
}

void WorkAction::stop()
{
    m_task->cancel();
}

ExternalAction::ExternalAction(const QString& name, std::function<void()> stopWork, QObject* owner)
    : Action(name, owner),
      m_stopWork(std::move(stopWork))
{
}

void ExternalAction::stop()
{
    if (m_stopWork)
        m_stopWork();
}
