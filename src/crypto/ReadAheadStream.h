#pragma once

#include "ByteStream.h"
#include "FilePipeline.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cryvault {

// A file read ahead on a thread of its own while the engine works on what
// came before. The thread fills a ring of blocks from the stream's position
// onwards; a seek stops it, and the next read starts it again at the new
// position. Where the cores leave none for the thread at the first read
// (see FilePipeline), the stream reads straight into the reader's buffer
// instead, without a thread, for the rest of its life. A read error reaches the reader at the place in the stream where
// it happened, with the file's own message (a file cut short while it is
// read is one, see FileStream).
// The file stream is made unbuffered: hand it over before reading from it.
class ReadAheadStream : public ByteStream {
public:
    explicit ReadAheadStream(std::unique_ptr<FileStream> file, const FilePipeline& settings = filePipeline());
    ~ReadAheadStream() override;
    ReadAheadStream(const ReadAheadStream&) = delete;
    ReadAheadStream& operator=(const ReadAheadStream&) = delete;

    std::uint64_t size() const override;
    std::uint64_t position() const override { return m_position; }
    void seek(std::uint64_t position) override;
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    void write(const std::uint8_t* buffer, std::size_t count) override;

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t length = 0;
        std::size_t touched = 0; // the most this block ever held, wiped at the end
        bool last = false;
        std::exception_ptr error;
    };

    void fill(); // the thread's work
    bool nextBlock();
    void stop();

    std::unique_ptr<FileStream> m_file;
    const std::size_t m_blockBytes;
    std::vector<Block> m_blocks;
    const unsigned m_cores;
    enum class Way { Undecided, Ahead, Straight } m_way = Way::Undecided;

    std::mutex m_mutex;
    std::condition_variable m_filled, m_freed;
    std::size_t m_queued = 0; // filled blocks the engine has not taken yet
    std::size_t m_inUse = 0;  // queued ones and the one the engine reads from
    bool m_stopping = false;
    std::thread m_reader;

    // The reader thread's own.
    std::size_t m_fillIndex = 0;
    std::uint64_t m_fileAt = 0;

    // The engine's side.
    std::size_t m_takeIndex = 0;
    Block* m_current = nullptr;
    std::size_t m_offset = 0;
    std::uint64_t m_position = 0;
};

} // namespace cryvault
