#pragma once

// The few file system calls the file form needs beyond standard C++, one
// implementation per platform (FileSystemCallsPosix.cpp and
// FileSystemCallsWindows.cpp). Failures throw EFileError unless said.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace cryvault::fscalls {

// Where an output's bytes go until the operation commits them.
struct OpenedOutput {
    enum class Kind {
        InPlace, // the target itself: it exists and is not a regular file
        Unnamed, // a file without a name in the target's folder
        Named,   // a temporary name beside the target
    };
    Kind kind = Kind::InPlace;
    std::FILE* file = nullptr;
    std::filesystem::path temporary; // Named only
    // The permission bits the output takes once all its bytes are written;
    // until then a new file is its owner's only. Unset: the bits it has.
    std::optional<std::filesystem::perms> permissions;
};

// Opens the output for target (symlinks already followed). A file that will
// replace an existing one gets that file's permission bits; a new file gets
// no more than those of source (the file it is made from; empty when there
// is none), limited by the umask.
OpenedOutput openOutput(const std::filesystem::path& target, bool allowUnnamed, const std::filesystem::path& source);

// Gives an output whose bytes are all written its final permission bits
// (file is the open output, temporary its name where it has one).
void setPermissions(std::FILE* file, const std::filesystem::path& temporary, std::filesystem::perms bits,
                    const std::filesystem::path& target);

// Whether the symlink may be followed to write through it: not when it lies
// in a folder that is sticky and writable by everyone (/tmp) and neither the
// user nor the folder's owner owns it, the rule of Linux's
// fs.protected_symlinks, so that another user's link there cannot point an
// output at a file of the user's.
bool mayFollowLink(const std::filesystem::path& link);

// A new handle on the process's standard output.
std::FILE* openStandardOutput();

// Gives an unnamed file (flushed) a fresh temporary name beside target.
std::filesystem::path nameUnnamed(std::FILE* file, const std::filesystem::path& target);

// A second (hard) link to an existing file under a fresh temporary name
// beside it; empty when the file system cannot make one.
std::filesystem::path linkBeside(const std::filesystem::path& existing);

// Moves from onto to in one step, replacing what to named.
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives from the name to only while nothing has that name, in one step, so
// that a file made there meanwhile is never replaced; std::errc::file_exists
// when something has it.
std::error_code placeNew(const std::filesystem::path& from, const std::filesystem::path& to);

// A fresh temporary name beside target (target's name, ".part-", 12 random hex digits).
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target);

// Named temporaries that an interrupting signal removes before the process ends.
void trackTemporary(const std::filesystem::path& path);
void untrackTemporary(const std::filesystem::path& path);
void removeQuietly(const std::filesystem::path& path);
void removeTemporariesOnSignals();

} // namespace cryvault::fscalls
