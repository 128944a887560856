/*
 * Provides the Keccak-f[1600] permutation in several builds, chosen at run time from processor
 * features, and a byte-oriented sponge built on it. permute tries AVX-512, then BMI2, then the
 * portable build on x86, and the SHA-3 instructions on ARM; provider reports the same choice in
 * the same order. Sponge keeps 25 lanes and a byte position within the rate. absorb XORs input
 * bytes into the state little-endian and permutes whenever the rate fills. finish pads and
 * permutes once. squeeze reads bytes and permutes each time the rate is used up. Calls go absorb,
 * finish, squeeze; reset allows reuse.
 */
#include "Keccak.h"

#include "KeccakRoundConstants.h"

#include "crypto/CpuFeatures.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12's rotate intrinsics start from an "undefined" register and warn about it.
#if !defined(__clang__) // a GCC-only warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#endif

namespace cryvault::keccak {
namespace {

inline std::uint64_t rotl(std::uint64_t v, int n)
{
    // n is always between 1 and 62 here, so the rotation never degenerates.
    return std::rotl(v, n);
}

inline std::uint64_t load64le(const std::uint8_t* p)
{
    std::uint64_t v;
    // memcpy reads the 8 bytes at any alignment. On big-endian hosts the swap makes byte i of the
    // input land in bits 8i..8i+7, matching xorByte.
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// The 24 rounds with the 25 lanes in locals, so the compiler keeps what it
// can in registers. theta, rho and pi go into the b lanes; chi and iota
// bring them back.
[[gnu::always_inline]] inline void permuteInline(std::uint64_t s[25])
{
    std::uint64_t a00 = s[0], a01 = s[1], a02 = s[2], a03 = s[3], a04 = s[4];
    std::uint64_t a05 = s[5], a06 = s[6], a07 = s[7], a08 = s[8], a09 = s[9];
    std::uint64_t a10 = s[10], a11 = s[11], a12 = s[12], a13 = s[13], a14 = s[14];
    std::uint64_t a15 = s[15], a16 = s[16], a17 = s[17], a18 = s[18], a19 = s[19];
    std::uint64_t a20 = s[20], a21 = s[21], a22 = s[22], a23 = s[23], a24 = s[24];
    for (int round = 0; round < 24; ++round) {
        // Theta: c_x is the XOR of the five lanes in column x, where x is the lane index mod 5.
        const std::uint64_t c0 = a00 ^ a05 ^ a10 ^ a15 ^ a20;
        const std::uint64_t c1 = a01 ^ a06 ^ a11 ^ a16 ^ a21;
        const std::uint64_t c2 = a02 ^ a07 ^ a12 ^ a17 ^ a22;
        const std::uint64_t c3 = a03 ^ a08 ^ a13 ^ a18 ^ a23;
        const std::uint64_t c4 = a04 ^ a09 ^ a14 ^ a19 ^ a24;
        // d_x = c_(x-1) ^ rotl(c_(x+1), 1) with indices mod 5, so d0 takes c4 and c1.
        const std::uint64_t d0 = c4 ^ rotl(c1, 1);
        const std::uint64_t d1 = c0 ^ rotl(c2, 1);
        const std::uint64_t d2 = c1 ^ rotl(c3, 1);
        const std::uint64_t d3 = c2 ^ rotl(c4, 1);
        const std::uint64_t d4 = c3 ^ rotl(c0, 1);
        // Rho and pi: each b name is the destination lane. The lane at (x, y) moves to (y, (2x +
        // 3y) mod 5). For example, a05 (x=0, y=1) goes to x=1, y=3, which is b16, rotated by 36.
        const std::uint64_t b00 = a00 ^ d0;
        const std::uint64_t b16 = rotl(a05 ^ d0, 36);
        const std::uint64_t b07 = rotl(a10 ^ d0, 3);
        const std::uint64_t b23 = rotl(a15 ^ d0, 41);
        const std::uint64_t b14 = rotl(a20 ^ d0, 18);
        const std::uint64_t b10 = rotl(a01 ^ d1, 1);
        const std::uint64_t b01 = rotl(a06 ^ d1, 44);
        const std::uint64_t b17 = rotl(a11 ^ d1, 10);
        const std::uint64_t b08 = rotl(a16 ^ d1, 45);
        const std::uint64_t b24 = rotl(a21 ^ d1, 2);
        const std::uint64_t b20 = rotl(a02 ^ d2, 62);
        const std::uint64_t b11 = rotl(a07 ^ d2, 6);
        const std::uint64_t b02 = rotl(a12 ^ d2, 43);
        const std::uint64_t b18 = rotl(a17 ^ d2, 15);
        const std::uint64_t b09 = rotl(a22 ^ d2, 61);
        const std::uint64_t b05 = rotl(a03 ^ d3, 28);
        const std::uint64_t b21 = rotl(a08 ^ d3, 55);
        const std::uint64_t b12 = rotl(a13 ^ d3, 25);
        const std::uint64_t b03 = rotl(a18 ^ d3, 21);
        const std::uint64_t b19 = rotl(a23 ^ d3, 56);
        const std::uint64_t b15 = rotl(a04 ^ d4, 27);
        const std::uint64_t b06 = rotl(a09 ^ d4, 20);
        const std::uint64_t b22 = rotl(a14 ^ d4, 39);
        const std::uint64_t b13 = rotl(a19 ^ d4, 8);
        const std::uint64_t b04 = rotl(a24 ^ d4, 14);
        // Chi within each row of five: a_x = b_x ^ (~b_(x+1) & b_(x+2)), wrapping inside the row.
        // For example, a03 uses b04 and b00.
        a00 = b00 ^ (~b01 & b02);
        a01 = b01 ^ (~b02 & b03);
        a02 = b02 ^ (~b03 & b04);
        a03 = b03 ^ (~b04 & b00);
        a04 = b04 ^ (~b00 & b01);
        a05 = b05 ^ (~b06 & b07);
        a06 = b06 ^ (~b07 & b08);
        a07 = b07 ^ (~b08 & b09);
        a08 = b08 ^ (~b09 & b05);
        a09 = b09 ^ (~b05 & b06);
        a10 = b10 ^ (~b11 & b12);
        a11 = b11 ^ (~b12 & b13);
        a12 = b12 ^ (~b13 & b14);
        a13 = b13 ^ (~b14 & b10);
        a14 = b14 ^ (~b10 & b11);
        a15 = b15 ^ (~b16 & b17);
        a16 = b16 ^ (~b17 & b18);
        a17 = b17 ^ (~b18 & b19);
        a18 = b18 ^ (~b19 & b15);
        a19 = b19 ^ (~b15 & b16);
        a20 = b20 ^ (~b21 & b22);
        a21 = b21 ^ (~b22 & b23);
        a22 = b22 ^ (~b23 & b24);
        a23 = b23 ^ (~b24 & b20);
        a24 = b24 ^ (~b20 & b21);
        // Iota touches lane 0 only, with this round's entry from RoundConstants.
        a00 ^= RoundConstants[round];
    }
    // The 25 lanes are written back only after all 24 rounds.
    s[0] = a00, s[1] = a01, s[2] = a02, s[3] = a03, s[4] = a04;
    s[5] = a05, s[6] = a06, s[7] = a07, s[8] = a08, s[9] = a09;
    s[10] = a10, s[11] = a11, s[12] = a12, s[13] = a13, s[14] = a14;
    s[15] = a15, s[16] = a16, s[17] = a17, s[18] = a18, s[19] = a19;
    s[20] = a20, s[21] = a21, s[22] = a22, s[23] = a23, s[24] = a24;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Enables the x86 branches in permute and provider.
#define CRYVAULT_KECCAK_X86 1
// Every processor with BMI2 also has BMI1 (andn).
__attribute__((target("bmi,bmi2"))) void permuteBmi(std::uint64_t s[25])
{
    // Same code as the portable build, but compiled for BMI so it may use andn and rorx. permute
    // calls it only after cpu::has reports BMI2.
    permuteInline(s);
}

// Keccak-f[1600] with every lane in a vector register of its own (the low
// 64 bits): rotations take one instruction and a three-input XOR or chi's
// a ^ (~b & c) one ternary-logic instruction. Theta's column terms are formed
// once (d0..d4) and the rest of the round runs output plane by output plane,
// so that the live values stay within AVX-512's 32 registers: spilling them
// cost a fifth of the speed.
// Switching off the SLP vectoriser is a GCC attribute; clang warns on it.
#if defined(__clang__)
#define CRYVAULT_KECCAK_NO_SLP
#else
// The leading comma appends the optimize option to the target attribute list below.
#define CRYVAULT_KECCAK_NO_SLP , optimize("no-tree-slp-vectorize")
#endif
__attribute__((target("avx512f,avx512vl") CRYVAULT_KECCAK_NO_SLP)) void permuteAvx512(std::uint64_t s[25])
{
    // Each lane sits in the low 64 bits. The upper half starts at zero and is never read back.
    __m128i a00 = _mm_cvtsi64_si128(static_cast<long long>(s[0]));
    __m128i a01 = _mm_cvtsi64_si128(static_cast<long long>(s[1]));
    __m128i a02 = _mm_cvtsi64_si128(static_cast<long long>(s[2]));
    __m128i a03 = _mm_cvtsi64_si128(static_cast<long long>(s[3]));
    __m128i a04 = _mm_cvtsi64_si128(static_cast<long long>(s[4]));
    __m128i a05 = _mm_cvtsi64_si128(static_cast<long long>(s[5]));
    __m128i a06 = _mm_cvtsi64_si128(static_cast<long long>(s[6]));
    __m128i a07 = _mm_cvtsi64_si128(static_cast<long long>(s[7]));
    __m128i a08 = _mm_cvtsi64_si128(static_cast<long long>(s[8]));
    __m128i a09 = _mm_cvtsi64_si128(static_cast<long long>(s[9]));
    __m128i a10 = _mm_cvtsi64_si128(static_cast<long long>(s[10]));
    __m128i a11 = _mm_cvtsi64_si128(static_cast<long long>(s[11]));
    __m128i a12 = _mm_cvtsi64_si128(static_cast<long long>(s[12]));
    __m128i a13 = _mm_cvtsi64_si128(static_cast<long long>(s[13]));
    __m128i a14 = _mm_cvtsi64_si128(static_cast<long long>(s[14]));
    __m128i a15 = _mm_cvtsi64_si128(static_cast<long long>(s[15]));
    __m128i a16 = _mm_cvtsi64_si128(static_cast<long long>(s[16]));
    __m128i a17 = _mm_cvtsi64_si128(static_cast<long long>(s[17]));
    __m128i a18 = _mm_cvtsi64_si128(static_cast<long long>(s[18]));
    __m128i a19 = _mm_cvtsi64_si128(static_cast<long long>(s[19]));
    __m128i a20 = _mm_cvtsi64_si128(static_cast<long long>(s[20]));
    __m128i a21 = _mm_cvtsi64_si128(static_cast<long long>(s[21]));
    __m128i a22 = _mm_cvtsi64_si128(static_cast<long long>(s[22]));
    __m128i a23 = _mm_cvtsi64_si128(static_cast<long long>(s[23]));
    __m128i a24 = _mm_cvtsi64_si128(static_cast<long long>(s[24]));
    for (int round = 0; round < 24; ++round) {
        // 0x96 is the truth table of a three-way XOR. With the inputs as 0xF0, 0xCC and 0xAA, 0xF0
        // ^ 0xCC ^ 0xAA = 0x96. Two of these fold the five lanes of a column.
        const __m128i c0 = _mm_ternarylogic_epi64(_mm_ternarylogic_epi64(a00, a05, a10, 0x96), a15, a20, 0x96);
        const __m128i c1 = _mm_ternarylogic_epi64(_mm_ternarylogic_epi64(a01, a06, a11, 0x96), a16, a21, 0x96);
        const __m128i c2 = _mm_ternarylogic_epi64(_mm_ternarylogic_epi64(a02, a07, a12, 0x96), a17, a22, 0x96);
        const __m128i c3 = _mm_ternarylogic_epi64(_mm_ternarylogic_epi64(a03, a08, a13, 0x96), a18, a23, 0x96);
        const __m128i c4 = _mm_ternarylogic_epi64(_mm_ternarylogic_epi64(a04, a09, a14, 0x96), a19, a24, 0x96);
        const __m128i d0 = _mm_xor_si128(c4, _mm_rol_epi64(c1, 1));
        const __m128i d1 = _mm_xor_si128(c0, _mm_rol_epi64(c2, 1));
        const __m128i d2 = _mm_xor_si128(c1, _mm_rol_epi64(c3, 1));
        const __m128i d3 = _mm_xor_si128(c2, _mm_rol_epi64(c4, 1));
        const __m128i d4 = _mm_xor_si128(c3, _mm_rol_epi64(c0, 1));
        // The first output plane: lanes b00 to b04 come from the same pi mapping as the portable
        // build, and are consumed at once by the chi of n00 to n04.
        const __m128i b00 = _mm_xor_si128(a00, d0);
        const __m128i b01 = _mm_rol_epi64(_mm_xor_si128(a06, d1), 44);
        const __m128i b02 = _mm_rol_epi64(_mm_xor_si128(a12, d2), 43);
        const __m128i b03 = _mm_rol_epi64(_mm_xor_si128(a18, d3), 21);
        const __m128i b04 = _mm_rol_epi64(_mm_xor_si128(a24, d4), 14);
        // 0xD2 is a ^ (~b & c): 0xF0 ^ (~0xCC & 0xAA) = 0xF0 ^ 0x22 = 0xD2, which is chi for one
        // lane.
        const __m128i n00 = _mm_ternarylogic_epi64(b00, b01, b02, 0xD2);
        const __m128i n01 = _mm_ternarylogic_epi64(b01, b02, b03, 0xD2);
        const __m128i n02 = _mm_ternarylogic_epi64(b02, b03, b04, 0xD2);
        const __m128i n03 = _mm_ternarylogic_epi64(b03, b04, b00, 0xD2);
        const __m128i n04 = _mm_ternarylogic_epi64(b04, b00, b01, 0xD2);
        const __m128i b05 = _mm_rol_epi64(_mm_xor_si128(a03, d3), 28);
        const __m128i b06 = _mm_rol_epi64(_mm_xor_si128(a09, d4), 20);
        const __m128i b07 = _mm_rol_epi64(_mm_xor_si128(a10, d0), 3);
        const __m128i b08 = _mm_rol_epi64(_mm_xor_si128(a16, d1), 45);
        const __m128i b09 = _mm_rol_epi64(_mm_xor_si128(a22, d2), 61);
        const __m128i n05 = _mm_ternarylogic_epi64(b05, b06, b07, 0xD2);
        const __m128i n06 = _mm_ternarylogic_epi64(b06, b07, b08, 0xD2);
        const __m128i n07 = _mm_ternarylogic_epi64(b07, b08, b09, 0xD2);
        const __m128i n08 = _mm_ternarylogic_epi64(b08, b09, b05, 0xD2);
        const __m128i n09 = _mm_ternarylogic_epi64(b09, b05, b06, 0xD2);
        const __m128i b10 = _mm_rol_epi64(_mm_xor_si128(a01, d1), 1);
        const __m128i b11 = _mm_rol_epi64(_mm_xor_si128(a07, d2), 6);
        const __m128i b12 = _mm_rol_epi64(_mm_xor_si128(a13, d3), 25);
        const __m128i b13 = _mm_rol_epi64(_mm_xor_si128(a19, d4), 8);
        const __m128i b14 = _mm_rol_epi64(_mm_xor_si128(a20, d0), 18);
        const __m128i n10 = _mm_ternarylogic_epi64(b10, b11, b12, 0xD2);
        const __m128i n11 = _mm_ternarylogic_epi64(b11, b12, b13, 0xD2);
        const __m128i n12 = _mm_ternarylogic_epi64(b12, b13, b14, 0xD2);
        const __m128i n13 = _mm_ternarylogic_epi64(b13, b14, b10, 0xD2);
        const __m128i n14 = _mm_ternarylogic_epi64(b14, b10, b11, 0xD2);
        const __m128i b15 = _mm_rol_epi64(_mm_xor_si128(a04, d4), 27);
        const __m128i b16 = _mm_rol_epi64(_mm_xor_si128(a05, d0), 36);
        const __m128i b17 = _mm_rol_epi64(_mm_xor_si128(a11, d1), 10);
        const __m128i b18 = _mm_rol_epi64(_mm_xor_si128(a17, d2), 15);
        const __m128i b19 = _mm_rol_epi64(_mm_xor_si128(a23, d3), 56);
        const __m128i n15 = _mm_ternarylogic_epi64(b15, b16, b17, 0xD2);
        const __m128i n16 = _mm_ternarylogic_epi64(b16, b17, b18, 0xD2);
        const __m128i n17 = _mm_ternarylogic_epi64(b17, b18, b19, 0xD2);
        const __m128i n18 = _mm_ternarylogic_epi64(b18, b19, b15, 0xD2);
        const __m128i n19 = _mm_ternarylogic_epi64(b19, b15, b16, 0xD2);
        const __m128i b20 = _mm_rol_epi64(_mm_xor_si128(a02, d2), 62);
        const __m128i b21 = _mm_rol_epi64(_mm_xor_si128(a08, d3), 55);
        const __m128i b22 = _mm_rol_epi64(_mm_xor_si128(a14, d4), 39);
        const __m128i b23 = _mm_rol_epi64(_mm_xor_si128(a15, d0), 41);
        const __m128i b24 = _mm_rol_epi64(_mm_xor_si128(a21, d1), 2);
        const __m128i n20 = _mm_ternarylogic_epi64(b20, b21, b22, 0xD2);
        const __m128i n21 = _mm_ternarylogic_epi64(b21, b22, b23, 0xD2);
        const __m128i n22 = _mm_ternarylogic_epi64(b22, b23, b24, 0xD2);
        const __m128i n23 = _mm_ternarylogic_epi64(b23, b24, b20, 0xD2);
        const __m128i n24 = _mm_ternarylogic_epi64(b24, b20, b21, 0xD2);
        // The a lanes are replaced only after all 25 n values exist, because later planes still
        // read old lanes. For example, b05 reads a03, which n03 would otherwise have overwritten.
        a00 = n00;
        a01 = n01;
        a02 = n02;
        a03 = n03;
        a04 = n04;
        a05 = n05;
        a06 = n06;
        a07 = n07;
        a08 = n08;
        a09 = n09;
        a10 = n10;
        a11 = n11;
        a12 = n12;
        a13 = n13;
        a14 = n14;
        a15 = n15;
        a16 = n16;
        a17 = n17;
        a18 = n18;
        a19 = n19;
        a20 = n20;
        a21 = n21;
        a22 = n22;
        a23 = n23;
        a24 = n24;
        // The round constant is moved into the low lane so that iota is a single XOR.
        a00 = _mm_xor_si128(a00, _mm_cvtsi64_si128(static_cast<long long>(RoundConstants[round])));
    }
    // Only the low 64 bits of each register are stored back to the state.
    s[0] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a00));
    s[1] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a01));
    s[2] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a02));
    s[3] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a03));
    s[4] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a04));
    s[5] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a05));
    s[6] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a06));
    s[7] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a07));
    s[8] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a08));
    s[9] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a09));
    s[10] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a10));
    s[11] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a11));
    s[12] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a12));
    s[13] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a13));
    s[14] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a14));
    s[15] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a15));
    s[16] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a16));
    s[17] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a17));
    s[18] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a18));
    s[19] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a19));
    s[20] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a20));
    s[21] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a21));
    s[22] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a22));
    s[23] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a23));
    s[24] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(a24));
}
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
// Set only for aarch64 builds with GCC or clang; the processor check still happens at run time in
// permute.
#define CRYVAULT_KECCAK_ARM 1
#endif

} // namespace

void permutePortable(std::uint64_t state[25])
{
    // Always the plain build, whatever the processor supports.
    permuteInline(state);
}

void permute(std::uint64_t state[25])
{
#if CRYVAULT_KECCAK_X86
    // AVX-512 is tried before BMI2, so a processor with both uses the AVX-512 build.
    if (cpu::has(cpu::AVX512F | cpu::AVX512VL))
        return permuteAvx512(state);
    if (cpu::has(cpu::BMI2))
        return permuteBmi(state);
#elif CRYVAULT_KECCAK_ARM
    if (cpu::has(cpu::SHA3 | cpu::NEON))
        return armv8::permuteSha3(state);
#endif
    permutePortable(state);
}

const char* provider()
{
#if CRYVAULT_KECCAK_X86
    // These checks must stay in the same order as in permute so that the returned name matches the
    // build that runs.
    if (cpu::has(cpu::AVX512F | cpu::AVX512VL))
        return "avx512";
    if (cpu::has(cpu::BMI2))
        return "bmi2";
#elif CRYVAULT_KECCAK_ARM
    if (cpu::has(cpu::SHA3 | cpu::NEON))
        return "armv8-sha3";
#endif
    return "portable";
}

Sponge::~Sponge()
{
    // A defaulted copy holds its own state array, and each object wipes its own copy.
    secureWipe(m_state, sizeof m_state);
}

void Sponge::xorByte(std::size_t index, std::uint8_t value) noexcept
{
    // Byte index i goes into lane i / 8 at bit 8 * (i % 8). For example, index 13 goes to lane 1,
    // bits 40-47.
    m_state[index / 8] ^= static_cast<std::uint64_t>(value) << (8 * (index % 8));
}

std::uint8_t Sponge::byteAt(std::size_t index) const noexcept
{
    // The inverse of xorByte: reads byte i from lane i / 8, little-endian.
    return static_cast<std::uint8_t>(m_state[index / 8] >> (8 * (index % 8)));
}

void Sponge::absorb(std::span<const std::uint8_t> data)
{
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    // Complete a block begun by an earlier piece.
    while (n > 0 && m_position != 0) {
        xorByte(m_position++, *p++);
        --n;
        // Reaching the rate permutes at once, so m_position is always below m_rate between calls.
        if (m_position == m_rate) {
            permute(m_state);
            m_position = 0;
        }
    }
    // Whole blocks, a lane at a time (every SHA-3 and SHAKE rate is whole lanes).
    if (m_rate % 8 == 0) {
        const std::size_t lanes = m_rate / 8;
        // With a rate of 136 and 300 bytes starting at position 0, this loop absorbs two blocks
        // (272 bytes). The byte loop then takes the last 28 bytes, leaving m_position at 28.
        while (n >= m_rate) {
            for (std::size_t i = 0; i < lanes; ++i)
                m_state[i] ^= load64le(p + 8 * i);
            permute(m_state);
            p += m_rate;
            n -= m_rate;
        }
    }
    // Bytes left over, fewer than a full rate, stay unpermuted until more input or finish.
    while (n > 0) {
        xorByte(m_position++, *p++);
        --n;
        if (m_position == m_rate) {
            permute(m_state);
            m_position = 0;
        }
    }
}

void Sponge::finish(std::uint8_t suffix)
{
    // m_position is below m_rate here, because absorb permutes on reaching the rate. If m_position
    // is m_rate - 1, both XORs hit the same byte.
    xorByte(m_position, suffix);
    xorByte(m_rate - 1, 0x80);
    permute(m_state);
    // The position restarts at 0, so squeezing reads from the start of the newly permuted state.
    m_position = 0;
}

void Sponge::squeeze(std::span<std::uint8_t> out)
{
    for (std::uint8_t& byte : out) {
        // A permute happens only once a full rate has been read, so squeezing in pieces gives the
        // same bytes as one call. With rate 168, a 200-byte request takes 168 bytes, permutes,
        // takes 32 more, and leaves m_position at 32.
        if (m_position == m_rate) {
            permute(m_state);
            m_position = 0;
        }
        byte = byteAt(m_position++);
    }
}

void Sponge::reset()
{
    // m_rate is kept, so the same sponge can absorb a new message straight away.
    std::fill(std::begin(m_state), std::end(m_state), 0);
    m_position = 0;
}

} // namespace cryvault::keccak
