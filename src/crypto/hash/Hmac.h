#pragma once

#include "HashFunction.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace cryvault {

// HMAC (RFC 2104) over any of the library's hash functions. The keyed inner
// and outer states are kept, so that one key serves many messages cheaply
// (PBKDF2 runs it hundreds of thousands of times).
class Hmac {
public:
    Hmac(const HashFunction& hash, std::span<const std::uint8_t> key);
    Hmac(const Hmac& other);
    Hmac& operator=(const Hmac&) = delete;

    std::size_t outputLength() const { return m_keyedOuter->outputLength(); }
    void update(std::span<const std::uint8_t> data) { m_inner->update(data); }
    // Writes outputLength() bytes and starts over with the same key.
    void final(std::span<std::uint8_t> mac);
    std::vector<std::uint8_t> final();

private:
    std::unique_ptr<HashFunction> m_keyedInner; // after the inner pad
    std::unique_ptr<HashFunction> m_keyedOuter; // after the outer pad
    std::unique_ptr<HashFunction> m_inner;      // the running message
    std::unique_ptr<HashFunction> m_outer;
};

} // namespace cryvault
