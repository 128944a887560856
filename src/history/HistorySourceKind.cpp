/*
 * Classifies a source path by its extension through the file catalogue, and turns the resulting
 * flags into the list's icon name.
 */
#include "HistorySourceKind.h"

#include "browser/FileTypeCatalogue.h"

#include <utility>

HistorySourceKind historySourceKind(const QString& path)
{
    // The catalogue is built once, on the first call, and shared by every later call.
    static const FileTypeCatalogue catalogue = [] {
        FileTypeCatalogue built;
        built.BuildFileTypes();
        return built;
    }();

    HistorySourceKind kind;
    const QString ext = FileTypeCatalogue::extensionOf(path);
    // A path without an extension has no kind, so every flag stays false.
    if (ext.isEmpty())
        return kind;
    const FileKindFlags flags = catalogue.classify(ext);
    kind.picture = flags.IMAGEFILE_FLG;
    kind.text = flags.TEXTFILE_FLG;
    kind.document = flags.DOCUMENT_FLG;
    kind.database = flags.DATABASE_FLG;
    kind.music = flags.MUSICFILE_FLG;
    kind.video = flags.VIDEOFILE_FLG;
    kind.sound = flags.SOUNDFILE_FLG;
    return kind;
}

QString historyIconName(const HistorySourceKind& kind, bool pictureLoaded)
{
    QString name = pictureLoaded ? QStringLiteral("Picture") : QStringLiteral("Question");
    const std::pair<bool, const char*> replacements[] = {
        {kind.text, "Text"},   {kind.document, "Document"}, {kind.database, "Database"},
        {kind.music, "Music"}, {kind.video, "Video"},       {kind.sound, "Sound"},
    };
    // Each kind found overwrites the name, so a source flagged as both text and document shows
    // "Document".
    for (const auto& [found, icon] : replacements)
        if (found)
            name = QLatin1String(icon);
    return name;
}
