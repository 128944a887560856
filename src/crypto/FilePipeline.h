#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault {

// The processor cores the file form may count on: the machine's.
unsigned coresOnThisMachine();

// How the file form overlaps the disk with the engines: an input of at least
// readAheadFrom bytes is read ahead on a thread of its own, and an output is
// written behind on one as soon as a block of it is full. At most `blocks`
// blocks of blockBytes are in flight on each side, so memory stays flat
// whatever the file's size. Eight blocks of 512 KiB rather than four leave
// the engine and the writer enough slack that they rarely wait for each
// other: AES-256-CTR of 256 MiB went from 650-940 context switches to
// about 130, for 2 MiB more memory.
//
// Writing behind pays everywhere: writing into the page cache is the slowest
// step of the file path. Reading ahead costs a copy of every byte from its
// block into the engine's chunk, where a plain read puts the bytes straight
// into the chunk, and it pays only when the reader has a core of its own
// beside the engine and the outputs being written behind. With two cores,
// an engine as fast as the page cache (AES-CTR, GCM, CBC decryption) and its
// writer, the three threads take turns and the copy is pure cost: AES-256-CTR
// of a 256 MiB file in the page cache took 217 ms of processor time with
// the reader and 170 ms without on a busy two-core machine, no shorter in
// wall time. So a stream reads ahead only when `cores` leave one for it at
// its first read; otherwise it reads straight into the engine's chunk. A
// hash, which writes nothing, keeps its reader on two cores. Reading ahead
// starts at 8 MiB (a smaller file is read in a few milliseconds without it).
struct FilePipeline {
    std::size_t blockBytes = std::size_t{512} << 10;
    std::size_t blocks = 8;
    std::uint64_t readAheadFrom = std::uint64_t{8} << 20;
    unsigned cores = coresOnThisMachine();
};

// The settings new streams take; tests use small blocks to cross many block
// edges with small files.
FilePipeline filePipeline();
void setFilePipeline(const FilePipeline& settings);

// Counts an output written behind while it lives, for the readers that
// share the cores with it.
class WriterOnCore {
public:
    WriterOnCore();
    ~WriterOnCore();
    WriterOnCore(const WriterOnCore&) = delete;
    WriterOnCore& operator=(const WriterOnCore&) = delete;
};

// Whether a reader thread would have a core of its own beside the engine's
// thread and the outputs written behind now.
bool coreFreeForReader(unsigned cores);

} // namespace cryvault
