#pragma once

#include "PackageKey.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class Scrambler;

// Zip packages: the result files of one encryption beside its encryption
// information text, encrypted under a package key, and that key in a member
// of its own. A package is hostile input when it is opened: it is checked
// whole before anything is written, it is unpacked into a temporary folder
// beside the target, and only a complete unpack reaches the target.
namespace ZipPackage {

inline const QString InfoMember = QStringLiteral("W8754ENC.Txt.enc");

// Bounds on what a package may ask of the machine that opens it.
constexpr int MaxMembers = 64;
constexpr qint64 MaxKeyMemberBytes = 64 * 1024;
constexpr qint64 MaxInfoMemberBytes = 64 * 1024 * 1024;
constexpr qint64 MaxCompressionRatio = 100;
constexpr qint64 RatioCheckedFromBytes = 1024 * 1024;
constexpr qint64 FreeSpaceReserve = 16 * 1024 * 1024;

// Work off the window's thread reports progress (0 to 100) and looks at the
// cancel flag between pieces.
struct Progress {
    std::function<void(int percent)> report;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(); }
};

struct MakeRequest {
    QByteArray info;        // the information text in its stored form
    QStringList files;      // the result files, in package order
    QString zipPath;        // the package to write (an existing one is replaced)
    PackageKey::Protection protection;
};

struct MakeResult {
    bool ok = false;
    bool cancelled = false;
    QString message; // "Added N Files To ..." or why nothing was written
    int added = 0;
};

MakeResult make(const MakeRequest& request, const Scrambler& scrambler, const Progress& progress = {});

// "Added N Files To PATH".
QString addedReport(int count, const QString& zipPath);

struct OpenResult {
    enum class Status { Opened, NotAPackage, Refused, Locked, Cancelled };
    Status status = Status::Refused;
    QString message;
    QStringList info;       // the decrypted information text's lines (never written to disk)
    QStringList extracted;  // the member names written into the folder
    PackageKey::Protection::Kind protection = PackageKey::Protection::Kind::Open;
};

// The kind of protection a package needs, read from its member names, or
// nothing when the file is no readable package of ours.
std::optional<PackageKey::Protection::Kind> protectionOf(const QString& zipPath);

// Unpacks zipPath into folder (created when missing; members of the same
// name are replaced, other files in it stay). Locked: the protection given
// does not open the package, and nothing was written.
OpenResult open(const QString& zipPath, const QString& folder, const PackageKey::Protection& protection,
                const Scrambler& scrambler, const Progress& progress = {});

// The package made for a panel whose first file field is firstFile: the
// file name of that field + ".zip", in zipFolder.
QString packagePathFor(const QString& zipFolder, const QString& firstFile);
// The unpack folder's name for a package file: its name without folder, cut
// before the last "." (empty when nothing usable is left).
QString unpackNameFor(const QString& packageFile);
// The file-name part of a path as received: after the last "\", "/" or ":".
QString fileNamePart(const QString& path);

} // namespace ZipPackage
