/*
 * Fills in the path fields of a WorkingState from a start folder, each built with the platform
 * separator, and leaves every other field at its default.
 */
#include "WorkingState.h"

#include "StartFolder.h"

#include <QDir>

WorkingState WorkingState::forStartFolder(const QString& startFolder)
{
    WorkingState state;
    state.ROOTPATH = StartFolder::normalised(startFolder);
    state.FILE_DELIM = QString(QDir::separator());
    const QString root = state.ROOTPATH + state.FILE_DELIM;
    // Unlike the other folders, HELPPATH has no trailing separator, and SETFOLDER below is the
    // bare separator.
    state.HELPPATH = state.ROOTPATH;
    state.STYLE_PATH = root + QStringLiteral("Styles") + state.FILE_DELIM;
    state.SETFOLDER = state.FILE_DELIM;
    state.SENDFILE_PATH = root + QStringLiteral("RecvFiles") + state.FILE_DELIM;
    state.ZIPPATH = root + QStringLiteral("SendZip") + state.FILE_DELIM;
    state.UNZIPPATH = root + QStringLiteral("RecvUnZip") + state.FILE_DELIM;
    return state;
}
