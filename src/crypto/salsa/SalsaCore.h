#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The Salsa20/20 core and its use as a stream cipher. The 64-byte input block
// is sixteen little-endian words: constants in x0, x5, x10, x15, key in x1-x4
// and x11-x14, nonce in x6, x7 and the block counter in x8 (low) and x9 (high).
namespace cryvault::salsa {

using InputBlock = std::uint32_t[16];

// "expand 16-byte k", the constants for 16-byte keys.
void setTauConstants(InputBlock input);
// 16 bytes repeat in x11-x14; 32 bytes fill x1-x4 and x11-x14.
void setKey(InputBlock input, std::span<const std::uint8_t> key);
void setNonce(InputBlock input, std::span<const std::uint8_t, 8> nonce);

// One 64-byte keystream block for the given counter value.
void block(const InputBlock input, std::uint64_t counter, std::uint8_t out[64]);

// out = in XOR keystream for n bytes; keystream block i uses counters[i], so
// counters holds ceil(n / 64) values. Runs 16 blocks at a time with AVX-512 or
// 8 with AVX2 where the processor has them; the bytes are the same.
void crypt(const InputBlock input, const std::uint64_t* counters, const std::uint8_t* in, std::uint8_t* out,
           std::size_t n);
void cryptPortable(const InputBlock input, const std::uint64_t* counters, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t n);

} // namespace cryvault::salsa
