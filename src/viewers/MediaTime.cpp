/*
 * Formats millisecond times for the media controls; progress() joins a position and a length with
 * a slash.
 */
#include "MediaTime.h"

namespace MediaTime {

QString text(qint64 milliseconds)
{
    if (milliseconds < 0)
        return QStringLiteral("--:--");
    const qint64 seconds = milliseconds / 1000;
    const qint64 hours = seconds / 3600;
    // For 3,725,000 ms: 3725 s gives 1 hour, 3725 / 60 % 60 = 2 minutes and 5 seconds, so
    // "1:02:05"; 65,000 ms gives "1:05".
    const qint64 minutes = seconds / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

QString progress(qint64 position, qint64 length)
{
    return text(position) + QStringLiteral(" / ") + text(length > 0 ? length : -1);
}

} // namespace MediaTime
