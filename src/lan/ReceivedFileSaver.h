#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace lan {

// Puts a received stream into the save-files folder under the name its
// sender gave, reduced to a plain name that stays inside the folder. A file
// the user already has is never replaced: a name in use (by a file, a
// folder or a symbolic link, which is never followed) gets a number,
// "report (1).pdf.enc". The file appears whole or not at all.
class ReceivedFileSaver {
public:
    struct Result {
        QString path;  // where the file was saved; empty on failure
        QString error; // why not
        bool cancelled = false;
    };
    // done and total in bytes; returning false cancels the save.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The name a received file is saved under: its plain name
    // (ResourceDescription::plainFileName) without leading dots, so nothing
    // lands hidden; empty when nothing usable is left.
    static QString savedName(const QString& name);
    // savedName with " (n)" before its first extension.
    static QString numberedName(const QString& savedName, int number);

    // Copies the stream from its start in 1 MiB blocks.
    static Result save(QIODevice& stream, const QString& folder, const QString& name, const Progress& progress = {});
};

} // namespace lan
