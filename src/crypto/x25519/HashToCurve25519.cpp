/*
 * Maps a message and a domain separation tag to elements of the field of p = 2^255 - 19.
 * hashToField takes 48 uniform bytes per element from expand_message_xmd with SHA-512, and
 * feFromBigEndian48 reduces each slice modulo p; the byte buffers are wiped before returning.
 */
#include "HashToCurve25519.h"

#include "crypto/SecureWipe.h"
#include "crypto/hash/ExpandMessageXmd.h"
#include "crypto/hash/Sha512.h"

namespace cryvault::x25519 {

Fe feFromBigEndian48(const std::uint8_t bytes[48])
{
    // value = high * 2^256 + low, and 2^256 = 38 (mod p).
    std::uint8_t low[FieldBytes] = {}, high[FieldBytes] = {};
    // The last 32 bytes are the low 256 bits, reversed into little endian, so bytes[47] lands in
    // low[0].
    for (std::size_t i = 0; i < 32; ++i)
        low[i] = bytes[47 - i];
    for (std::size_t i = 0; i < 16; ++i)
        high[i] = bytes[15 - i];
    const Fe value = feAdd(feFromBytesWide(low), feMul(feFromBytesWide(high), feFromSmall(38)));
    secureWipe(low, sizeof low);
    secureWipe(high, sizeof high);
    return value;
}

std::vector<Fe> hashToField(std::span<const std::uint8_t> message, std::span<const std::uint8_t> tag, std::size_t count)
{
    constexpr std::size_t ElementBytes = 48; // ceil((255 + 128) / 8)
    // One call yields count * 48 bytes; element i is read from bytes 48i to 48i + 47.
    std::vector<std::uint8_t> uniform = expandMessageXmd(Sha512(512), message, tag, count * ElementBytes);
    std::vector<Fe> elements;
    for (std::size_t i = 0; i < count; ++i)
        elements.push_back(feFromBigEndian48(uniform.data() + i * ElementBytes));
    secureWipe(uniform.data(), uniform.size());
    return elements;
}

} // namespace cryvault::x25519
