#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Files handed to the application from outside: on its command line, by the
// file manager (the desktop entry's %F) or by a second start through the
// instance channel.
struct OpenRequest {
    // Absolute paths with native separators, in the order given.
    QStringList paths;
    // "--encrypt": the files are meant to be encrypted; the Encrypt tab is
    // shown and the history is not asked about them.
    bool encrypt = false;
    // One part of a request too large for one message: its paths only ever
    // join the list, because the request as a whole named several.
    bool partial = false;

    bool operator==(const OpenRequest&) const = default;
};

// The command line: its options and files, and where the files go.
namespace OpenRequests {

struct Parsed {
    OpenRequest request;
    bool help = false;
    // Not empty when the command line cannot be used; the user's words.
    QString error;
};

// The arguments after the program's name. Relative paths are taken from
// workingFolder. "--" ends the options, so a file may start with "-".
Parsed fromArguments(const QStringList& arguments, const QString& workingFolder);

// What "cryvault --help" prints.
QString usage();

// Where the files of a request go. Every file joins the selected-files list;
// a single file also goes to the history entry that made it, or else to the
// active panel's plain-file field.
struct Decision {
    enum class Target { ListOnly, HistoryEntry, PlainField };
    Target target = Target::ListOnly;
    QStringList listPaths;
    // The single file (HistoryEntry, PlainField).
    QString file;
    qint64 historyId = 0;
    // Paths that named nothing on disk; they join nothing.
    QStringList missing;
};

// The newest history record whose encrypted file is this path; nothing when
// the history made no such file.
using HistoryLookup = std::function<std::optional<qint64>(const QString& encryptedPath)>;

// A single regular file the history knows as an encrypted file (so it ends
// in an encrypted extension the history knows) opens that entry, ready to
// decrypt; any other single file goes to the plain-file field; several
// files, a folder or a partial request only join the list. With "--encrypt"
// the history is not asked.
Decision decide(const OpenRequest& request, const HistoryLookup& lookup);

} // namespace OpenRequests
