#pragma once

#include <QDateTime>
#include <QString>

// The stamp of a record's last write: local year, month, day, hour, minute and
// second as 14 digits, "YYYYMMDDhhmmss".
QString MakeHistoryStamp(const QDateTime& moment);
// The stamp as the list shows it: "MM/DD/YYYY hh:mm"; hour and minute stay
// empty when the stamp carries no time.
QString FormatHistoryStamp(const QString& stamp);
