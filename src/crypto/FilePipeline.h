#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault {

// How the file form overlaps the disk with the engines: an input of at least
// readAheadFrom bytes is read ahead on a thread of its own, and an output is
// written behind on one as soon as a block of it is full. At most `blocks`
// blocks of blockBytes are in flight on each side, so memory stays flat
// whatever the file's size.
//
// Reading ahead is off by default: on a file in the page cache the thread
// cost more than it saved (AES-CTR of 256 MiB took about twice as long with
// it as without, in the same run), and for a file on the disk the kernel's
// own read-ahead, asked for with POSIX_FADV_SEQUENTIAL, already overlaps the
// disk with the engine. Writing behind pays: writing into the page cache is
// the slowest step of the file path.
struct FilePipeline {
    std::size_t blockBytes = std::size_t{512} << 10;
    std::size_t blocks = 4;
    std::uint64_t readAheadFrom = ~std::uint64_t{0};
};

// The settings new streams take; tests use small blocks to cross many block
// edges with small files.
FilePipeline filePipeline();
void setFilePipeline(const FilePipeline& settings);

} // namespace cryvault
