#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace cryvault {

// The SPECK block cipher family of Beaulieu et al. (SPECK 2n/mn for word sizes
// n = 16, 24, 32, 48, 64 bits and m = 2, 3 or 4 key words), with the chaining
// modes the engine offers. Words are big-endian: a block is x then y, and the
// key's words are l(m-2) ... l(0), k(0) in that order, so the designers'
// published vectors hold byte for byte.
//
// Every mode function may run in place (in == out). The chain is the IV on
// entry and what the next call continues from on return.
class SpeckCipher {
public:
    virtual ~SpeckCipher() = default;

    // Throws ECryptoPack(ErrorCode::SpeckUnsupportedVariant) for a pair the designers do not define, and
    // ECryptoPack(ErrorCode::SpeckKeyLength) for a key of the wrong length.
    static std::unique_ptr<SpeckCipher> create(int wordBits, int keyWords, std::span<const std::uint8_t> key);

    virtual std::size_t blockBytes() const = 0;
    virtual int rounds() const = 0;

    virtual void encryptEcb(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const = 0;
    virtual void decryptEcb(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const = 0;
    virtual void encryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                            std::uint8_t* chain) const = 0;
    virtual void decryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                            std::uint8_t* chain) const = 0;
    // Output feedback; the same operation enciphers and deciphers.
    virtual void ofb(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) const = 0;
};

// Rounds of SPECK 2n/mn, or 0 for an undefined pair.
int speckRounds(int wordBits, int keyWords);

namespace speck128 {
// AVX-512 paths for SPECK128 (n = 64): many blocks at once. Each handles a
// multiple of 32 blocks and returns how many it did; the caller does the rest.
bool available();
std::size_t encryptEcb(const std::uint64_t* roundKeys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks);
std::size_t decryptEcb(const std::uint64_t* roundKeys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks);
// Deciphers whole batches; chain is the cipher block before in[0] and becomes
// the last cipher block handled.
std::size_t decryptCbc(const std::uint64_t* roundKeys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t blocks, std::uint8_t* chain);
} // namespace speck128

} // namespace cryvault
