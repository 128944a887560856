#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cryvault {

// A message digest: absorb bytes, then take the digest (which starts the
// function over). Implemented by SHA-1, SHA-2 and SHA-3; used by HMAC, RSA
// padding and the hashing engine.
class HashFunction {
public:
    virtual ~HashFunction() = default;

    virtual std::string name() const = 0;
    virtual std::size_t outputLength() const = 0; // bytes
    virtual std::size_t blockSize() const = 0;    // bytes, as HMAC needs it

    virtual void update(std::span<const std::uint8_t> data) = 0;
    // Writes outputLength() bytes and resets the state.
    virtual void final(std::span<std::uint8_t> digest) = 0;
    virtual void reset() = 0;
    virtual std::unique_ptr<HashFunction> clone() const = 0;

    std::vector<std::uint8_t> final()
    {
        std::vector<std::uint8_t> digest(outputLength());
        final(digest);
        return digest;
    }
};

} // namespace cryvault
