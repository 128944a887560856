#pragma once

#include <QString>
#include <QStringList>

// Where the files the application reads at run time (styles, translations,
// icons, help texts) live. An installed copy keeps them in share/cryvault
// beside its bin folder (/usr/bin/cryvault -> /usr/share/cryvault), so a
// relocated tree works too. A copy run from its build folder reads the
// files generated into the build folder's share/cryvault first and then
// the repository's resources folder, so nothing needs installing to try a
// change.
namespace ResourcePaths {

// The folders searched, most specific first, for an executable in
// executableDir. Folders that do not exist are left out.
QStringList searchFolders(const QString& executableDir);

// The same for the running executable.
QStringList searchFolders();

// The absolute path of relativePath ("styles/Dark.style") in the first
// folder that has it, or empty when none does. Paths that climb out of the
// folders ("../x", absolute paths) are refused with empty.
QString locate(const QString& relativePath, const QString& executableDir);
QString locate(const QString& relativePath);

} // namespace ResourcePaths
