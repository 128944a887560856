#include "FileForm.h"

#include "FileSystemCalls.h"
#include "ReadAheadStream.h"

#include <array>
#include <cstdio>
#if !defined(_WIN32)
#include <fcntl.h>
#endif
#include <system_error>

namespace cryvault {
namespace {

// Symlink loops end in an error rather than hanging; 40 is the POSIX limit.
constexpr int MaxLinkHops = 40;

// Follows the links at the end of path; with guarded, a link that
// fscalls::mayFollowLink does not allow ends it with an error.
std::filesystem::path follow(const std::filesystem::path& path, bool guarded)
{
    std::filesystem::path here = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(here, error))
            return here;
        if (guarded && !fscalls::mayFollowLink(here))
            throw EFileError("Cannot write file \"" + path.string() + "\". The symbolic link \"" + here.string()
                             + "\" belongs to another user in a folder everyone may write to, so it is not "
                               "followed: remove the link or choose another name.");
        const std::filesystem::path link = std::filesystem::read_symlink(here, error);
        if (error)
            return here;
        here = link.is_absolute() ? link : here.parent_path() / link;
    }
    throw EFileError("Cannot open file \"" + path.string() + "\". Too many levels of symbolic links.");
}

std::filesystem::path spelling(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(followLinks(path), error);
    if (error)
        absolute = path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

} // namespace

std::filesystem::path followLinks(const std::filesystem::path& path)
{
    return follow(path, false);
}

std::filesystem::path followOutputLinks(const std::filesystem::path& path)
{
    return follow(path, true);
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // Both exist: one device and one inode (links of every kind followed).
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const bool aExists = std::filesystem::exists(a, error);
    const bool bExists = std::filesystem::exists(b, error);
    if (aExists && bExists)
        return false;
    return spelling(a) == spelling(b);
}

void checkDistinctFiles(std::initializer_list<FileRole> roles)
{
    for (auto first = roles.begin(); first != roles.end(); ++first) {
        if (first->path.empty())
            continue;
        for (auto second = first + 1; second != roles.end(); ++second) {
            if (!second->path.empty() && sameFile(first->path, second->path))
                throw EFileError("Cannot use \"" + second->path.string() + "\" as the " + second->name
                                 + " file: it is also the " + first->name + " file.");
        }
    }
}

std::unique_ptr<ByteStream> openInputFile(const std::filesystem::path& path)
{
    auto file = std::make_unique<FileStream>(path, FileStream::Mode::Read);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    const std::uint64_t size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, error) : 0;
    if (!error && size > 0) {
        const FilePipeline pipeline = filePipeline();
        if (size >= pipeline.readAheadFrom)
            return std::make_unique<ReadAheadStream>(std::move(file), pipeline);
        // The engines read in chunks of many KiB: a file larger than the C
        // library's buffer is read straight into them, without a copy
        // through that buffer.
        if (size >= FileStream::BufferSize)
            file->setUnbuffered();
#if defined(POSIX_FADV_SEQUENTIAL)
        // The kernel reads further ahead from the disk while the engine works.
        (void)::posix_fadvise(::fileno(file->file()), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        return file;
    }

    auto memory = std::make_unique<MemoryStream>();
    std::array<std::uint8_t, 1 << 16> chunk{};
    while (const std::size_t got = file->read(chunk.data(), chunk.size()))
        memory->write(chunk.data(), got);
    secureWipe(chunk.data(), chunk.size());
    memory->seek(0);
    return memory;
}

} // namespace cryvault
