/*
 * Builds the HMAC keyed states once, then runs each message through clones of them. Those clones
 * are restored after every digest, so the pads are never rehashed.
 */
#include "Hmac.h"

#include "crypto/SecureWipe.h"

#include <algorithm>

namespace cryvault {

Hmac::Hmac(const HashFunction& hash, std::span<const std::uint8_t> key)
    : m_keyedInner(hash.clone()),
      m_keyedOuter(hash.clone())
{
    const std::size_t block = hash.blockSize();
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> padded(block, 0);
    // Keys longer than a block are hashed first; shorter ones are zero-padded.
    if (key.size() > block) {
        auto h = hash.clone();
        h->reset();
        h->update(key);
        std::vector<std::uint8_t> digest = h->final();
        std::copy_n(digest.begin(), std::min(digest.size(), block), padded.begin());
        secureWipe(digest.data(), digest.size());
    } else {
        std::copy(key.begin(), key.end(), padded.begin());
    }
    m_keyedInner->reset();
    m_keyedOuter->reset();
    for (auto& b : padded)
        b ^= 0x36;
    m_keyedInner->update(padded);
    // XOR with 0x36 ^ 0x5C turns the ipad bytes into opad bytes in place.
    for (auto& b : padded)
        b ^= 0x36 ^ 0x5C;
    m_keyedOuter->update(padded);
    m_inner = m_keyedInner->clone();
    m_outer = m_keyedOuter->clone();
}

Hmac::Hmac(const Hmac& other)
    : m_keyedInner(other.m_keyedInner->clone()),
      m_keyedOuter(other.m_keyedOuter->clone()),
      m_inner(other.m_inner->clone()),
      m_outer(other.m_keyedOuter->clone())
{
}

void Hmac::final(std::span<std::uint8_t> mac)
{
    std::vector<std::uint8_t> innerDigest = m_inner->final();
    m_outer->update(innerDigest);
    // The outer digest covers the opad block and the inner digest.
    m_outer->final(mac);
    secureWipe(innerDigest.data(), innerDigest.size());
    m_inner = m_keyedInner->clone();
    m_outer = m_keyedOuter->clone();
}

std::vector<std::uint8_t> Hmac::final()
{
    std::vector<std::uint8_t> mac(outputLength());
    final(mac);
    return mac;
}

} // namespace cryvault
