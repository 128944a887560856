/*
 * Classifies a file for the Share tab's Send: the picture flag wins first, then Text needs the
 * catalogue's text flag, no document flag and no word-processor extension, and a Text candidate
 * must also pass a byte scan of its content before it is kept as Text.
 */
#include "ShareSendRules.h"

#include "browser/FileTypeCatalogue.h"

#include <QStringList>

namespace ShareSendRules {
namespace {

// Filed with the texts by the catalogue, but formatted documents: their
// lines are not what the file holds.
bool isWordProcessorFile(const QString& extension)
{
    static const QStringList formatted{".RTF", ".WRI", ".WPS", ".DOCX", ".MSG"};
    return formatted.contains(extension);
}

} // namespace

bool isPlainText(const QByteArray& bytes)
{
    // UTF-16 with its byte-order mark: the characters decide, not the bytes.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        // Each code unit is rebuilt in the mark's byte order; only units below 256 are checked,
        // through the 8-bit rule on their low byte, so 0x0041 passes, 0x0000 fails and 0x4E2D
        // passes. An odd total length fails.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto high = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            const auto low = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            if (high == 0 && !isPlainText(QByteArray(1, char(low))))
                return false;
        }
        return bytes.size() % 2 == 0;
    }
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass, so UTF-8 and other 8-bit text counts as plain; 0x7F also
        // passes.
        if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r'
            || byte == 0x1B)
            continue;
        return false;
    }
    return true;
}

Kind kindByExtension(const FileKindFlags& kinds, const QString& extension)
{
    if (kinds.IMAGEFILE_FLG)
        return Kind::Picture;
    // The list holds upper-case extensions with their dot, so the extension is upper-cased first,
    // e.g. ".docx" matches ".DOCX".
    if (kinds.TEXTFILE_FLG && !kinds.DOCUMENT_FLG && !isWordProcessorFile(extension.toUpper()))
        return Kind::Text;
    return Kind::File;
}

Kind kindOf(const FileKindFlags& kinds, const QString& extension, const QByteArray& content)
{
    const Kind kind = kindByExtension(kinds, extension);
    // Content is scanned only for a Text candidate; pictures and other files skip the scan.
    if (kind == Kind::Text && !isPlainText(content))
        return Kind::File;
    return kind;
}

} // namespace ShareSendRules
