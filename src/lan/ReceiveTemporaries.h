#pragma once

#include <QString>

namespace lan {

// The files a received resource lives in until it is saved or dropped: in
// the save-files folder (or the system's temporary folder), hidden, and
// named after the process that writes them, ".cryvault-lan-<pid>-XXXXXX"
// while a stream arrives and ".cryvault-receiving-<pid>-XXXXXX" while one
// is saved. Each is removed on every way out of the process that can run
// code; what a killed process left behind is removed at the next start,
// while a temporary of another copy still running stays untouched.
class ReceiveTemporaries {
public:
    // Templates for QTemporaryFile in folder.
    static QString arrivingTemplate(const QString& folder);
    static QString savingTemplate(const QString& folder);
    // Whether a file name is one of these temporaries (of any process, or
    // of the unnamed form earlier versions wrote, "cryvault-lan-XXXXXX").
    static bool isTemporary(const QString& fileName);
    // Removes the temporaries in folder whose process is gone; returns how
    // many were removed.
    static int removeStale(const QString& folder);
};

} // namespace lan
