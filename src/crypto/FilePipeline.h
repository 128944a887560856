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
// Reading ahead starts at 8 MiB (a smaller file is read in a few
// milliseconds without it). On an idle machine, with a 256 MiB file in the page cache, it took
// AES-CTR from 169 to 159 ms, AES-CBC from 471 to 413 ms and SHA3-256 from
// 679 to 585 ms (same run). On a machine whose cores are all busy the extra
// thread can cost more than it saves. Writing behind pays everywhere:
// writing into the page cache is the slowest step of the file path.
struct FilePipeline {
    std::size_t blockBytes = std::size_t{512} << 10;
    std::size_t blocks = 4;
    std::uint64_t readAheadFrom = std::uint64_t{8} << 20;
};

// The settings new streams take; tests use small blocks to cross many block
// edges with small files.
FilePipeline filePipeline();
void setFilePipeline(const FilePipeline& settings);

} // namespace cryvault
