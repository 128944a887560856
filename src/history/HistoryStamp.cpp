/*
 * Makes the 14-digit record stamps and formats them for the list.
 */
#include "HistoryStamp.h"

QString MakeHistoryStamp(const QDateTime& moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString FormatHistoryStamp(const QString& stamp)
{
    const QString time = stamp.mid(8);
    // A stamp shorter than 12 characters leaves hour and minute empty, so the time shows only ":".
    const QString hour = time.size() > 3 ? time.left(2) : QString();
    const QString minute = time.size() > 3 ? time.mid(2, 2) : QString();
    return stamp.mid(4, 2) + u'/' + stamp.mid(6, 2) + u'/' + stamp.left(4) + u' ' + hour + u':' + minute;
}
