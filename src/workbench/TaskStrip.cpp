#include "TaskStrip.h"

#include "core/Action.h"
#include "core/Notifier.h"
#include "core/ProgressText.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int TextMargin = 16;
// The least of a long name left in view before the figures give way.
constexpr int MinNameChars = 6;

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

TaskStrip::TaskStrip(QWidget* parent)
    : QWidget(parent),
      m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("Cancel"), this)),
      m_clock(monotonicMs)
{
    m_bar->setObjectName(QStringLiteral("TaskProgress"));
    m_bar->setAccessibleName(tr("Progress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(true);
    // Some looks size a bar by its text; this one fits its text to the bar
    // instead (show()), so the bar never widens the window.
    m_bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_cancel->setObjectName(QStringLiteral("TaskCancelBtn"));
    m_cancel->setAccessibleName(tr("Cancel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action->cancel();
    });
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    setSizePolicy(policy);
    hide();
}

void TaskStrip::follow(Action* action, int k, int n)
{
    const qint64 now = m_clock();
    // The next file of a batch continues the operation the strip shows.
    if (!m_action)
        m_startedMs = now;
    m_action = action;
    m_fileName = action->name();
    m_k = k;
    m_n = n;
    m_outcome = Outcome::Running;
    m_failure.clear();
    m_estimate.reset();
    m_estimate.update(now, action->bytesDone(), action->bytesTotal());
    connect(action, &Action::progressChanged, this, [this, action](qint64 done, qint64 total, int percent) {
        if (action != m_action)
            return;
        m_estimate.update(m_clock(), done, total);
        show(percent);
    });
    connect(action, &Action::itemChanged, this, [this, action](int item, int count) {
        if (action != m_action)
            return;
        m_k = item;
        m_n = count;
        show(m_bar->value());
    });
    connect(action, &Action::finished, this, [this, action] {
        if (action == m_action)
            m_outcome = Outcome::Finished;
    });
    connect(action, &Action::failed, this, [this, action](const QString& message) {
        if (action != m_action)
            return;
        m_outcome = Outcome::Failed;
        m_failure = message;
    });
    connect(action, &Action::cancelled, this, [this, action] {
        if (action == m_action)
            m_outcome = Outcome::Cancelled;
    });
    connect(action, &QObject::destroyed, this, [this, action] {
        if (action == m_action)
            m_action = nullptr;
    });
    show(action->percent());
    m_cancel->setEnabled(true);
    setVisible(true);
    emit runningChanged(true);
}

void TaskStrip::finish(const QString& outcome)
{
    tellIfAway(outcome);
    m_action = nullptr;
    m_outcome = Outcome::Running;
    setVisible(false);
    emit runningChanged(false);
}

// A cancel was the user's own doing, at the window; work that is still
// running when the strip lets it go has not ended.
void TaskStrip::tellIfAway(const QString& outcome)
{
    if (m_outcome == Outcome::Running || m_outcome == Outcome::Cancelled)
        return;
    if (m_clock() - m_startedMs <= NoticeAfterMs)
        return;
    QString text = outcome;
    if (text.isEmpty())
        text = m_outcome == Outcome::Failed ? tr("%1 failed: %2").arg(m_fileName, m_failure)
                                            : tr("%1 is done.").arg(m_fileName);
    Notifications::tellIfAway(this, text);
}

void TaskStrip::show(int percent)
{
    // The figures in the order they give way on a narrow window: the rate
    // first, then the sizes; the time left and the file count stay.
    const qint64 total = m_estimate.bytesTotal();
    QStringList full;
    QStringList shorter;
    QStringList shortest;
    if (total > 0) {
        const QString sizes = ProgressText::doneOfTotal(m_estimate.bytesDone(), total);
        const auto rate = m_estimate.bytesPerSecond();
        const auto left = m_estimate.msLeft();
        full << sizes;
        shorter << sizes;
        if (rate)
            full << ProgressText::rate(*rate);
        if (left) {
            const QString leftText = ProgressText::timeLeft(*left);
            full << leftText;
            shorter << leftText;
            shortest << leftText;
        } else {
            shortest << tr("%1%").arg(percent);
        }
    } else {
        full << tr("%1%").arg(percent);
    }
    const QString files = m_n > 1 ? tr(" — file %1 of %2").arg(m_k).arg(m_n) : QString();
    const auto rest = [&files](const QStringList& figures) {
        return figures.isEmpty() ? files : QStringLiteral(" — ") + figures.join(QStringLiteral(", ")) + files;
    };
    QStringList candidates{rest(full)};
    for (const QStringList* figures : {&shorter, &shortest}) {
        if (!figures->isEmpty() && !candidates.contains(rest(*figures)))
            candidates << rest(*figures);
    }

    // A long name gives way in its middle first, so the figures stay in
    // view on a narrow window; then the figures give way, longest first.
    const QFontMetrics metrics(m_bar->font());
    const int space = m_bar->width() - TextMargin;
    const int nameRoom = std::min(metrics.horizontalAdvance(m_fileName),
                                  metrics.horizontalAdvance(m_fileName.left(MinNameChars) + QChar(0x2026)));
    QString chosen = candidates.back();
    for (const QString& candidate : candidates) {
        if (metrics.horizontalAdvance(candidate) + nameRoom <= space) {
            chosen = candidate;
            break;
        }
    }
    const int room = space - metrics.horizontalAdvance(chosen);
    m_bar->setFormat(metrics.elidedText(m_fileName, Qt::ElideMiddle, std::max(room, 0)) + chosen);
    m_bar->setToolTip(m_fileName + rest(full));
    m_bar->setValue(percent);
}

void TaskStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_action)
        show(m_bar->value());
}
