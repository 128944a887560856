/*
 * Picks, at each call, a build of the shared kernel in GcmStitchedKernel.inc that suits the
 * processor's enabled features, and forwards counter mode with GHASH to it. The kernel is included
 * twice, in w512 and w256. Each inclusion sees its own W, which gives the vector type, the blocks
 * per register and the operations it needs, and its own target attributes. On other architectures
 * every entry reports no loop and does nothing, so the caller's separate passes do all the work.
 */
#include "GcmStitched.h"

#include "AesModes.h"

#include "crypto/CpuFeatures.h"

#if defined(__x86_64__)

#include "ClmulReduce.h"

namespace cryvault::aes::stitched {
namespace {

// 512-bit registers: four blocks each, 32 blocks a batch.
namespace w512 {

// This lists every instruction set the 512-bit kernel's inlined operations use, so that they
// compile and inline into it.
#define CRYVAULT_STITCH __attribute__((target("avx512f,avx512bw,vaes,vpclmulqdq,aes,pclmul,sse4.1,ssse3")))
// The batch's pieces must share registers with the loop that calls them.
#define CRYVAULT_STITCH_INLINE CRYVAULT_STITCH __attribute__((always_inline)) inline

// Holds the operations for 512-bit registers, each holding four 128-bit blocks, one per lane.
// Every AES and carry-less operation here works lane by lane.
struct W {
    using V = __m512i;
    static constexpr std::size_t Lanes = 4;
    CRYVAULT_STITCH_INLINE static V broadcast(__m128i v) { return _mm512_broadcast_i32x4(v); }
    CRYVAULT_STITCH_INLINE static V load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    CRYVAULT_STITCH_INLINE static void store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    CRYVAULT_STITCH_INLINE static V xor2(V a, V b) { return _mm512_xor_si512(a, b); }
    // The immediate 0x96 is the truth table of a xor b xor c, so three values are summed in one
    // instruction.
    CRYVAULT_STITCH_INLINE static V xor3(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }
    CRYVAULT_STITCH_INLINE static V shuffle(V a, V order) { return _mm512_shuffle_epi8(a, order); }
    CRYVAULT_STITCH_INLINE static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
    CRYVAULT_STITCH_INLINE static V enc(V a, V key) { return _mm512_aesenc_epi128(a, key); }
    CRYVAULT_STITCH_INLINE static V encLast(V a, V key) { return _mm512_aesenclast_epi128(a, key); }
    template<int Imm>
    CRYVAULT_STITCH_INLINE static V clmul(V a, V b)
    {
        // Imm picks the 64-bit halves that are multiplied in each lane: 0x00 multiplies low by
        // low, 0x11 high by high, and 0x01 or 0x10 the mixed halves.
        return _mm512_clmulepi64_epi128(a, b, Imm);
    }
    // This puts a 128-bit value in lane 0 and zeros in the rest, so a single value such as the
    // running hash is added to the first block only.
    CRYVAULT_STITCH_INLINE static V zext(__m128i v) { return _mm512_zextsi128_si512(v); }
    CRYVAULT_STITCH_INLINE static V zero() { return _mm512_setzero_si512(); }
    CRYVAULT_STITCH_INLINE static __m128i fold(V v) { return aes::clmul::fold(v); }
    // Lane l gets top[-l].
    CRYVAULT_STITCH_INLINE static V powers(const std::uint8_t (*top)[BlockSize])
    {
        auto at = [](const std::uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
        return _mm512_inserti32x4(
            _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(at(top[0])), at(top[-1]), 1), at(top[-2]), 2),
            at(top[-3]), 3);
    }
    // Lane l holds l in its lowest 32-bit word and zeros above it. add32 therefore steps only that
    // word, wrapping modulo 2^32 with no carry into the others.
    CRYVAULT_STITCH_INLINE static V laneSteps() { return _mm512_set_epi64(0, 3, 0, 2, 0, 1, 0, 0); }
    // Four per lane, the number of blocks in one register.
    CRYVAULT_STITCH_INLINE static V regStep() { return _mm512_set_epi64(0, 4, 0, 4, 0, 4, 0, 4); }
};

#include "GcmStitchedKernel.inc"

#undef CRYVAULT_STITCH
#undef CRYVAULT_STITCH_INLINE

} // namespace w512

// 256-bit registers without AVX-512: two blocks each, 16 blocks a batch.
namespace w256 {

// This variant runs without AVX-512: VAES and VPCLMULQDQ on 256-bit registers, with AVX2 for the
// integer operations.
#define CRYVAULT_STITCH __attribute__((target("avx2,avx,vaes,vpclmulqdq,aes,pclmul,sse4.1,ssse3")))
#define CRYVAULT_STITCH_INLINE CRYVAULT_STITCH __attribute__((always_inline)) inline

struct W {
    using V = __m256i;
    static constexpr std::size_t Lanes = 2;
    CRYVAULT_STITCH_INLINE static V broadcast(__m128i v) { return _mm256_broadcastsi128_si256(v); }
    CRYVAULT_STITCH_INLINE static V load(const std::uint8_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    CRYVAULT_STITCH_INLINE static void store(std::uint8_t* p, V v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    CRYVAULT_STITCH_INLINE static V xor2(V a, V b) { return _mm256_xor_si256(a, b); }
    // This is two plain xors, since the three-input logic instruction belongs to AVX-512.
    CRYVAULT_STITCH_INLINE static V xor3(V a, V b, V c) { return _mm256_xor_si256(_mm256_xor_si256(a, b), c); }
    CRYVAULT_STITCH_INLINE static V shuffle(V a, V order) { return _mm256_shuffle_epi8(a, order); }
    CRYVAULT_STITCH_INLINE static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    CRYVAULT_STITCH_INLINE static V enc(V a, V key) { return _mm256_aesenc_epi128(a, key); }
    CRYVAULT_STITCH_INLINE static V encLast(V a, V key) { return _mm256_aesenclast_epi128(a, key); }
    template<int Imm>
    CRYVAULT_STITCH_INLINE static V clmul(V a, V b)
    {
        return _mm256_clmulepi64_epi128(a, b, Imm);
    }
    CRYVAULT_STITCH_INLINE static V zext(__m128i v) { return _mm256_inserti128_si256(_mm256_setzero_si256(), v, 0); }
    CRYVAULT_STITCH_INLINE static V zero() { return _mm256_setzero_si256(); }
    CRYVAULT_STITCH_INLINE static __m128i fold(V v)
    {
        return _mm_xor_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    }
    // Lane 0 gets top[0] and lane 1 gets top[-1], under the same alignment rule as the 512-bit
    // version.
    CRYVAULT_STITCH_INLINE static V powers(const std::uint8_t (*top)[BlockSize])
    {
        auto at = [](const std::uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(at(top[0])), at(top[-1]), 1);
    }
    // Lane 1 gets offset 1 and regStep adds 2 per lane, the two blocks a register holds.
    CRYVAULT_STITCH_INLINE static V laneSteps() { return _mm256_set_epi64x(0, 1, 0, 0); }
    CRYVAULT_STITCH_INLINE static V regStep() { return _mm256_set_epi64x(0, 2, 0, 2); }
};

#include "GcmStitchedKernel.inc"

#undef CRYVAULT_STITCH
#undef CRYVAULT_STITCH_INLINE

} // namespace w256

// Ties the kernels' batch sizes to BatchBlocks, so the powers a batch pairs with its blocks stay
// within the H^1..H^32 that callers pass.
static_assert(w512::Batch == BatchBlocks && w256::Batch <= BatchBlocks);

enum class Width { W512, W256, None };

// Features are read on every call, so a feature turned off at run time changes the answer. The
// 512-bit kernel is preferred, and both kernels need the common set.
Width width()
{
    constexpr std::uint32_t common = cpu::AESNI | cpu::PCLMUL | cpu::SSE41 | cpu::SSSE3 | cpu::VAES | cpu::VPCLMULQDQ;
    if (cpu::has(common | cpu::AVX512F | cpu::AVX512BW))
        return Width::W512;
    if (cpu::has(common | cpu::AVX | cpu::AVX2))
        return Width::W256;
    return Width::None;
}

} // namespace

// A null return tells the caller that no stitched loop runs here.
const char* provider()
{
    switch (width()) {
    case Width::W512: return "vaes-avx512-stitched";
    case Width::W256: return "vaes-avx2-stitched";
    default: return nullptr;
    }
}

// The template flag chooses encryption, where the hashed blocks are the outputs, over decryption,
// where they are the inputs. A return of 0 leaves counter, hash state and buffers untouched for
// the caller's own passes.
std::size_t encrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks)
{
    switch (width()) {
    case Width::W512: return w512::byRounds<true>(ks, counter, x, powers, in, out, blocks);
    case Width::W256: return w256::byRounds<true>(ks, counter, x, powers, in, out, blocks);
    default: return 0;
    }
}

std::size_t decrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks)
{
    switch (width()) {
    case Width::W512: return w512::byRounds<false>(ks, counter, x, powers, in, out, blocks);
    case Width::W256: return w256::byRounds<false>(ks, counter, x, powers, in, out, blocks);
    default: return 0;
    }
}

} // namespace cryvault::aes::stitched

#else

namespace cryvault::aes::stitched {

// Without x86-64, every entry point reports no loop and returns 0 blocks done.
const char* provider()
{
    return nullptr;
}

std::size_t encrypt(const KeySchedule&, std::uint8_t*, std::uint8_t*, const std::uint8_t (*)[BlockSize],
                    const std::uint8_t*, std::uint8_t*, std::size_t)
{
    return 0;
}

std::size_t decrypt(const KeySchedule&, std::uint8_t*, std::uint8_t*, const std::uint8_t (*)[BlockSize],
                    const std::uint8_t*, std::uint8_t*, std::size_t)
{
    return 0;
}

} // namespace cryvault::aes::stitched

#endif
