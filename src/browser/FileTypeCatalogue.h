#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

struct WorkingState;

// What one classification found out about a file extension. One extension
// may set several flags: "WAV" is media, music and sound; "HTML" is text,
// document and web page.
struct FileKindFlags {
    bool IMAGEFILE_FLG = false;
    bool MEDIAFILE_FLG = false;
    bool VIDEOFILE_FLG = false;
    bool MUSICFILE_FLG = false;
    bool SOUNDFILE_FLG = false;
    bool TEXTFILE_FLG = false;
    bool DOCUMENT_FLG = false;
    bool DATABASE_FLG = false;
    bool HTMLFILE_FLG = false;
    bool ARCHIVE_FLG = false; // no extension sets it; kept for the tiles' sake

    bool operator==(const FileKindFlags&) const = default;
};

// The file-type catalogue: which extensions are pictures, media, texts and
// databases, the named filters of the Select tab's filter box, and the kind
// flags the last classification set. Built once; afterwards only the flags
// and the membership working list change.
class FileTypeCatalogue {
public:
    static constexpr int PictureCapacity = 71;
    static constexpr int MediaCapacity = 71;
    static constexpr int TextCapacity = 71;
    static constexpr int DataCapacity = 11;
    static constexpr int FilterCapacity = 51;
    static constexpr int WorkingListSize = 28;

    // Kinds for LoadFileTypes.
    static constexpr int PictureKind = 1;
    static constexpr int TextKind = 2;

    FileTypeCatalogue();

    // Fills the lists, the filter table and the positions of the last
    // entries, clears the flags and starts the working list as the picture
    // list.
    void BuildFileTypes();

    // ext: upper case with its dot (".JPG"). Compared exactly, so callers
    // upper-case first.
    void ClassifyFileExt(const QString& ext);
    // Classifies a path by its extension; a path without one leaves the flags
    // as they were.
    void ProcessFile(const QString& path);
    const FileKindFlags& kinds() const { return m_kinds; }

    // Fills the working list with positions 0..last of the picture list
    // (kind 1) or the text list (kind 2), after emptying it.
    void LoadFileTypes(int last, int kind);
    // ext: upper case without the dot; kind "P" or "T". The caller loads the
    // matching list first.
    bool IsFileType(const QString& ext, const QString& kind) const;

    // Filter rows: labels in the order of the filter box, and whether a file
    // name passes a row.
    QStringList filterLabels() const;
    QString filterMasks(int row) const;
    bool MatchesFilter(const QString& fileName, int row) const;

    // The pure classification behind ClassifyFileExt.
    FileKindFlags classify(const QString& ext) const;

    // The upper-case extension with its dot of the file a path names, from
    // the last dot of its last component; empty when it has none. Stored and
    // received paths may use "\", "/" or ":" as separators.
    static QString extensionOf(const QString& path);

    int LASTPICTURE = 0, LASTMEDIA = 0, LASTTEXT = 0, LASTDATA = 0;
    int TOTAL_FILTERS = 0;

    std::array<QString, PictureCapacity> EXT_PICT_ARR;
    std::array<QString, MediaCapacity> EXT_MULT_ARR;
    std::array<QString, TextCapacity> EXT_TEXT_ARR;
    std::array<QString, DataCapacity> EXT_DATA_ARR;
    std::array<QString, FilterCapacity> FILELABEL_ARR;
    std::array<QString, FilterCapacity> FILEFILTR_ARR;
    std::array<QString, WorkingListSize> FILETYPE_ARR;

private:
    FileKindFlags m_kinds;
};

// The colour a file's tile is painted with: of the kinds a file has, the
// last one of picture, media, text, video, music, sound, database wins (a
// "WAV" tile is a sound tile). None for a file of no known kind.
std::optional<quint32> tileColour(const FileKindFlags& kinds, const WorkingState& state);
