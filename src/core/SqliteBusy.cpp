#include "SqliteBusy.h"

#include <QSqlError>

namespace SqliteBusy {

namespace {
// SQLite's primary result codes for a database another connection holds
// locked; extended codes carry them in their low byte.
constexpr int SqliteBusyCode = 5;
constexpr int SqliteLockedCode = 6;
} // namespace

QString connectOptions()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(TimeoutMs);
}

bool isBusy(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == SqliteBusyCode || code == SqliteLockedCode);
}

} // namespace SqliteBusy
