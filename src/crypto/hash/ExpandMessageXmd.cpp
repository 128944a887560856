/*
 * Expands a message and tag into length pseudorandom bytes. A zero block, the message, the length
 * and the tag are hashed into b_0. Blocks b_i are then chained from b_0 XOR b_(i-1) with a
 * counter, concatenated and truncated.
 */
#include "ExpandMessageXmd.h"

#include "crypto/SecureWipe.h"

#include <stdexcept>

namespace cryvault {

std::vector<std::uint8_t> expandMessageXmd(const HashFunction& prototype, std::span<const std::uint8_t> message,
                                           std::span<const std::uint8_t> tag, std::size_t length)
{
    const std::size_t outputBytes = prototype.outputLength();
    const std::size_t blocks = (length + outputBytes - 1) / outputBytes;
    if (blocks > 255 || length > 65535 || tag.size() > 255)
        throw std::invalid_argument("expand_message_xmd: length or tag out of range");

    // A clone leaves the caller's hash untouched; final() resets it, so one object serves every
    // block.
    const std::unique_ptr<HashFunction> hash = prototype.clone();
    hash->reset();
    const std::uint8_t tagLength = static_cast<std::uint8_t>(tag.size());
    const std::vector<std::uint8_t> zeroPad(hash->blockSize(), 0);
    // The length as two big-endian bytes, plus the zero byte of I2OSP(0, 1).
    const std::uint8_t lengthBytes[3] = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};

    // b_0 = H(Z_pad || msg || I2OSP(len, 2) || I2OSP(0, 1) || DST_prime)
    hash->update(zeroPad);
    hash->update(message);
    hash->update(lengthBytes);
    hash->update(tag);
    // DST_prime is the tag followed by its one-byte length.
    hash->update({&tagLength, 1});
    std::vector<std::uint8_t> b0 = hash->final();

    std::vector<std::uint8_t> out;
    out.reserve(blocks * outputBytes);
    std::vector<std::uint8_t> previous(outputBytes, 0);
    std::vector<std::uint8_t> input(outputBytes);
    for (std::size_t i = 1; i <= blocks; ++i) {
        // b_i = H(strxor(b_0, b_(i-1)) || I2OSP(i, 1) || DST_prime), b_1 with b_0 alone.
        for (std::size_t j = 0; j < outputBytes; ++j)
            input[j] = static_cast<std::uint8_t>(b0[j] ^ previous[j]);
        const std::uint8_t counter = static_cast<std::uint8_t>(i);
        hash->update(input);
        hash->update({&counter, 1});
        hash->update(tag);
        hash->update({&tagLength, 1});
        hash->final(previous);
        out.insert(out.end(), previous.begin(), previous.end());
    }
    // Drops the surplus of the last block; e.g. 48 bytes from a 32-byte hash takes 2 blocks, 64
    // bytes, cut to 48. A length of 0 runs no blocks.
    out.resize(length);
    secureWipe(b0.data(), b0.size());
    secureWipe(previous.data(), previous.size());
    secureWipe(input.data(), input.size());
    return out;
}

} // namespace cryvault
