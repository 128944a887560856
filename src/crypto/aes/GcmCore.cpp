/*
 * Runs one GCM operation over a key schedule. The constructor derives the first counter block J0
 * and the counter for the text. aad() and then encrypt() or decrypt() feed one shared Ghash, and
 * tag() closes it. Text goes through the stitched loop in whole batches where that loop runs, and
 * the rest goes through separate counter-mode and GHASH passes. The AAD must come before any text,
 * since Ghash pads each partial piece with zeros.
 */
#include "GcmCore.h"

#include "AesModes.h"
#include "GcmStitched.h"
#include "crypto/CryptoError.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <cstring>

namespace cryvault::aes {
namespace {

// Text is enciphered and hashed in pieces that stay in the first-level cache.
constexpr std::size_t PieceBytes = 4096;

} // namespace

GcmCore::GcmCore(const KeySchedule& ks, const std::uint8_t* iv, std::size_t ivBytes,
                 std::uint64_t /*expectedTextBytes*/)
    : m_ks(ks),
      m_ghash(ks.hashSubkey(), ks.hashPowers())
{
    // A 12-byte IV gives J0 = IV || 00 00 00 01.
    if (ivBytes == 12) {
        std::memcpy(m_j0, iv, 12);
        const std::uint8_t one[4] = {0, 0, 0, 1};
        std::memcpy(m_j0 + 12, one, 4);
    } else {
        // For any other length, J0 is the GHASH of the zero-padded IV and a length block.
        // finish(0, ivBytes) puts the IV's bit length in the block's second half, so an 8-byte IV
        // puts 64 there.
        Ghash ivHash(ks.hashSubkey(), ks.hashPowers());
        ivHash.update(iv, ivBytes);
        ivHash.finish(0, ivBytes, m_j0);
    }
    // The text starts one counter step past J0, and J0 is kept to mask the tag.
    std::memcpy(m_counter, m_j0, BlockSize);
    incrementCounter(m_counter, 1, false);
    // The loop takes the hash's state and powers as the wide path keeps them.
    m_stitched = m_ghash.keepsPowers() && stitched::provider();
}

GcmCore::~GcmCore()
{
    secureWipe(m_j0, sizeof m_j0);
    secureWipe(m_counter, sizeof m_counter);
}

const char* GcmCore::provider() const
{
    const char* loop = m_stitched ? stitched::provider() : nullptr;
    return loop ? loop : m_ghash.provider();
}

void GcmCore::aad(const std::uint8_t* data, std::size_t bytes)
{
    m_ghash.update(data, bytes);
    m_aadBytes += bytes;
}

void GcmCore::countText(std::size_t bytes)
{
    // The check compares against the room left instead of adding, so it cannot overflow itself.
    // With m_textBytes = MaxTextBytes - 16, a 32-byte call throws before anything is enciphered.
    if (bytes > MaxTextBytes - m_textBytes)
        throw ECryptoPack("in AES GCM, the message is too long!");
    m_textBytes += bytes;
}

void GcmCore::encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    countText(bytes);
    // The loop takes only whole batches from the front and returns 0 when it takes none. With
    // 32-block batches, a 1000-byte call leaves 488 bytes for the passes below.
    if (m_stitched) {
        const std::size_t done = BlockSize
            * stitched::encrypt(m_ks, m_counter, m_ghash.state(), m_ghash.powers(), in, out, bytes / BlockSize);
        in += done, out += done, bytes -= done;
    }
    // Each piece is enciphered before its ciphertext is hashed. PieceBytes is a whole number of
    // blocks, so Ghash pads at most the call's last piece.
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t n = std::min(PieceBytes, bytes - done);
        ctr32(m_ks, m_counter, in + done, out + done, n);
        m_ghash.update(out + done, n);
        done += n;
    }
}

void GcmCore::decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    countText(bytes);
    if (m_stitched) {
        const std::size_t done = BlockSize
            * stitched::decrypt(m_ks, m_counter, m_ghash.state(), m_ghash.powers(), in, out, bytes / BlockSize);
        in += done, out += done, bytes -= done;
    }
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t n = std::min(PieceBytes, bytes - done);
        // The piece is hashed before it is deciphered, because in and out may be the same buffer
        // and GHASH covers the ciphertext.
        m_ghash.update(in + done, n);
        ctr32(m_ks, m_counter, in + done, out + done, n);
        done += n;
    }
}

void GcmCore::tag(std::uint8_t out[BlockSize])
{
    std::uint8_t s[BlockSize], mask[BlockSize];
    m_ghash.finish(m_aadBytes, m_textBytes, s);
    // The tag is S xor E(K, J0).
    encryptBlock(m_ks, m_j0, mask);
    for (std::size_t i = 0; i < BlockSize; ++i)
        out[i] = s[i] ^ mask[i];
    secureWipe(s, sizeof s);
    secureWipe(mask, sizeof mask);
}

} // namespace cryvault::aes
