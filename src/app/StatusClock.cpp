#include "StatusClock.h"

#include "ClockText.h"

#include "core/ErrorReport.h"

#include <QDateTime>
#include <QTimer>

namespace {

constexpr int ClockIntervalMs = 1000;
constexpr int ClockFontPointSize = 14;

} // namespace

StatusClock::StatusClock(QWidget* parent)
    : QLabel(QStringLiteral("."), parent),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Label2"));
    setAccessibleName(tr("Date and time"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont clockFont = font();
    clockFont.setPointSize(ClockFontPointSize);
    setFont(clockFont);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(ClockIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { ErrorReport::run([&] { Timer1Timer(); }); });
    m_timer->start();
}

void StatusClock::Timer1Timer()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time where they fit, else the time alone: the clock keeps
    // room for the time (the message line wraps instead), and a cut clock
    // reads wrong.
    const QString full = clockText(now);
    const QString time = clockTimeText(now);
    // Measured on a fixed time, so the room does not change with every tick;
    // a look with another font asks again.
    const QString widest = clockTimeText(QDateTime(now.date(), QTime(23, 59, 59)));
    const int timeWidth =
        fontMetrics().horizontalAdvance(widest) + contentsMargins().left() + contentsMargins().right() + 2;
    if (minimumWidth() != timeWidth)
        setMinimumWidth(timeWidth);
    const bool fullFits = !isVisible() || fontMetrics().horizontalAdvance(full) <= contentsRect().width();
    setText(fullFits ? full : time);
}
