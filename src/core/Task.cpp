/*
 * Runs a caller's work function on a thread pool and brings its progress and its single outcome
 * back to the task's own thread through queued calls. TaskControl holds the cancel flag the work
 * polls and a report callback, which start() points at progressChanged; attach() lets a crypt
 * engine drive both. The task and the worker lambda share one Shared block through a shared_ptr.
 * The worker sets done under its mutex after it has queued the outcome, and the destructor of a
 * started task raises the cancel flag and waits for done. Only the first call to start() does
 * anything.
 */
#include "Task.h"

#include "ErrorReport.h"

#include "crypto/CryptEngine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

void TaskControl::throwIfCancelled() const
{
    if (isCancelled())
        throw cryvault::EOperationCancelled();
}

void TaskControl::setProgress(int percent, const QString& label)
{
    // An exact repeat of both values is dropped, but a new label at the same percent is still
    // reported; m_percent starts at -1, so a first setProgress(0) always gets through.
    if (percent == m_percent && label == m_label)
        return;
    m_percent = percent;
    m_label = label;
    // m_report stays empty until start() sets it, so progress set before start only updates the
    // stored values.
    if (m_report)
        m_report(percent, label);
}

void TaskControl::attach(cryvault::TCryptEngine& engine, const QString& label)
{
    // The engine watches this control's own flag, so cancel() reaches the engine's stream
    // operations without the engine knowing about the task.
    engine.setCancelFlag(cancelFlag());
    // The callback runs on whichever thread drives the engine, normally the worker, and its values
    // pass through setProgress's repeat filter.
    engine.OnChange = [this, label](cryvault::TCryptEngine& sender) { setProgress(sender.Progress(), label); };
}

// What the task and its worker share; the worker holds it even if the task
// goes first, and the task's destructor waits for `done`.
struct Task::Shared {
    TaskControl control;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

Task::Task(Work work, QObject* parent)
    : QObject(parent),
      m_work(std::move(work)),
      m_shared(std::make_shared<Shared>())
{
}

Task::~Task()
{
    // A task that was never started has no worker to wait for.
    if (!m_started)
        return;
    // The flag is raised before waiting so that running work can stop early instead of running to
    // its end.
    m_shared->control.m_cancel.store(true);
    std::unique_lock lock(m_shared->lock);
    // Both m_report and the outcome lambda capture this, so the wait lasts until the worker has
    // finished with them.
    m_shared->ended.wait(lock, [this] { return m_shared->done; });
    // Deliveries still queued for this object are dropped with it.
}

void Task::start(QThreadPool* pool, int priority)
{
    // m_work was moved into the first worker, so there would be nothing left to run a second time.
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    if (!pool)
        pool = QThreadPool::globalInstance();

    // Queued calls from one thread to one object arrive in the order they
    // were made, so progress comes in order and the outcome comes last.
    m_shared->control.m_report = [this](int percent, const QString& label) {
        // The call is queued so that the signal is emitted on the thread that owns the task, not
        // on the worker.
        QMetaObject::invokeMethod(
            this, [this, percent, label] { emit progressChanged(percent, label); }, Qt::QueuedConnection);
    };
    pool->start(
        [this, shared = m_shared, work = std::move(m_work)] {
            enum class Outcome { Finished, Failed, Cancelled } outcome = Outcome::Finished;
            QVariant result;
            QString message;
            try {
                // A normal return counts as Finished even when the cancel flag was raised in the
                // meantime.
                result = work(shared->control);
            } catch (const cryvault::EOperationCancelled&) {
                outcome = Outcome::Cancelled;
            } catch (const std::exception& error) {
                // Any exception thrown once the flag is up counts as Cancelled; the message is
                // still built, but the Cancelled branch never emits it.
                outcome = shared->control.isCancelled() ? Outcome::Cancelled : Outcome::Failed;
                message = ErrorReport::textOf(error);
            } catch (...) {
                outcome = shared->control.isCancelled() ? Outcome::Cancelled : Outcome::Failed;
                message = QCoreApplication::translate("Task", "Unknown error");
            }
            // This call is queued after every progress call this thread made, so it arrives after
            // them.
            QMetaObject::invokeMethod(
                this,
                [this, outcome, result, message] {
                    // m_running is cleared on the owning thread just before the signal, so slots
                    // already see isRunning() as false.
                    m_running = false;
                    switch (outcome) {
                    case Outcome::Finished: emit finished(result); break;
                    case Outcome::Failed: emit failed(message); break;
                    case Outcome::Cancelled: emit cancelled(); break;
                    }
                },
                Qt::QueuedConnection);
            // done is set only after the outcome is queued, which is the point from which the
            // destructor may return.
            const std::lock_guard lock(shared->lock);
            shared->done = true;
            shared->ended.notify_all();
        },
        priority);
}

void Task::cancel()
{
    // Only the flag is set; the outcome still arrives later as one of the three signals.
    m_shared->control.m_cancel.store(true);
}
