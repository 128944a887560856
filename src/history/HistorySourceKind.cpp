#include "HistorySourceKind.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

// The catalogue's extension lists, upper case, in their order: the position
// in the media and text lists gives the sub-kind.
constexpr std::array<const char*, 18> PictureExtensions{
    "JPG", "JPE", "JPEG", "JP2", "TIFF", "TIF", "J2K", "BMP", "ICO",
    "TGA", "PNG", "PSD", "GIF", "WMF", "HDP", "JXR", "WDP", "ICNS"};
constexpr std::array<const char*, 8> MediaExtensions{"WAV", "WMA", "MP3", "AVI", "WMV", "MP4", "MOV", "M4V"};
constexpr std::array<const char*, 28> TextExtensions{
    "TXT", "RTF", "INI", "LOG", "BAT", "BAK", "DOS", "SYS", "WRI", "LST", "URL", "MSG", "WPS", "DOC",
    "WDB", "HTM", "HTML", "SHTM", "SHTML", "ASP", "PHP", "PDF", "XML", "EML", "DAT", "CDA", "CSV", "DOCX"};
constexpr std::array<const char*, 8> DatabaseExtensions{"CDS", "SDB", "MDB", "DB", "XLS", "XLSX", "FDB", "GDB"};

template <std::size_t N>
int positionIn(const std::array<const char*, N>& list, const QString& ext)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const char* entry) { return ext == QLatin1String(entry); });
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// The extension after the last dot of the file name, upper case; paths
// received from other systems may use "\" or ":" between folders.
QString upperExtension(const QString& path)
{
    const qsizetype nameStart =
        std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')}) + 1;
    const QString name = path.mid(nameStart);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).trimmed().toUpper();
}

} // namespace

HistorySourceKind historySourceKind(const QString& path)
{
    HistorySourceKind kind;
    const QString ext = upperExtension(path);
    if (ext.isEmpty())
        return kind;
    if (positionIn(PictureExtensions, ext) >= 0) {
        kind.picture = true;
        return kind;
    }
    if (const int media = positionIn(MediaExtensions, ext); media >= 0) {
        kind.video = media > 2;
        kind.music = media <= 2;
        kind.sound = media == 0;
        return kind;
    }
    if (const int text = positionIn(TextExtensions, ext); text >= 0) {
        kind.text = true;
        kind.document = text > 12 && text < 24;
        return kind;
    }
    kind.database = positionIn(DatabaseExtensions, ext) >= 0;
    return kind;
}

QString historyIconName(const HistorySourceKind& kind, bool pictureLoaded)
{
    QString name = pictureLoaded ? QStringLiteral("Picture") : QStringLiteral("Question");
    const std::pair<bool, const char*> replacements[] = {
        {kind.text, "Text"},   {kind.document, "Document"}, {kind.database, "Database"},
        {kind.music, "Music"}, {kind.video, "Video"},       {kind.sound, "Sound"},
    };
    for (const auto& [found, icon] : replacements)
        if (found)
            name = QLatin1String(icon);
    return name;
}
