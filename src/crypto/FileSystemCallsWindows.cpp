#include "FileSystemCalls.h"

#include "ByteStream.h"

#include <windows.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <set>
#include <string>

// Windows has no unnamed files that can later be linked into place: every
// output is a named temporary beside its target, removed on failure and,
// for Ctrl+C and termination, by the signal handler below.
namespace cryvault::fscalls {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, const std::error_code& error)
{
    throw EFileError(std::string(what) + " \"" + path.string() + "\". " + error.message());
}

std::mutex g_lock;
std::set<std::filesystem::path>& temporaries()
{
    static std::set<std::filesystem::path> paths;
    return paths;
}

// Creates path only where nothing has that name, in one step. CreateFileW
// rather than _wfopen's "x" mode, which the older C runtime (msvcrt.dll,
// MinGW's default) does not know. Others may read the file meanwhile, as
// they may on POSIX systems through the folder's rights.
std::FILE* createNew(const std::filesystem::path& path, DWORD& error)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        ::DeleteFileW(path.c_str());
        error = ERROR_TOO_MANY_OPEN_FILES;
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "w+b");
    if (!file) {
        ::_close(fd);
        ::DeleteFileW(path.c_str());
        error = ERROR_NOT_ENOUGH_MEMORY;
    }
    return file;
}

extern "C" void removeTemporariesAndDie(int signal)
{
    for (const auto& path : temporaries())
        ::_wunlink(path.c_str());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

// Access to a new file follows its folder's ACL, whatever its source.
OpenedOutput openOutput(const std::filesystem::path& target, bool, const std::filesystem::path&)
{
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    const bool exists = std::filesystem::exists(status);
    if (std::filesystem::is_directory(status))
        fail("Cannot create file", target, std::make_error_code(std::errc::is_a_directory));
    if (exists && !std::filesystem::is_regular_file(status)) {
        std::FILE* file = ::_wfopen(target.c_str(), L"wb");
        if (!file)
            fail("Cannot create file", target, std::error_code(errno, std::generic_category()));
        return {OpenedOutput::Kind::InPlace, file, {}, {}};
    }
    // Replacing goes through the folder; a read-only file is refused all the
    // same, as writing it in place would be.
    if (exists && (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
        fail("Cannot create file", target, std::make_error_code(std::errc::permission_denied));
    OpenedOutput output;
    output.kind = OpenedOutput::Kind::Named;
    DWORD created = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 16 && !output.file; ++attempt) {
        output.temporary = temporaryNameBeside(target);
        output.file = createNew(output.temporary, created);
        if (!output.file && created != ERROR_FILE_EXISTS && created != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!output.file)
        fail("Cannot create file", target, std::error_code(static_cast<int>(created), std::system_category()));
    trackTemporary(output.temporary);
    if (exists)
        output.permissions = status.permissions();
    return output;
}

void setPermissions(std::FILE*, const std::filesystem::path& temporary, std::filesystem::perms bits,
                    const std::filesystem::path& target)
{
    std::error_code error;
    std::filesystem::permissions(temporary, bits, error);
    if (error)
        fail("Cannot write file", target, error);
}

bool mayFollowLink(const std::filesystem::path&)
{
    return true; // no sticky folders shared by all users
}

std::FILE* openStandardOutput()
{
    const int fd = ::_dup(::_fileno(stdout));
    if (fd < 0)
        fail("Cannot write file", "-", std::error_code(errno, std::generic_category()));
    ::_setmode(fd, _O_BINARY);
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) {
        ::_close(fd);
        fail("Cannot write file", "-", std::error_code(errno, std::generic_category()));
    }
    return file;
}

std::filesystem::path nameUnnamed(std::FILE*, const std::filesystem::path& target)
{
    fail("Cannot write file", target, std::make_error_code(std::errc::operation_not_supported));
}

std::filesystem::path linkBeside(const std::filesystem::path& existing)
{
    const std::filesystem::path name = temporaryNameBeside(existing);
    std::error_code error;
    trackTemporary(name);
    std::filesystem::create_hard_link(existing, name, error);
    if (!error)
        return name;
    untrackTemporary(name);
    return {};
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return error;
}

std::error_code placeNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name in use.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return std::make_error_code(std::errc::file_exists);
    return {static_cast<int>(error), std::system_category()};
}

void trackTemporary(const std::filesystem::path& path)
{
    const std::lock_guard lock(g_lock);
    temporaries().insert(path);
}

void untrackTemporary(const std::filesystem::path& path)
{
    const std::lock_guard lock(g_lock);
    temporaries().erase(path);
}

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    untrackTemporary(path);
}

void removeTemporariesOnSignals()
{
    std::signal(SIGINT, removeTemporariesAndDie);
    std::signal(SIGTERM, removeTemporariesAndDie);
}

} // namespace cryvault::fscalls
