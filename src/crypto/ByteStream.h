#pragma once

#include "SecureWipe.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace cryvault {

// A file that cannot be opened, created, read or written.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The byte streams the engines read and write: a position, a size, reads and
// writes. Reads return fewer bytes than asked only at the end of the stream.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    virtual std::uint64_t size() const = 0;
    virtual std::uint64_t position() const = 0;
    virtual void seek(std::uint64_t position) = 0;
    virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
    virtual void write(const std::uint8_t* buffer, std::size_t count) = 0;
    virtual void flush() {}
};

// A stream over memory; what it holds is wiped when freed.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes);

    std::uint64_t size() const override { return m_bytes.size(); }
    std::uint64_t position() const override { return m_position; }
    void seek(std::uint64_t position) override;
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    void write(const std::uint8_t* buffer, std::size_t count) override;

    std::vector<std::uint8_t> bytes() const { return {m_bytes.begin(), m_bytes.end()}; }

private:
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> m_bytes;
    std::size_t m_position = 0;
};

// A stream over a file. Reads and writes go through a large buffer, so the
// engines' small reads cost no system calls; large reads and writes go
// straight to the file.
class FileStream : public ByteStream {
public:
    enum class Mode {
        Read,   // an existing file, read only
        Create, // a new empty file (an existing one is replaced), read and write
    };

    static constexpr std::size_t BufferSize = 1 << 20;

    FileStream(const std::filesystem::path& path, Mode mode);
    // Takes over an open file (closed with the stream); path names it in messages.
    FileStream(std::FILE* adopted, const std::filesystem::path& path);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::uint64_t size() const override;
    std::uint64_t position() const override;
    void seek(std::uint64_t position) override;
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;
    void write(const std::uint8_t* buffer, std::size_t count) override;
    void flush() override;
    // Flushes and closes, reporting a failed final write (the destructor cannot).
    void close();
    // Reads and writes go straight to the file, without the buffer: for a
    // caller that keeps large buffers of its own. Call before any read or write.
    void setUnbuffered();

    // The file's length as the system reports it, without moving the
    // position (safe beside a thread that reads).
    std::uint64_t length() const;

    const std::filesystem::path& path() const { return m_path; }
    // The open file, for the file system calls the file form makes on it.
    std::FILE* file() const { return m_file; }

private:
    void setUp();
    [[noreturn]] void fail(const char* what) const;

    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    // A pipe or a terminal has no position of its own: the stream counts the
    // bytes that went through and allows seeking only to where it stands.
    bool m_seekable = true;
    std::uint64_t m_passed = 0;
    // An input's length when it was opened: one that ends shorter because the
    // file was cut while it was read fails rather than passing for whole.
    bool m_input = false;
    std::uint64_t m_lengthWhenOpened = 0;
};

} // namespace cryvault
