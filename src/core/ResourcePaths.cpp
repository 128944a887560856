#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ResourcePaths {

namespace {

// Symbolic links resolved where the path exists: the running executable's
// folder comes resolved from the system, the build folder may not be.
QString cleanAbsolute(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

void addIfFolder(QStringList& folders, const QString& path)
{
    const QString clean = cleanAbsolute(path);
    if (QFileInfo(clean).isDir() && !folders.contains(clean))
        folders << clean;
}

} // namespace

QStringList searchFolders(const QString& executableDir)
{
    QStringList folders;
    const QString exeDir = cleanAbsolute(executableDir);
    addIfFolder(folders, exeDir + QStringLiteral("/../share/cryvault"));
#if defined(CRYVAULT_BUILD_DIR) && defined(CRYVAULT_SOURCE_RESOURCES_DIR)
    // Only an executable that sits in the build folder it was built in may
    // look into the build and source folders; an installed copy never does,
    // whatever happens to exist at those paths on the machine.
    const QString buildDir = cleanAbsolute(QStringLiteral(CRYVAULT_BUILD_DIR));
    if (isInside(exeDir, buildDir)) {
        addIfFolder(folders, buildDir + QStringLiteral("/share/cryvault"));
        addIfFolder(folders, QStringLiteral(CRYVAULT_SOURCE_RESOURCES_DIR));
    }
#endif
    return folders;
}

QStringList searchFolders()
{
    return searchFolders(QCoreApplication::applicationDirPath());
}

QString locate(const QString& relativePath, const QString& executableDir)
{
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || relativePath.startsWith(QLatin1Char('\\')))
        return {};
    QString normalised = relativePath;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normalised.contains(QLatin1Char(':')))
        return {};
    for (const QString& folder : searchFolders(executableDir)) {
        const QString candidate = QDir::cleanPath(folder + QLatin1Char('/') + normalised);
        if (!isInside(candidate, folder) || candidate == folder)
            continue;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QString locate(const QString& relativePath)
{
    return locate(relativePath, QCoreApplication::applicationDirPath());
}

} // namespace ResourcePaths
