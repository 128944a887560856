#pragma once

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

// The status bar clock: the locale's short date and long time.
inline QString clockText(const QDateTime& moment, const QLocale& locale = QLocale::system())
{
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(moment.time(), QLocale::LongFormat);
}

// The time alone, without the time zone, for a window too narrow for the
// date as well.
inline QString clockTimeText(const QDateTime& moment, const QLocale& locale = QLocale::system())
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return locale.toString(moment.time(), format.trimmed());
}
