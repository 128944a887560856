#include "FileSystemCalls.h"

#include "ByteStream.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace cryvault::fscalls {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw EFileError(std::string(what) + " \"" + path.string() + "\". " + std::strerror(error));
}

std::FILE* adopt(int fd, const char* mode, const std::filesystem::path& path)
{
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        fail("Cannot create file", path, error);
    }
    return file;
}

// The registry of named temporaries lives in fixed storage, so that a signal
// handler can walk it without allocating or locking.
constexpr int Slots = 32;
enum SlotState : int { Free, Filling, Held };
char g_paths[Slots][PATH_MAX];
std::atomic<int> g_states[Slots];

extern "C" void removeTemporariesAndDie(int signal)
{
    for (int i = 0; i < Slots; ++i) {
        if (g_states[i].load(std::memory_order_acquire) == Held)
            ::unlink(g_paths[i]);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The process's umask, read without changing it where the system reports it
// (Linux); elsewhere it is set back at once, under a lock against this
// process's other outputs.
mode_t currentUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned long mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %lo", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The bits of a new output: what a new file gets (0666 limited by the umask),
// and no more than its source allows others, so that a decrypted file is
// never readable by users who could not read what it came from. The owner
// keeps reading and writing it.
mode_t newFileBits(const std::filesystem::path& source)
{
    mode_t allowed = 0777;
    struct stat from {};
    if (!source.empty() && ::stat(source.c_str(), &from) == 0)
        allowed = (from.st_mode & 0777) | S_IRUSR | S_IWUSR;
    return 0666 & ~currentUmask() & allowed;
}

} // namespace

OpenedOutput openOutput(const std::filesystem::path& target, bool allowUnnamed, const std::filesystem::path& source)
{
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        fail("Cannot create file", target, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A FIFO or a device is written as it is; it cannot be truncated or replaced.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            fail("Cannot create file", target, errno);
        return {OpenedOutput::Kind::InPlace, adopt(fd, "wb", target), {}, {}};
    }
    // Replacing goes through the folder; a file the user may not write is
    // refused all the same, as writing it in place would be.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        fail("Cannot create file", target, errno);

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    OpenedOutput output;
    int fd = -1;
    // Whatever it becomes, nobody else can open the output while its bytes
    // are written, nor a named temporary that a kill -9 leaves behind.
    constexpr mode_t WhileWritten = S_IRUSR | S_IWUSR;
#if defined(O_TMPFILE)
    // A file without a name cannot outlive the process, not even a kill -9.
    if (allowUnnamed) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, WhileWritten);
        output.kind = OpenedOutput::Kind::Unnamed;
    }
#else
    (void)allowUnnamed;
#endif
    if (fd < 0) {
        output.kind = OpenedOutput::Kind::Named;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            output.temporary = temporaryNameBeside(target);
            fd = ::open(output.temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, WhileWritten);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            fail("Cannot create file", target, errno);
        trackTemporary(output.temporary);
    }
    // The owner stays where the system allows it (root, or one's own group).
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()))
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
            (void)!::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    output.permissions = static_cast<std::filesystem::perms>(exists ? existing.st_mode & 0777 : newFileBits(source));
    output.file = adopt(fd, "w+b", target);
    return output;
}

void setPermissions(std::FILE* file, const std::filesystem::path&, std::filesystem::perms bits,
                    const std::filesystem::path& target)
{
    if (::fchmod(::fileno(file), static_cast<mode_t>(bits)) != 0)
        fail("Cannot write file", target, errno);
}

bool mayFollowLink(const std::filesystem::path& link)
{
    struct stat linkStat {};
    if (::lstat(link.c_str(), &linkStat) != 0 || !S_ISLNK(linkStat.st_mode))
        return true;
    const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : ".";
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0)
        return true; // then the link cannot be reached either
    const bool shared = (folderStat.st_mode & S_ISVTX) && (folderStat.st_mode & S_IWOTH);
    return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folderStat.st_uid;
}

std::FILE* openStandardOutput()
{
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        fail("Cannot write file", "-", errno);
    return adopt(fd, "wb", "-");
}

std::filesystem::path nameUnnamed(std::FILE* file, const std::filesystem::path& target)
{
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
    int error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path name = temporaryNameBeside(target);
        trackTemporary(name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        error = errno;
        untrackTemporary(name);
        if (error != EEXIST)
            break;
    }
    fail("Cannot write file", target, error);
}

std::filesystem::path linkBeside(const std::filesystem::path& existing)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path name = temporaryNameBeside(existing);
        trackTemporary(name);
        if (::link(existing.c_str(), name.c_str()) == 0)
            return name;
        const int error = errno;
        untrackTemporary(name);
        if (error != EEXIST)
            break;
    }
    return {};
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return {errno, std::generic_category()};
}

std::error_code placeNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return {errno, std::generic_category()};
#endif
    // A second link fails when the name is taken; the first one then goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    return {errno, std::generic_category()};
}

void trackTemporary(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX)
        return;
    for (int i = 0; i < Slots; ++i) {
        int expected = Free;
        if (g_states[i].compare_exchange_strong(expected, Filling, std::memory_order_acq_rel)) {
            std::memcpy(g_paths[i], text.c_str(), text.size() + 1);
            g_states[i].store(Held, std::memory_order_release);
            return;
        }
    }
}

void untrackTemporary(const std::filesystem::path& path)
{
    for (int i = 0; i < Slots; ++i) {
        if (g_states[i].load(std::memory_order_acquire) == Held && path.native() == g_paths[i]) {
            g_states[i].store(Free, std::memory_order_release);
            return;
        }
    }
}

void removeQuietly(const std::filesystem::path& path)
{
    ::unlink(path.c_str());
    untrackTemporary(path);
}

void removeTemporariesOnSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // nohup and friends keep their choice
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace cryvault::fscalls
