/*
 * Builds the names of receive temporaries and clears away stale ones. Templates embed this
 * process's id after a prefix. removeStale lists the folder's matching files, reads the id back
 * through the temporaryName pattern and deletes each file whose process is not running. Unnamed
 * older files carry no id and are always deleted.
 */
#include "ReceiveTemporaries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace lan {
namespace {

const QString ArrivingPrefix = QStringLiteral(".cryvault-lan-");
const QString SavingPrefix = QStringLiteral(".cryvault-receiving-");

// <prefix><pid>-XXXXXX, or the unnamed form of earlier versions.
const QRegularExpression& temporaryName()
{
    // Group 1 holds the digits only for the named forms, so ".cryvault-lan-4242-a1B2c3" captures
    // "4242" and the older forms capture nothing.
    static const QRegularExpression name(
        QStringLiteral("^(?:\\.cryvault-(?:lan|receiving)-(\\d{1,10})-|cryvault-lan-|\\.cryvault-receiving-)"
                       "[A-Za-z0-9]{6}$"));
    return name;
}

bool isRunning(qint64 pid)
{
    // This process's own id counts as not running, so files named with it are treated as stale.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // An id beyond pid_t's range cannot be a live process, and casting it would wrap.
    if (pid > std::numeric_limits<pid_t>::max())
        return false;
    // EPERM: the process exists under another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

QString templateFor(const QString& folder, const QString& prefix)
{
    return QDir(folder).filePath(prefix + QString::number(QCoreApplication::applicationPid())
                                 + QStringLiteral("-XXXXXX"));
}

} // namespace

QString ReceiveTemporaries::arrivingTemplate(const QString& folder)
{
    return templateFor(folder, ArrivingPrefix);
}

QString ReceiveTemporaries::savingTemplate(const QString& folder)
{
    return templateFor(folder, SavingPrefix);
}

bool ReceiveTemporaries::isTemporary(const QString& fileName)
{
    return temporaryName().match(fileName).hasMatch();
}

int ReceiveTemporaries::removeStale(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*cryvault-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = temporaryName().match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink())
            continue;
        const QString pid = match.captured(1);
        // An empty capture (older unnamed form) skips the liveness check, so the file is removed.
        if (!pid.isEmpty() && isRunning(pid.toLongLong()))
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace lan
