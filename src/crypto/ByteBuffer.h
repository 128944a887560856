#pragma once

#include "SecureWipe.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cryvault {

// The byte buffer the converter makes from text: `size()` counted bytes
// followed by one zero byte, so the bytes may also be read as a
// zero-terminated string. Its memory is wiped when freed, since such buffers
// routinely hold keys and plaintext.
class ByteBuffer {
public:
    ByteBuffer()
        : m_bytes(1, 0)
    {
    }
    explicit ByteBuffer(std::size_t size)
        : m_bytes(size + 1, 0)
    {
    }
    explicit ByteBuffer(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes.size() + 1, 0)
    {
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
    }

    std::size_t size() const noexcept { return m_bytes.size() - 1; }
    bool empty() const noexcept { return size() == 0; }

    std::uint8_t* data() noexcept { return m_bytes.data(); }
    const std::uint8_t* data() const noexcept { return m_bytes.data(); }
    std::span<const std::uint8_t> bytes() const noexcept { return {data(), size()}; }
    std::span<std::uint8_t> bytes() noexcept { return {data(), size()}; }

    std::uint8_t& operator[](std::size_t i) noexcept { return m_bytes[i]; }
    std::uint8_t operator[](std::size_t i) const noexcept { return m_bytes[i]; }

    const std::uint8_t* begin() const noexcept { return data(); }
    const std::uint8_t* end() const noexcept { return data() + size(); }

    std::vector<std::uint8_t> toVector() const { return {begin(), end()}; }

    friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return a.m_bytes == b.m_bytes; }

private:
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> m_bytes;
};

} // namespace cryvault
