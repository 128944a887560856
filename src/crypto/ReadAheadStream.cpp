#include "ReadAheadStream.h"

#include <algorithm>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#endif

namespace cryvault {

ReadAheadStream::ReadAheadStream(std::unique_ptr<FileStream> file, const FilePipeline& settings)
    : m_file(std::move(file)),
      m_blockBytes(std::max<std::size_t>(settings.blockBytes, 1)),
      m_blocks(std::max<std::size_t>(settings.blocks, 2)),
      m_cores(settings.cores),
      m_fileAt(m_file->position()),
      m_position(m_fileAt)
{
    // The blocks are the buffer: a buffer of the C library's would read
    // further ahead than the ring and copy every byte once more.
    m_file->setUnbuffered();
}

ReadAheadStream::~ReadAheadStream()
{
    stop();
    for (Block& block : m_blocks) {
        if (block.bytes)
            secureWipe(block.bytes.get(), block.touched);
    }
}

std::uint64_t ReadAheadStream::size() const
{
    return m_file->length();
}

void ReadAheadStream::fill()
{
#if defined(POSIX_FADV_SEQUENTIAL)
    // Lets the kernel read further ahead from the disk on its own.
    (void)::posix_fadvise(::fileno(m_file->file()), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // A full ring waits until half of it is free: the thread then
            // reads several blocks in a row instead of waking for each one.
            if (m_inUse == m_blocks.size())
                m_freed.wait(lock, [this] { return m_stopping || m_inUse <= m_blocks.size() / 2; });
            if (m_stopping)
                return;
        }
        // The block at m_fillIndex is free: the engine holds only blocks it took before.
        Block& block = m_blocks[m_fillIndex];
        block.error = nullptr;
        try {
            if (!block.bytes)
                block.bytes.reset(new std::uint8_t[m_blockBytes]);
            block.length = m_file->read(block.bytes.get(), m_blockBytes);
        } catch (...) {
            block.length = 0;
            block.error = std::current_exception();
        }
        block.touched = std::max(block.touched, block.length);
        m_fileAt += block.length;
        block.last = block.error || block.length < m_blockBytes;
        const bool last = block.last;
        {
            std::lock_guard lock(m_mutex);
            ++m_inUse;
            ++m_queued;
            m_fillIndex = (m_fillIndex + 1) % m_blocks.size();
        }
        m_filled.notify_one();
        if (last)
            return;
    }
}

// Hands the block read out back to the thread and takes the next one;
// false at the end of the file.
bool ReadAheadStream::nextBlock()
{
    if (m_current && m_current->last) {
        if (m_current->error)
            std::rethrow_exception(m_current->error);
        return false;
    }
    {
        std::unique_lock lock(m_mutex);
        if (m_current) {
            m_current = nullptr;
            if (--m_inUse == m_blocks.size() / 2)
                m_freed.notify_one();
        }
        if (!m_reader.joinable())
            m_reader = std::thread([this] { fill(); });
        m_filled.wait(lock, [this] { return m_queued > 0; });
        --m_queued;
    }
    m_current = &m_blocks[m_takeIndex];
    m_takeIndex = (m_takeIndex + 1) % m_blocks.size();
    m_offset = 0;
    if (m_current->error && m_current->length == 0)
        std::rethrow_exception(m_current->error);
    return true;
}

std::size_t ReadAheadStream::read(std::uint8_t* buffer, std::size_t count)
{
    // Decided at the first read: by then the operation's outputs exist.
    if (m_way == Way::Undecided)
        m_way = coreFreeForReader(m_cores) ? Way::Ahead : Way::Straight;
    if (m_way == Way::Straight) {
        const std::size_t got = m_file->read(buffer, count);
        m_position += got;
        m_fileAt = m_position;
        return got;
    }
    std::size_t done = 0;
    while (done < count) {
        if ((!m_current || m_offset == m_current->length) && !nextBlock())
            break;
        const std::size_t n = std::min(count - done, m_current->length - m_offset);
        std::memcpy(buffer + done, m_current->bytes.get() + m_offset, n);
        m_offset += n;
        done += n;
    }
    m_position += done;
    return done;
}

void ReadAheadStream::seek(std::uint64_t position)
{
    // Where the engine already stands and nothing was read ahead: no restart.
    if (position == m_position && !m_reader.joinable())
        return;
    stop();
    m_file->seek(position);
    m_fileAt = position;
    m_position = position;
}

void ReadAheadStream::write(const std::uint8_t* buffer, std::size_t count)
{
    stop();
    m_file->seek(m_position);
    m_fileAt = m_position;
    m_file->write(buffer, count); // an input is opened for reading: this reports why it cannot be written
    m_position += count;
    m_fileAt = m_position;
}

void ReadAheadStream::stop()
{
    if (m_reader.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_freed.notify_one();
        m_reader.join();
    }
    m_stopping = false;
    m_queued = 0;
    m_inUse = 0;
    m_fillIndex = 0;
    m_takeIndex = 0;
    m_current = nullptr;
    m_offset = 0;
}

} // namespace cryvault
