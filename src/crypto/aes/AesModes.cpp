/*
 * Dispatches AES block encryption and the ECB, CBC, OFB and CTR modes to VAES/AVX-512, AES-NI,
 * ARMv8 or portable code, chosen from CPU features on every call. The chain and counter arrays are
 * updated in place, so successive calls can continue one stream. The keystream modes handle a
 * final partial block with one extra block encryption.
 */
#include "AesModes.h"

#include "crypto/CpuFeatures.h"
#include "crypto/SecureWipe.h"

#include <cstring>

namespace cryvault::aes {
namespace {

enum class Path { Vaes, AesNi, Armv8, Portable };

// The path is chosen anew on each call. VAES needs the AES-NI, SSE4.1 and SSSE3 set as well as
// VAES, AVX512F and AVX512BW.
Path path()
{
#if defined(__x86_64__)
    if (cpu::has(cpu::AESNI | cpu::SSE41 | cpu::SSSE3)) {
        if (cpu::has(cpu::VAES | cpu::AVX512F | cpu::AVX512BW))
            return Path::Vaes;
        return Path::AesNi;
    }
#elif defined(__aarch64__)
    if (cpu::has(cpu::AES | cpu::NEON))
        return Path::Armv8;
#endif
    return Path::Portable;
}

// n below 16 serves partial tail blocks.
inline void xorBlock(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n = BlockSize)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = a[i] ^ b[i];
}

// A final partial block of a keystream mode: the first bytes of one more
// keystream block.
void partialKeystream(const KeySchedule& ks, const std::uint8_t input[BlockSize], const std::uint8_t* in,
                      std::uint8_t* out, std::size_t bytes)
{
    std::uint8_t keystream[BlockSize];
    encryptBlock(ks, input, keystream);
    xorBlock(out, in, keystream, bytes);
    // The keystream block is wiped once it has been applied.
    secureWipe(keystream, sizeof keystream);
}

void ctrWithTail(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                 std::size_t bytes, bool wide)
{
    const std::size_t blocks = bytes / BlockSize;
    // For example, 40 bytes give 2 full blocks through the selected path and 8 tail bytes from one
    // more keystream block.
    const std::size_t tail = bytes % BlockSize;
    switch (path()) {
#if defined(__x86_64__)
    case Path::Vaes: vaes::ctrBlocks(ks, counter, in, out, blocks, wide); break;
    case Path::AesNi: aesni::ctrBlocks(ks, counter, in, out, blocks, wide); break;
#elif defined(__aarch64__)
    case Path::Armv8: armv8::ctrBlocks(ks, counter, in, out, blocks, wide); break;
#endif
    default: portable::ctrBlocks(ks, counter, in, out, blocks, wide);
    }
    if (tail) {
        partialKeystream(ks, counter, in + blocks * BlockSize, out + blocks * BlockSize, tail);
        // The counter moves past the block used for the tail, so a later call with this counter
        // does not reuse that keystream.
        incrementCounter(counter, 1, wide);
    }
}

} // namespace

void incrementCounter(std::uint8_t counter[BlockSize], std::uint64_t by, bool wide)
{
    // wide steps all 16 bytes as one big-endian number; otherwise only bytes 12..15 change, so the
    // low 32 bits wrap and bytes 0..11 stay fixed.
    const int first = wide ? 0 : 12;
    std::uint64_t carry = by;
    // carry holds what is still to add, folded in a byte at a time. Adding 0x103 to …00 FE sets
    // byte 15 to 0x01 with carry 2, then byte 14 to 0x02, giving 0x0201. The loop stops as soon as
    // carry is zero.
    for (int i = BlockSize - 1; i >= first && carry; --i) {
        const std::uint64_t sum = counter[i] + (carry & 0xFF);
        counter[i] = static_cast<std::uint8_t>(sum);
        carry = (carry >> 8) + (sum >> 8);
    }
}

void encryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
#if defined(__x86_64__)
    // On x86, both the VAES and AES-NI paths encrypt a single block with the aesni code.
    if (path() != Path::Portable) {
        aesni::ecbEncrypt(ks, in, out, 1);
        return;
    }
#elif defined(__aarch64__)
    if (path() == Path::Armv8) {
        armv8::ecbEncrypt(ks, in, out, 1);
        return;
    }
#endif
    portable::encryptBlock(ks, in, out);
}

void ecbEncrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    switch (path()) {
#if defined(__x86_64__)
    case Path::Vaes: return vaes::ecbEncrypt(ks, in, out, blocks);
    case Path::AesNi: return aesni::ecbEncrypt(ks, in, out, blocks);
#elif defined(__aarch64__)
    case Path::Armv8: return armv8::ecbEncrypt(ks, in, out, blocks);
#endif
    default: portable::encryptBlocks(ks, in, out, blocks);
    }
}

void ecbDecrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    switch (path()) {
#if defined(__x86_64__)
    case Path::Vaes: return vaes::ecbDecrypt(ks, in, out, blocks);
    case Path::AesNi: return aesni::ecbDecrypt(ks, in, out, blocks);
#elif defined(__aarch64__)
    case Path::Armv8: return armv8::ecbDecrypt(ks, in, out, blocks);
#endif
    default: portable::decryptBlocks(ks, in, out, blocks);
    }
}

void cbcEncrypt(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks)
{
#if defined(__x86_64__)
    // Both hardware paths on x86 use the aesni CBC encryption, since each block depends on the one
    // before it.
    if (path() != Path::Portable)
        return aesni::cbcEncrypt(ks, chain, in, out, blocks);
#elif defined(__aarch64__)
    if (path() == Path::Armv8)
        return armv8::cbcEncrypt(ks, chain, in, out, blocks);
#endif
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint8_t x[BlockSize];
        xorBlock(x, chain, in + i * BlockSize);
        portable::encryptBlock(ks, x, chain);
        // chain ends holding the last cipher block, so the next call continues the chain.
        std::memcpy(out + i * BlockSize, chain, BlockSize);
    }
}

void cbcDecrypt(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks)
{
    switch (path()) {
#if defined(__x86_64__)
    case Path::Vaes: return vaes::cbcDecrypt(ks, chain, in, out, blocks);
    case Path::AesNi: return aesni::cbcDecrypt(ks, chain, in, out, blocks);
#elif defined(__aarch64__)
    case Path::Armv8: return armv8::cbcDecrypt(ks, chain, in, out, blocks);
#endif
    default: portable::cbcDecrypt(ks, chain, in, out, blocks);
    }
}

void ofb(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
         std::size_t bytes)
{
    const std::size_t blocks = bytes / BlockSize;
    const std::size_t tail = bytes % BlockSize;
#if defined(__x86_64__)
    if (path() != Path::Portable) {
        aesni::ofbBlocks(ks, chain, in, out, blocks);
    } else
#elif defined(__aarch64__)
    if (path() == Path::Armv8) {
        armv8::ofbBlocks(ks, chain, in, out, blocks);
    } else
#endif
    {
        for (std::size_t i = 0; i < blocks; ++i) {
            portable::encryptBlock(ks, chain, chain);
            xorBlock(out + i * BlockSize, in + i * BlockSize, chain);
        }
    }
    if (tail) {
        // chain is encrypted in place for the tail as well, so it keeps the last keystream block;
        // only tail bytes of it are applied.
        encryptBlock(ks, chain, chain);
        xorBlock(out + blocks * BlockSize, in + blocks * BlockSize, chain, tail);
    }
}

void ctr(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
         std::size_t bytes)
{
    ctrWithTail(ks, counter, in, out, bytes, true);
}

// Only the last four counter bytes are stepped, which is the 32-bit increment that GCM counter
// blocks use.
void ctr32(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
           std::size_t bytes)
{
    ctrWithTail(ks, counter, in, out, bytes, false);
}

// Names the path in use at the moment of the call.
const char* provider()
{
    switch (path()) {
    case Path::Vaes: return "vaes-avx512";
    case Path::AesNi: return "aesni";
    case Path::Armv8: return "armv8-aes";
    default: return "portable";
    }
}

} // namespace cryvault::aes
