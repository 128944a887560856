#pragma once

// The few file system calls the file form needs beyond standard C++, one
// implementation per platform (FileSystemCallsPosix.cpp and
// FileSystemCallsWindows.cpp). Failures throw EFileError unless said.
#include <cstdio>
#include <filesystem>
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
};

// Opens the output for target (symlinks already followed). A file that will
// replace an existing one gets that file's permission bits.
OpenedOutput openOutput(const std::filesystem::path& target, bool allowUnnamed);

// Makes an output file readable and writable by its owner only (a file that
// will hold a private key); no-op where the system has no such bits.
void restrictToOwner(std::FILE* file, const std::filesystem::path& name);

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
