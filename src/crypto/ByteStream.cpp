/*
 * Implements the memory and file streams. MemoryStream keeps its bytes in a wiping vector and
 * grows when a write passes the end. FileStream wraps a stdio FILE with a buffer of its own and
 * uses 64-bit seek and tell on each platform. For pipes and terminals it tracks the position by
 * counting the bytes that pass. Failures become EFileError with the path and the errno text.
 */
#include "ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace cryvault {
namespace {

std::FILE* openFile(const std::filesystem::path& path, FileStream::Mode mode)
{
#if defined(_WIN32)
    // "w+b" creates or truncates the file and opens it for both reading and writing.
    return _wfopen(path.c_str(), mode == FileStream::Mode::Read ? L"rb" : L"w+b");
#else
    return std::fopen(path.c_str(), mode == FileStream::Mode::Read ? "rb" : "w+b");
#endif
}

int seekFile(std::FILE* file, std::uint64_t offset, int origin)
{
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(offset), origin);
#else
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

std::uint64_t tellFile(std::FILE* file)
{
#if defined(_WIN32)
    return static_cast<std::uint64_t>(_ftelli64(file));
#else
    return static_cast<std::uint64_t>(ftello(file));
#endif
}

} // namespace

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : m_bytes(bytes.begin(), bytes.end())
{
    // The bytes handed in are wiped once they have been copied into the wiping storage.
    secureWipe(bytes.data(), bytes.size());
}

void MemoryStream::seek(std::uint64_t position)
{
    // A seek past the end is clamped: seek(100) over 10 bytes sets the position to 10, and a read
    // then returns 0.
    m_position = static_cast<std::size_t>(std::min<std::uint64_t>(position, m_bytes.size()));
}

std::size_t MemoryStream::read(std::uint8_t* buffer, std::size_t count)
{
    // m_position never exceeds the size, because seek clamps and write grows, so this subtraction
    // cannot wrap.
    const std::size_t n = std::min(count, m_bytes.size() - m_position);
    std::copy_n(m_bytes.data() + m_position, n, buffer);
    m_position += n;
    return n;
}

void MemoryStream::write(const std::uint8_t* buffer, std::size_t count)
{
    // A write running past the end grows the vector first: 5 bytes written at position 8 of 10
    // leave 13 bytes.
    if (m_position + count > m_bytes.size())
        m_bytes.resize(m_position + count);
    std::copy_n(buffer, count, m_bytes.data() + m_position);
    m_position += count;
}

FileStream::FileStream(const std::filesystem::path& path, Mode mode)
    : m_path(path),
      m_buffer(BufferSize)
{
    // fail() reads errno, so it must run right after the failed open.
    m_file = openFile(path, mode);
    if (!m_file)
        fail(mode == Mode::Read ? "Cannot open file" : "Cannot create file");
    setUp();
    m_input = mode == Mode::Read;
    if (m_input)
        m_lengthWhenOpened = length();
}

FileStream::FileStream(std::FILE* adopted, const std::filesystem::path& path)
    : m_path(path),
      m_file(adopted),
      m_buffer(BufferSize)
{
    setUp();
}

void FileStream::setUp()
{
    // setvbuf has to come before any I/O on the stream, which is why the constructors call setUp()
    // right after opening or adopting the file.
    std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
    // ftell fails on a pipe or a terminal, which marks the stream as unseekable.
    m_seekable = tellFile(m_file) != static_cast<std::uint64_t>(-1);
}

void FileStream::setUnbuffered()
{
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    // stdio no longer uses the vector, so its 1 MiB is freed.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

FileStream::~FileStream()
{
    // The destructor ignores fclose's result; close() is the way to learn of a failed final write.
    if (m_file)
        std::fclose(m_file);
}

void FileStream::close()
{
    if (!m_file)
        return;
    // fclose runs even when fflush fails, and m_file is nulled before fail(), so the destructor
    // never closes the file twice.
    const bool ok = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!ok || !closed)
        fail("Cannot write file");
}

std::uint64_t FileStream::size() const
{
    if (!m_seekable)
        return m_passed;
    // Buffered writes are flushed so they count in the end position, and the old position is
    // restored afterwards.
    std::fflush(m_file);
    const std::uint64_t here = tellFile(m_file);
    seekFile(m_file, 0, SEEK_END);
    const std::uint64_t end = tellFile(m_file);
    seekFile(m_file, here, SEEK_SET);
    return end;
}

std::uint64_t FileStream::position() const
{
    return m_seekable ? tellFile(m_file) : m_passed;
}

void FileStream::seek(std::uint64_t position)
{
    if (!m_seekable) {
        // An unseekable stream allows a seek only to the count it has passed; ESPIPE puts that
        // reason in the message.
        if (position != m_passed) {
            errno = ESPIPE;
            fail("Cannot seek in file");
        }
        return;
    }
    if (seekFile(m_file, position, SEEK_SET) != 0)
        fail("Cannot seek in file");
}

std::size_t FileStream::read(std::uint8_t* buffer, std::size_t count)
{
    const std::size_t got = std::fread(buffer, 1, count, m_file);
    // A short read without an error is the end of the file, unless the input has shrunk since it
    // was opened.
    if (got < count && std::ferror(m_file))
        fail("Cannot read file");
    // A /sys file ends before the length it reports; a file cut short reports less.
    if (got < count && m_input && length() < m_lengthWhenOpened)
        throw EFileError("Cannot read file \"" + m_path.string() + "\". It became shorter while it was read.");
    m_passed += got;
    return got;
}

std::uint64_t FileStream::length() const
{
#if defined(_WIN32)
    struct _stat64 status {};
    // A failed fstat counts as length 0, so a short read of an input then reports the file as
    // shortened.
    if (_fstat64(_fileno(m_file), &status) != 0)
        return 0;
#else
    struct stat status {};
    if (::fstat(::fileno(m_file), &status) != 0)
        return 0;
#endif
    return static_cast<std::uint64_t>(status.st_size);
}

void FileStream::write(const std::uint8_t* buffer, std::size_t count)
{
    if (std::fwrite(buffer, 1, count, m_file) != count)
        fail("Cannot write file");
    m_passed += count;
}

void FileStream::flush()
{
    if (std::fflush(m_file) != 0)
        fail("Cannot write file");
}

void FileStream::fail(const char* what) const
{
    // errno is copied first so that building the message cannot change it.
    const int error = errno;
    throw EFileError(std::string(what) + " \"" + m_path.string() + "\". " + std::strerror(error));
}

} // namespace cryvault
