#pragma once

#include "crypto/SecureWipe.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace cryvault {

// The block buffer and length padding that SHA-1 and SHA-2 share: bytes are
// gathered into whole blocks for the compression function, and the message
// ends with 0x80, zero bytes and its length in bits, big-endian, in the last
// BlockBytes / 8 bytes of the final block.
template<std::size_t BlockBytes>
class MessageBlocks {
public:
    static constexpr std::size_t LengthBytes = BlockBytes / 8;

    MessageBlocks() = default;
    MessageBlocks(const MessageBlocks&) = default;
    MessageBlocks& operator=(const MessageBlocks&) = default;
    ~MessageBlocks() { secureWipe(m_buffer.data(), m_buffer.size()); }

    void clear()
    {
        m_buffered = 0;
        m_length = 0;
    }

    // Calls compress(block) for every block completed.
    template<typename Compress>
    void absorb(std::span<const std::uint8_t> data, Compress compress)
    {
        m_length += data.size();
        std::size_t offset = 0;
        if (m_buffered > 0) {
            const std::size_t take = std::min(data.size(), BlockBytes - m_buffered);
            std::copy_n(data.data(), take, m_buffer.data() + m_buffered);
            m_buffered += take;
            offset = take;
            if (m_buffered < BlockBytes)
                return;
            compress(m_buffer.data());
            m_buffered = 0;
        }
        for (; offset + BlockBytes <= data.size(); offset += BlockBytes)
            compress(data.data() + offset);
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end(), m_buffer.data());
        m_buffered = data.size() - offset;
    }

    // Appends the padding and the length, compressing the final block(s).
    template<typename Compress>
    void pad(Compress compress)
    {
        const std::uint64_t bits = m_length * 8;
        m_buffer[m_buffered++] = 0x80;
        if (m_buffered > BlockBytes - LengthBytes) {
            std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_buffered), m_buffer.end(), 0);
            compress(m_buffer.data());
            m_buffered = 0;
        }
        std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_buffered), m_buffer.end(), 0);
        for (int i = 0; i < 8; ++i)
            m_buffer[BlockBytes - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
        compress(m_buffer.data());
        m_buffered = 0;
    }

private:
    std::array<std::uint8_t, BlockBytes> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

} // namespace cryvault
