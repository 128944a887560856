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
// of its own. An open package carries the text in InfoMember (AES-128 under
// a scrambled key, no integrity check); a protected one (format 2) carries it
// in its sealed manifest (PackageManifest), which also vouches for every
// other member. Protected packages of the first format (the text in
// InfoMember, nothing vouched for) still open, with a note.
//
// A package is hostile input when it is opened: it is checked whole before
// anything is written, it is unpacked into a temporary folder beside the
// target, and only a complete unpack reaches the target. PackageFormat.md
// beside this file describes the members.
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
    QByteArray info;   // the information text in its stored form
    QStringList files; // the result files, in package order
    QString zipPath;   // the package to write (an existing one is replaced)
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
    // Unprotected: a passphrase or private key was given but the package is
    // open, so anyone could have made it; nothing was written (opening it
    // with the open protection is the caller's choice).
    enum class Status { Opened, NotAPackage, Refused, Locked, Cancelled, Unprotected };
    Status status = Status::Refused;
    QString message;
    QString note;          // said beside an opened package: it is open, or of the first protected form
    QStringList info;      // the decrypted information text's lines (never written to disk)
    QStringList extracted; // the file names written into the folder
    PackageKey::Protection::Kind protection = PackageKey::Protection::Kind::Open;
};

// "This package is not protected: anyone could have made or changed it."
QString notProtectedText();

// The kind of protection a package needs, read from its member names, or
// nothing when the file is no readable package of ours.
std::optional<PackageKey::Protection::Kind> protectionOf(const QString& zipPath);

// Unpacks zipPath into folder (created when missing; members of the same
// name are replaced, other files in it stay). Locked: the protection given
// does not open the package, and nothing was written. A protected package
// of format 2 is unpacked only when its manifest opens and every member is
// listed in it and has the size and digest listed.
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
// The file name a member is unpacked under: without leading dots (nothing
// lands hidden), and with every control, format or bidi character replaced
// by "_" (a name must read as what it is).
QString unpackedName(const QString& memberName);

} // namespace ZipPackage
