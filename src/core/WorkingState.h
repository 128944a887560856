#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The main window's working state: the start folder and the folders under it,
// the user's names, window geometry, colours and flags. Every subsystem of the
// window reads it; stored options are loaded over these creation values.
struct WorkingState {
    // Paths and names.
    QString ROOTPATH;   // start folder, without a trailing separator
    QString FILE_DELIM; // path separator every path is built with
    QString HELPPATH;
    QString STYLE_PATH;    // ROOTPATH/Styles/
    QString SETFOLDER;     // folder shown in the Select tab's tile list
    QString SENDFILE_PATH; // ROOTPATH/RecvFiles/: received files land here
    QString ZIPPATH;       // ROOTPATH/SendZip/: zip packages are assembled here
    QString UNZIPPATH;     // ROOTPATH/RecvUnZip/: zip packages are unpacked here
    QString LOCAL_USER;    // the user's name shown to peers and in the caption
    // The password copies on the local network pair with; every copy starts
    // with the same one so that they pair at once.
    QString PAIRING_PASSWORD = QStringLiteral("4826");
    QString TETHAPPOROF_TXT = QStringLiteral("CryvaultApp1");
    QString CURRFILE_PATH, CURRFILE_NAME;
    QString PHOTO_PATH;

    // Window geometry: 427 wide and 524 high at the screen's top left.
    int WINLEFT = 0, WINTOP = 0, WINHEIGHT = 524, WINWIDTH = 427;
    int STYLE_INDEX = 0;
    // Whether the user ever chose a look; until then the desktop's scheme leads.
    bool STYLE_CHOSEN = false;

    // Options.
    bool STRTTIPS_FLG = true;
    bool USEEXTVIEWR_FLG = false;
    bool USEENCEXT_FLG = true;
    bool TETHALLAPPS_FLG = false;

    // Tile colours, ARGB with the alpha in the top byte.
    quint32 IMAGEFILE_CLR = 0xFF7FFFD4;
    quint32 TEXTFILE_CLR = 0xFFDEB887;
    quint32 VIDEOFILE_CLR = 0xFF9400D3;
    quint32 MUSICFILE_CLR = 0xFFFF0000;
    quint32 SOUNDFILE_CLR = 0xFF9932CC;
    quint32 DATABASEFILE_CLR = 0xFFFF7F50;
    quint32 FOLDERTILE_CLR = 0xFF000080;
    quint32 FOLDERTILEBK_CLR = 0xFFF0F8FF;
    quint32 FONT_COLOR = 0xFF8FBC8F;

    bool FIRST_TIME_FLG = true; // until the end of the first show
    int TOGGLE_COUNT = 0;
    // The package key scrambler's tables (ALPHA_ARR, ALPHCNV_ARR) as one
    // text each; empty means the built-in pair.
    QString SCRAMBLER_PLAIN, SCRAMBLER_SUBSTITUTE;

    // The paths and names that follow from a start folder; everything else
    // keeps its creation value.
    static WorkingState forStartFolder(const QString& startFolder);
};
