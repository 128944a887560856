#pragma once

#include "AesKeySchedule.h"

#include <cstddef>
#include <cstdint>

// The block modes over whole buffers, on the fastest path this processor
// offers: VAES with AVX-512 (16 blocks in flight), AES-NI or the ARMv8
// Cryptography Extension (8 blocks in flight), or the portable bitsliced
// implementation. Every path gives the same
// bytes. Input and output may be the same buffer.
namespace cryvault::aes {

void ecbEncrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void ecbDecrypt(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

// chain: the IV before the first call; afterwards the last cipher block, so
// that the next call continues the chain.
void cbcEncrypt(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
void cbcDecrypt(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);

// chain: the IV, then the last keystream block. A final partial block uses
// the first bytes of its keystream block.
void ofb(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
         std::size_t bytes);

// Counter mode with the whole block as a 128-bit big-endian counter; the
// counter is advanced past every block used, a final partial one included.
void ctr(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
         std::size_t bytes);

// Counter mode as GCM uses it: only the last 32 bits count, wrapping.
void ctr32(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
           std::size_t bytes);

// One block, as GCM needs for H and the tag mask.
void encryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]);

// Which path runs now: "vaes-avx512", "aesni", "armv8-aes" or "portable".
const char* provider();

// The paths themselves, for the dispatcher.
namespace portable {
void encryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]);
void decryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]);
// Any number of independent blocks, in batches.
void encryptBlocks(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
void decryptBlocks(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);
// Whole blocks of counter mode; wide: 128-bit counter, else 32-bit.
void ctrBlocks(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
               std::size_t blocks, bool wide);
// CBC decryption, as aes::cbcDecrypt.
void cbcDecrypt(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks);
// SubWord of the key expansion (the S-box on each byte), in constant time.
std::uint32_t subWord(std::uint32_t word);
// Fills ks.planes, ks.skewedPlanes and ks.packed from ks.enc.
void keyPlanes(const KeySchedule& ks);
} // namespace portable

namespace aesni {
// The decryption keys from the encryption keys, with AESIMC.
void inverseKeys(KeySchedule& ks);
// SubWord of the key expansion, as portable::subWord.
std::uint32_t subWord(std::uint32_t word);
void ecbEncrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
void ecbDecrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
void cbcEncrypt(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
void cbcDecrypt(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
void ofbBlocks(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
// Whole blocks of counter mode; wide: 128-bit counter, else 32-bit.
void ctrBlocks(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, bool wide);
} // namespace aesni

namespace vaes {
void ecbEncrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
void ecbDecrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
void cbcDecrypt(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
void ctrBlocks(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, bool wide);
} // namespace vaes

namespace armv8 {
// As aesni, with the ARMv8 Cryptography Extension.
void inverseKeys(KeySchedule& ks);
std::uint32_t subWord(std::uint32_t word);
void ecbEncrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
void ecbDecrypt(const KeySchedule&, const std::uint8_t*, std::uint8_t*, std::size_t);
void cbcEncrypt(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
void cbcDecrypt(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
void ofbBlocks(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
void ctrBlocks(const KeySchedule&, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, bool wide);
} // namespace armv8

// Counter arithmetic shared by the paths.
void incrementCounter(std::uint8_t counter[BlockSize], std::uint64_t by, bool wide);

} // namespace cryvault::aes
