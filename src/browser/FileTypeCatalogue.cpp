/*
 * Sorts file extensions into kinds (picture, media, text, database) using fixed uppercase tables,
 * supplies the file dialog's filter rows, and picks a tile colour for a set of kinds. The
 * constructor runs BuildFileTypes, which fills the tables, the filter label and mask arrays and
 * the working list. classify, MatchesFilter and IsFileType then only read them. Extensions travel
 * as "." plus uppercase letters, the form extensionOf produces.
 */
#include "FileTypeCatalogue.h"

#include "core/WorkingState.h"

#include <algorithm>
#include <vector>

namespace {

// Positions matter: they carry the sub-kinds (media 0 is sound, 0..2 music,
// 3.. video; text 13..23 documents, 15..20 web pages).
constexpr const char* Pictures[] = {"JPG", "JPE", "JPEG", "JP2", "TIFF", "TIF", "J2K", "BMP", "ICO",
                                    "TGA", "PNG", "PSD",  "GIF", "WMF",  "HDP", "JXR", "WDP", "ICNS"};
constexpr const char* Media[] = {"WAV", "WMA", "MP3", "AVI", "WMV", "MP4", "MOV", "M4V"};
// Positions used below: WPS 12, DOC 13, HTM 15, PHP 20, EML 23. DAT, CDA, CSV and DOCX, from 24
// on, are plain text only.
constexpr const char* Texts[] = {"TXT", "RTF", "INI", "LOG", "BAT", "BAK", "DOS",  "SYS",  "WRI",   "LST",
                                 "URL", "MSG", "WPS", "DOC", "WDB", "HTM", "HTML", "SHTM", "SHTML", "ASP",
                                 "PHP", "PDF", "XML", "EML", "DAT", "CDA", "CSV",  "DOCX"};
constexpr const char* Databases[] = {"CDS", "SDB", "MDB", "DB", "XLS", "XLSX", "FDB", "GDB"};

constexpr int LastMusic = 2;
constexpr int FirstDocument = 13, LastDocument = 23;
constexpr int FirstWebPage = 15, LastWebPage = 20;

// These masks are shared by the "Text Files", "Document Files" and combined rows, so the three
// stay in step.
constexpr const char* TextMasks = "*.TXT;*.RTF;*.INI;*.LOG;*.BAT;*.BAK;*.DOS;*.SYS;*.WRI;*.LST;*.URL;*.MSG";
constexpr const char* DocumentMasks =
    "*.DOC;*.WDB;*.HTM;*.HTML;*.SHTM;*.SHTML;*.ASP;*.PHP;*.PDF;*.XML;*.EML;*.DAT;*.CSV;*.CDA";

struct FilterRow {
    const char* label;
    QString masks;
};

// There are eighteen rows. TOTAL_FILTERS is the last index, and MatchesFilter accepts every name
// for that row, so "All Files" must stay last.
std::vector<FilterRow> filterRows()
{
    return {
        {"JPEG and JPEG2000 (JPG, JP2 and J2K)", "*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2"},
        {"TIFF Formats", "*.TIFF;*.TIF"},
        {"BMP Formats", "*.BMP"},
        {"Icons and Cursors", "*.ICO;*.ICNS"},
        {"Portable Network Graphics Format", "*.PNG"},
        {"PhotoShop Format (PSD) and TGA", "*.PSD;*.TGA"},
        {"Microsoft Media Format (WMF)", "*.WMF"},
        {"Graphic Interchange Format (GIF)", "*.GIF"},
        {"All Picture Files",
         "*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2;*.TIFF;*.TIF;*.BMP;*.ICO;*.ICNS;*.PNG;*.PSD;*.WMF;*.GIF;*.TGA"},
        {"Wave Files", "*.WAV"},
        {"Music Files", "*.WMA;*.MP3"},
        {"Video Files", "*.AVI;*.WMV;*.MP4;*.MOV;*.M4V"},
        {"Multimedia Files", "*.WAV;*.WMA;*.MP3;*.AVI;*.WMV;*.MP4;*.MOV;*.M4V"},
        {"Text Files", TextMasks},
        {"Document Files", DocumentMasks},
        {"Document and Text Files", QLatin1String(TextMasks) + QLatin1Char(';') + QLatin1String(DocumentMasks)},
        {"DataSnap Database File", "*.CDS;*.MDB;*.SDB;*.GDB;*.FDB;*.XLS;*.XLSX"},
        {"All Files", "*.*"},
    };
}

template<std::size_t N, std::size_t M>
int fill(std::array<QString, N>& list, const char* const (&entries)[M])
{
    // Each table must fit its fixed array. Slots past M are emptied, and positionOf skips empty
    // slots, so leftovers never match.
    static_assert(M <= N);
    list.fill(QString());
    for (std::size_t i = 0; i < M; ++i)
        list[i] = QLatin1String(entries[i]);
    // Returns the last filled position, e.g. 17 for the 18 picture extensions.
    return static_cast<int>(M) - 1;
}

// Position of ext ("." + entry) among positions 0..last, or -1.
template<std::size_t N>
int positionOf(const QString& ext, const std::array<QString, N>& list, int last)
{
    if (!ext.startsWith(QLatin1Char('.')))
        return -1;
    // The tables hold bare names such as "JPG", so the dot is dropped before comparing. The match
    // is case-sensitive.
    const QStringView bare = QStringView(ext).mid(1);
    for (int i = 0; i <= last && i < static_cast<int>(N); ++i) {
        if (!list[static_cast<std::size_t>(i)].isEmpty() && list[static_cast<std::size_t>(i)] == bare)
            return i;
    }
    return -1;
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
}

} // namespace

FileTypeCatalogue::FileTypeCatalogue()
{
    BuildFileTypes();
}

void FileTypeCatalogue::BuildFileTypes()
{
    LASTPICTURE = fill(EXT_PICT_ARR, Pictures);
    LASTMEDIA = fill(EXT_MULT_ARR, Media);
    LASTTEXT = fill(EXT_TEXT_ARR, Texts);
    LASTDATA = fill(EXT_DATA_ARR, Databases);

    FILELABEL_ARR.fill(QString());
    FILEFILTR_ARR.fill(QString());
    const std::vector<FilterRow> rows = filterRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        FILELABEL_ARR[row] = QLatin1String(rows[row].label);
        FILEFILTR_ARR[row] = rows[row].masks;
    }
    TOTAL_FILTERS = static_cast<int>(rows.size()) - 1;

    m_kinds = FileKindFlags{};
    LoadFileTypes(LASTPICTURE, PictureKind);
}

FileKindFlags FileTypeCatalogue::classify(const QString& ext) const
{
    FileKindFlags kinds;
    if (positionOf(ext, EXT_PICT_ARR, LASTPICTURE) >= 0) {
        kinds.IMAGEFILE_FLG = true;
    } else if (const int media = positionOf(ext, EXT_MULT_ARR, LASTMEDIA); media >= 0) {
        // Example: ".WAV" (0) is sound, music and media; ".MP3" (2) is music and media; ".MP4" (5)
        // is video and media.
        kinds.VIDEOFILE_FLG = media > LastMusic;
        kinds.MUSICFILE_FLG = media <= LastMusic;
        kinds.SOUNDFILE_FLG = media == 0;
        kinds.MEDIAFILE_FLG = true;
    } else if (const int text = positionOf(ext, EXT_TEXT_ARR, LASTTEXT); text >= 0) {
        kinds.TEXTFILE_FLG = true;
        // ".PHP" (20) is text, document and web page; ".CSV" (26) is text only.
        kinds.DOCUMENT_FLG = text >= FirstDocument && text <= LastDocument;
        kinds.HTMLFILE_FLG = text >= FirstWebPage && text <= LastWebPage;
    } else if (positionOf(ext, EXT_DATA_ARR, LASTDATA) >= 0) {
        kinds.DATABASE_FLG = true;
    }
    return kinds;
}

void FileTypeCatalogue::ClassifyFileExt(const QString& ext)
{
    // Only the archive flag survives a reclassification; every other flag is replaced.
    const bool archive = m_kinds.ARCHIVE_FLG;
    m_kinds = classify(ext);
    m_kinds.ARCHIVE_FLG = archive;
}

void FileTypeCatalogue::ProcessFile(const QString& path)
{
    const QString ext = extensionOf(path);
    if (!ext.isEmpty())
        ClassifyFileExt(ext);
}

QString FileTypeCatalogue::extensionOf(const QString& path)
{
    const QString trimmed = path.trimmed();
    // The scan runs back from the end and stops at \, / or :. "dir/photo.jpg" gives ".JPG",
    // "a.tar.gz" gives ".GZ", and "my.dir/readme" gives empty.
    for (qsizetype i = trimmed.size() - 1; i >= 0; --i) {
        const QChar c = trimmed.at(i);
        if (isSeparator(c))
            break;
        if (c == QLatin1Char('.'))
            return trimmed.mid(i).toUpper();
    }
    return {};
}

void FileTypeCatalogue::LoadFileTypes(int last, int kind)
{
    FILETYPE_ARR.fill(QString());
    // At most WorkingListSize entries are copied. Any kind other than picture or text leaves the
    // working list empty.
    const int top = std::min(last, WorkingListSize - 1);
    for (int i = 0; i <= top; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (kind == PictureKind)
            FILETYPE_ARR[at] = EXT_PICT_ARR[at];
        else if (kind == TextKind)
            FILETYPE_ARR[at] = EXT_TEXT_ARR[at];
    }
}

bool FileTypeCatalogue::IsFileType(const QString& ext, const QString& kind) const
{
    int last = -1;
    if (kind == QLatin1String("P"))
        last = LASTPICTURE;
    else if (kind == QLatin1String("T"))
        last = LASTTEXT;
    if (last < 0 || ext.isEmpty())
        return false;
    // Searches the working list for an exact match with its bare entries such as "JPG". The answer
    // depends on which table LoadFileTypes last loaded. Kind letters other than "P" and "T" give
    // false.
    const auto end = FILETYPE_ARR.begin() + std::min(last + 1, WorkingListSize);
    return std::find(FILETYPE_ARR.begin(), end, ext) != end;
}

QStringList FileTypeCatalogue::filterLabels() const
{
    QStringList labels;
    for (int row = 0; row <= TOTAL_FILTERS; ++row)
        labels << FILELABEL_ARR[static_cast<std::size_t>(row)];
    return labels;
}

QString FileTypeCatalogue::filterMasks(int row) const
{
    if (row < 0 || row > TOTAL_FILTERS)
        return {};
    return FILEFILTR_ARR[static_cast<std::size_t>(row)];
}

bool FileTypeCatalogue::MatchesFilter(const QString& fileName, int row) const
{
    // The last row accepts every name, even one without an extension.
    if (row == TOTAL_FILTERS)
        return true;
    const QString ext = extensionOf(fileName);
    if (ext.isEmpty())
        return false;
    const QStringList masks = filterMasks(row).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // mid(1) turns "*.JPG" into ".JPG", the form extensionOf returns.
    return std::any_of(masks.begin(), masks.end(), [&](const QString& mask) { return mask.mid(1) == ext; });
}

std::optional<quint32> tileColour(const FileKindFlags& kinds, const WorkingState& state)
{
    constexpr quint32 MediaColour = 0xFF7FFF00;
    const std::pair<bool, quint32> byKind[] = {
        {kinds.DATABASE_FLG, state.DATABASEFILE_CLR}, {kinds.SOUNDFILE_FLG, state.SOUNDFILE_CLR},
        {kinds.MUSICFILE_FLG, state.MUSICFILE_CLR},   {kinds.VIDEOFILE_FLG, state.VIDEOFILE_CLR},
        {kinds.TEXTFILE_FLG, state.TEXTFILE_CLR},     {kinds.MEDIAFILE_FLG, MediaColour},
        {kinds.IMAGEFILE_FLG, state.IMAGEFILE_CLR},
    };
    // The first kind that applies wins, in the order above: a ".WAV" carries sound, music and
    // media flags and takes the sound colour. No flag at all gives nullopt.
    for (const auto& [applies, colour] : byKind) {
        if (applies)
            return colour;
    }
    return std::nullopt;
}
