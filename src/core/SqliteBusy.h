#pragma once

#include <QString>

class QSqlError;

// The stores are SQLite files another program (a second copy of this
// application, a backup tool) may hold locked for a while. Each connection
// waits this long for the lock before an operation fails as "busy"; a busy
// file is somebody else's for now, never a damaged one.
namespace SqliteBusy {

constexpr int TimeoutMs = 2000;

// The connect options that make a connection wait TimeoutMs for a lock.
QString connectOptions();

// Whether an operation failed because another connection held the file locked.
bool isBusy(const QSqlError& error);

} // namespace SqliteBusy
