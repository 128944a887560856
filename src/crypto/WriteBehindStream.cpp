/*
 * Writes a file behind its caller: write copies bytes into a ring of fixed-size blocks, and each
 * full block is queued to a thread that writes it to the FileStream. The caller fills at
 * m_fillIndex while the thread writes at m_writeIndex. m_queued counts the blocks between the two;
 * it is guarded by m_mutex and signalled on m_changed. Every other stream operation drains the
 * ring first, and position() is the file's position at the last drain plus the bytes written
 * since.
 */
#include "WriteBehindStream.h"

#include <algorithm>
#include <cstring>

namespace cryvault {

class WriteBehindStream::Writer {
public:
    // Blocks are at least 1 byte and the ring at least 2 blocks, so one block can be filled while
    // another is written; a block gets its memory only when it is first filled.
    Writer(FileStream& file, const FilePipeline& settings)
        : m_file(file),
          m_blockBytes(std::max<std::size_t>(settings.blockBytes, 1)),
          m_blocks(std::max<std::size_t>(settings.blocks, 2))
    {
    }

    ~Writer()
    {
        stop();
        // stop has already set every length to 0, so touched, the highest fill each block reached,
        // is what bounds the wipe.
        for (Block& block : m_blocks) {
            if (block.bytes)
                secureWipe(block.bytes.get(), block.touched);
        }
    }

    void write(const std::uint8_t* buffer, std::size_t count)
    {
        throwIfFailed();
        while (count > 0) {
            Block& block = current();
            // Fills whatever room is left: with 4-byte blocks, 3 bytes held and 5 to write, 1 byte
            // completes and submits the block, then the next 4 fill and submit the following one.
            const std::size_t n = std::min(count, m_blockBytes - block.length);
            std::memcpy(block.bytes.get() + block.length, buffer, n);
            block.length += n;
            block.touched = std::max(block.touched, block.length);
            buffer += n;
            count -= n;
            if (block.length == m_blockBytes)
                submit();
        }
    }

    // Waits until the file holds every byte written; throws a failed write.
    void drain()
    {
        // No thread means no block was ever submitted, so only the block at m_fillIndex can hold
        // bytes, and they are written on the caller's thread.
        if (!m_thread.joinable()) {
            // Nothing ever filled a block: the rest is written right here.
            Block& block = m_blocks[m_fillIndex];
            if (block.length > 0) {
                m_file.write(block.bytes.get(), block.length);
                block.length = 0;
            }
            return;
        }
        if (m_blocks[m_fillIndex].length > 0)
            submit();
        std::unique_lock lock(m_mutex);
        // Lets an idle thread wake for fewer than half a ring, so a last block or two is not left
        // waiting.
        m_draining = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_queued == 0 || m_error; });
        m_draining = false;
        if (m_error)
            std::rethrow_exception(m_error);
    }

    // Joins the thread and drops whatever was still queued.
    void stop() noexcept
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
        m_stopping = false;
        m_queued = 0;
        m_fillIndex = 0;
        m_writeIndex = 0;
        for (Block& block : m_blocks)
            block.length = 0;
    }

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t length = 0;
        std::size_t touched = 0;
    };

    void throwIfFailed()
    {
        if (m_failed.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_mutex);
            std::rethrow_exception(m_error);
        }
    }

    Block& current()
    {
        Block& block = m_blocks[m_fillIndex];
        if (!block.bytes)
            block.bytes.reset(new std::uint8_t[m_blockBytes]);
        return block;
    }

    // Queues the block being filled and waits for a free one to fill next.
    void submit()
    {
        std::unique_lock lock(m_mutex);
        ++m_queued;
        // Queued blocks run from m_writeIndex up to m_fillIndex, so once m_queued is below the
        // ring size the new m_fillIndex names a free block. With 4 blocks, the fourth submission
        // waits until the thread has written one.
        m_fillIndex = (m_fillIndex + 1) % m_blocks.size();
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_queued < m_blocks.size() || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

    void run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            // An idle thread waits for half a ring (or a flush), so that it
            // writes several blocks in a row instead of waking for each one.
            if (m_queued == 0)
                m_changed.wait(lock, [this] {
                    return m_stopping || m_queued >= m_blocks.size() / 2 || (m_draining && m_queued > 0);
                });
            if (m_stopping)
                return;
            Block& block = m_blocks[m_writeIndex];
            // The lock is released while writing: the caller never touches a queued block, so
            // filling the next block overlaps with the disk write.
            lock.unlock();
            try {
                m_file.write(block.bytes.get(), block.length);
            } catch (...) {
                lock.lock();
                m_error = std::current_exception();
                // The atomic flag lets write check for a failure without the mutex. The thread
                // ends here and leaves later blocks unwritten, and the waits in submit and drain
                // wake on m_error.
                m_failed.store(true, std::memory_order_release);
                m_changed.notify_all();
                return;
            }
            lock.lock();
            block.length = 0;
            m_writeIndex = (m_writeIndex + 1) % m_blocks.size();
            --m_queued;
            m_changed.notify_all();
        }
    }

    FileStream& m_file;
    const std::size_t m_blockBytes;
    std::vector<Block> m_blocks;
    std::size_t m_fillIndex = 0;  // the engine's
    std::size_t m_writeIndex = 0; // the thread's
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_queued = 0;
    bool m_stopping = false;
    bool m_draining = false; // the engine waits for every block to be written
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
    WriterOnCore m_onCore;
};

WriteBehindStream::WriteBehindStream(FileStream& file, const FilePipeline& settings)
    : m_file(file),
      m_writer(std::make_unique<Writer>(file, settings)),
      m_base(file.position())
{
    m_file.setUnbuffered(); // the blocks are the buffer
}

WriteBehindStream::~WriteBehindStream() = default;

void WriteBehindStream::drain() const
{
    m_writer->drain();
}

std::uint64_t WriteBehindStream::size() const
{
    drain();
    return m_file.size();
}

void WriteBehindStream::seek(std::uint64_t position)
{
    drain();
    m_file.seek(position);
    // The position after draining becomes the new base, so position() needs no call into the file.
    m_base = m_file.position();
    m_written = 0;
}

std::size_t WriteBehindStream::read(std::uint8_t* buffer, std::size_t count)
{
    drain();
    m_file.flush(); // C streams must not go from writing to reading without one
    const std::size_t got = m_file.read(buffer, count);
    m_base = m_file.position();
    m_written = 0;
    return got;
}

void WriteBehindStream::write(const std::uint8_t* buffer, std::size_t count)
{
    m_writer->write(buffer, count);
    m_written += count;
}

void WriteBehindStream::flush()
{
    drain();
    m_file.flush();
}

void WriteBehindStream::abandon() noexcept
{
    m_writer->stop();
}

} // namespace cryvault
