#pragma once

#include <QString>

#include <stdexcept>

// How the file buttons of the symmetric panels turn their file fields into
// the paths of one engine call, and what the fields show before and after it.
// Plain rules without a screen; the panels run the engine calls.
namespace FileNaming {

enum class Cipher { AES, AESGCM, SPECK, Salsa };

// The panel's file fields as typed: plain file, encrypted file, tag file.
struct Fields {
    QString source;
    QString destination;
    QString tag;
};

// One engine call. skip: nothing to do for this file, silently.
struct Step {
    bool skip = false;
    QString input;
    QString output;
    QString tag;
    Fields now;  // the fields once the call is prepared
    Fields done; // the fields once the call succeeded
};

// A refusal the user reads as it is.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A regular file (or anything but a folder) exists under this path.
bool fileExists(const QString& path);

// The folder a file field's dialog opens in: the field's text up to and
// including its last separator ("/" or "\\"), the whole text when it holds
// none.
QString dialogFolderOf(const QString& fieldText);

// What the user reads when the file a button needs is not there (path
// empty: no file was named): the name and what to do.
QString missingFileMessage(const QString& path);

// The name "Keep both" gives a new file instead of replacing the existing
// one at path: "note (1).txt", "note (2).txt", ... the first that is free.
// The number goes before the last extension; a name whose only dot leads
// it (".profile") takes it at the end.
QString keepBothName(const QString& path);

// Throw Refused with the panel's words when the request cannot be run.
Step encryptionStep(Cipher cipher, const Fields& fields, bool useEncExtension);
Step decryptionStep(Cipher cipher, const Fields& fields);

} // namespace FileNaming

#include <filesystem>

namespace FileNaming {
// A field's text as the engines take a path.
inline std::filesystem::path toPath(const QString& text)
{
    return std::filesystem::path(text.toStdU16String());
}
} // namespace FileNaming
