#pragma once

#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;

namespace lan {

// Puts a received stream into the save-files folder under the name its
// sender gave, reduced to a plain name that stays inside the folder. A file
// the user already has is never replaced: a name in use (by a file, a
// folder or a symbolic link, which is never followed) gets a number,
// "report (1).pdf.enc". A name the folder's file system refuses (too long,
// not allowed there) is saved as "Received file" with its extension
// instead of being lost. The file appears whole or not at all.
class ReceivedFileSaver {
public:
    struct Result {
        QString path;  // where the file was saved; empty on failure
        QString error; // why not, in words the sender can be shown
        bool cancelled = false;
    };
    // done and total in bytes; returning false cancels the save.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The longest name saved, in UTF-8 bytes: file systems allow 255, and
    // a number may still have to fit.
    static constexpr int MaxNameBytes = 240;

    // The name a received file is saved under: its plain name
    // (ResourceDescription::plainFileName) without leading dots, so nothing
    // lands hidden, with format characters (bidi overrides, zero-width
    // ones) replaced so it reads as it is, shortened to MaxNameBytes
    // keeping its extension; empty when nothing usable is left.
    static QString savedName(const QString& name);
    // The name used when the file system refuses the sender's.
    static QString fallbackName(const QString& savedName);
    // Writes all of bytes, going on after a short write (a file system
    // that fills up first takes what fits, then reports why it stops).
    static bool writeWhole(QFileDevice& file, const QByteArray& bytes);
    // Why writing to file failed, as a reason a sender can be shown.
    static QString writeFailure(const QFileDevice& file);
    // savedName with " (n)" before its first extension.
    static QString numberedName(const QString& savedName, int number);

    // Copies the stream from its start in 1 MiB blocks.
    static Result save(QIODevice& stream, const QString& folder, const QString& name, const Progress& progress = {});
};

} // namespace lan
