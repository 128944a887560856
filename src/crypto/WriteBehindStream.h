#pragma once

#include "ByteStream.h"
#include "FilePipeline.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cryvault {

// A file written behind the engine on a thread of its own. Writes fill a
// block; a full block goes to the thread, which starts with the first one,
// so an output smaller than a block never needs it. At most `blocks` blocks
// are in flight: a faster engine waits for the disk.
//
// A failed write is kept and thrown, with the file's own message, by the
// next write, flush or seek, so the engine stops soon and an operation never
// ends as if it had succeeded. Everything other than a write (flush, seek,
// size, read) first waits until the file holds every byte written so far.
// Destroying the stream drops what was not flushed yet. The file stream is
// made unbuffered: hand it over before anything is written to it.
class WriteBehindStream : public ByteStream {
public:
    explicit WriteBehindStream(FileStream& file, const FilePipeline& settings = filePipeline());
    ~WriteBehindStream() override;
    WriteBehindStream(const WriteBehindStream&) = delete;
    WriteBehindStream& operator=(const WriteBehindStream&) = delete;

    std::uint64_t size() const override;
    std::uint64_t position() const override { return m_base + m_written; }
    void seek(std::uint64_t position) override;
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    void write(const std::uint8_t* buffer, std::size_t count) override;
    // Every byte written reaches the file (and leaves the C library's buffer).
    void flush() override;

    // Stops the thread without writing what is still in flight.
    void abandon() noexcept;

private:
    // The ring and its thread; a const size() may wait for it too.
    class Writer;
    void drain() const;

    FileStream& m_file;
    std::unique_ptr<Writer> m_writer;
    std::uint64_t m_base = 0;    // the file's position when the ring was last empty
    std::uint64_t m_written = 0; // bytes written since
};

} // namespace cryvault
