#pragma once

#include <QString>

struct WorkingState;

namespace StartFolder {

// The OS user's folder name when the path lies inside a user's home folder
// (\Users\ann\..., C:\Users\ann\..., Users\ann\..., /home/ann/..., with
// either separator), otherwise empty. A path that ends at the user's folder
// itself gives empty too.
QString rootUserOf(const QString& path);

// The start folder as the system gives it, with native separators and no
// trailing separator.
QString normalised(const QString& folder);

// Creates the save-files, zip and unzip folders that are missing, in that
// order, each as a single folder. The first failure ends the step quietly.
void createWorkingFolders(const WorkingState& state);

// The first drive of the file system (without its separator: "C:" on
// Windows, "" where the root is "/").
QString firstDrive();

} // namespace StartFolder
