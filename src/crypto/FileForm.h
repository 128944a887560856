#pragma once

#include "ByteStream.h"

#include <filesystem>
#include <initializer_list>
#include <memory>

namespace cryvault {

// One part a file plays in an operation ("input", "output", "tag",
// "additional data"); an empty path means the operation has no such file.
struct FileRole {
    const char* name;
    std::filesystem::path path;
};

// Refuses (EFileError) any two roles that name the same file, however the
// names are spelt: through a symlink, with "dir/../file", or as two hard
// links of one file. A file that does not exist yet is the same as another
// when both names lead to the same place.
void checkDistinctFiles(std::initializer_list<FileRole> roles);

// Whether two names lead to the same file (see checkDistinctFiles).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The file a name leads to once the symlinks at its end are followed; a
// dangling link leads to the file it would create.
std::filesystem::path followLinks(const std::filesystem::path& path);

// followLinks for a name that is written to: a link that another user owns
// in a folder that is sticky and writable by everyone (/tmp) is refused
// (EFileError) unless the folder's owner owns it, as Linux's
// fs.protected_symlinks refuses it, so that such a link cannot point the
// output at a file of the user's.
std::filesystem::path followOutputLinks(const std::filesystem::path& path);

// Opens an input that is read to its end. A regular file with a size is read
// from the disk; anything whose reported size cannot be trusted (a FIFO, a
// device, a /proc file that reports 0 bytes) is read whole into memory first,
// so the engines see the bytes it really holds. A regular file is read
// sequentially with the kernel's read-ahead, or by a thread of its own when
// FilePipeline says so (ReadAheadStream).
std::unique_ptr<ByteStream> openInputFile(const std::filesystem::path& path);

} // namespace cryvault
