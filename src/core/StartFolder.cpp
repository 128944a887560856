/*
 * Turns start-folder paths into the forms the application compares: a user's name taken from a
 * home-folder path, folders in native form without a trailing separator, and working folders
 * created on disk. Name matching works on a copy with every separator turned into a backslash, so
 * either separator gives the same answer.
 */
#include "StartFolder.h"

#include "WorkingState.h"

#include <QDir>
#include <QFileInfo>

namespace StartFolder {
namespace {

// Prefixes of a user's home folder, written with "\", and where they stand.
struct HomePrefix {
    // The index in the trimmed path where the prefix must begin.
    int position;
    QLatin1StringView text;
};

// Prefixes are tried in order, and the first one that matches decides the result, even when it is
// empty.
constexpr HomePrefix HomePrefixes[] = {
    {0, QLatin1StringView("\\Users\\")},
    {2, QLatin1StringView("\\Users\\")}, // after a drive letter and its colon
    {0, QLatin1StringView("Users\\")},
    {0, QLatin1StringView("\\home\\")},
};

} // namespace

QString rootUserOf(const QString& path)
{
    QString text = path.trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const HomePrefix& prefix : HomePrefixes) {
        // For "C:\Users\ann\docs", the second prefix matches at 2 and leaves "ann\docs", so the
        // name is "ann". For "C:\Users\ann", no separator follows, which gives empty.
        if (text.size() >= prefix.position && QStringView(text).sliced(prefix.position).startsWith(prefix.text)) {
            const QString rest = text.mid(prefix.position + prefix.text.size());
            const qsizetype separator = rest.indexOf(QLatin1Char('\\'));
            return separator < 0 ? QString() : rest.left(separator);
        }
    }
    return {};
}

QString normalised(const QString& folder)
{
    // cleanPath keeps the slash of a root such as "C:/". The chop then turns "C:\" into "C:", and
    // "/" into empty.
    QString native = QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (native.endsWith(QDir::separator()))
        native.chop(1);
    return native;
}

void createWorkingFolders(const WorkingState& state)
{
    for (const QString& folder : {state.SENDFILE_PATH, state.ZIPPATH, state.UNZIPPATH}) {
        const QString path = QDir::fromNativeSeparators(folder);
        if (QFileInfo(path).isDir())
            continue;
        // mkdir makes a single level, so a folder whose parent is missing fails, and any folders
        // after it are not tried.
        if (!QDir().mkdir(path))
            return;
    }
}

QString firstDrive()
{
    const QFileInfoList drives = QDir::drives();
    if (drives.isEmpty())
        return {};
    return normalised(drives.first().absoluteFilePath());
}

} // namespace StartFolder
