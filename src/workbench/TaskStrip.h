#pragma once

#include "core/ProgressEstimate.h"

#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class Action;

// The strip that shows the running file operation: a progress bar with the
// file's name, the bytes done of the whole, the rate and the time left (and
// "file k of n" in a batch), and a Cancel button. Hidden while nothing runs.
//
// An operation that took long and ended while the user was in another
// window is told on the desktop as well.
class TaskStrip : public QWidget {
    Q_OBJECT
public:
    // Operations shorter than this end without a desktop message: the user
    // has not had time to turn away.
    static constexpr qint64 NoticeAfterMs = 10'000;
    using Clock = std::function<qint64()>;

    explicit TaskStrip(QWidget* parent = nullptr);

    // Follows action until it ends, under the action's name; k and n count
    // the files of a batch (n = 1 for a single file). An action that counts
    // its own items (Action::itemChanged) updates them as it goes.
    void follow(Action* action, int k, int n);
    // The operation is over; outcome is what the status line says of it,
    // and what the desktop is told when the user is away.
    void finish(const QString& outcome = QString());
    // The strip shows this action's progress now.
    bool follows(const Action* action) const { return action && action == m_action; }
    // An operation is running under the strip. There is one strip, so one
    // operation at a time: a second would take its Cancel from the first.
    bool busy() const { return m_action != nullptr; }

    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Milliseconds of a monotonic clock; tests give their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void runningChanged(bool running);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Outcome { Running, Finished, Failed, Cancelled };

    void show(int percent);
    void tellIfAway(const QString& outcome);

    QProgressBar* m_bar;
    QPushButton* m_cancel;
    Action* m_action = nullptr;
    QString m_fileName;
    int m_k = 1;
    int m_n = 1;
    Clock m_clock;
    ProgressEstimate m_estimate;
    qint64 m_startedMs = 0;
    Outcome m_outcome = Outcome::Running;
    QString m_failure;
};
