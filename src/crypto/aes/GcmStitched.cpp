#include "GcmStitched.h"

#include "AesModes.h"

#include "crypto/CpuFeatures.h"

#if defined(__x86_64__)

#include "ClmulReduce.h"

#include <type_traits>

#define CRYVAULT_STITCH __attribute__((target("avx512f,avx512bw,vaes,vpclmulqdq,aes,pclmul,sse4.1,ssse3")))
// The batch's pieces must share registers with the loop that calls them.
#define CRYVAULT_STITCH_INLINE CRYVAULT_STITCH __attribute__((always_inline)) inline

namespace cryvault::aes::stitched {
namespace {

constexpr std::size_t Regs = 8; // of four blocks each
static_assert(Regs * 4 == BatchBlocks);

CRYVAULT_STITCH inline __m128i load(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <int Rounds>
struct Kernel {
    __m512i keys[Rounds + 1];
    // Register r, lane l multiplies block 4r + l of a batch by H^(32 - 4r - l).
    __m512i h[Regs];
    __m512i reverse; // byte order of every lane
    __m512i lo, mid, hi;

    CRYVAULT_STITCH_INLINE Kernel(const KeySchedule& ks, const std::uint8_t (*pw)[BlockSize])
    {
        for (int r = 0; r <= Rounds; ++r)
            keys[r] = _mm512_broadcast_i32x4(load(ks.enc[r]));
        for (std::size_t r = 0; r < Regs; ++r) {
            // Lane l holds H^(32 - 4r - l), which pw keeps at index 31 - 4r - l.
            const std::size_t top = BatchBlocks - 1 - 4 * r;
            h[r] = _mm512_inserti32x4(
                _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(load(pw[top])), load(pw[top - 1]), 1),
                                   load(pw[top - 2]), 2),
                load(pw[top - 3]), 3);
        }
        reverse = _mm512_broadcast_i32x4(_mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        lo = mid = hi = _mm512_setzero_si512();
    }

    // Adds register r of a batch of cipher text, unreduced; the running X
    // joins the batch's first block.
    CRYVAULT_STITCH_INLINE void absorb(std::size_t r, const std::uint8_t* data, __m128i x)
    {
        __m512i d = _mm512_shuffle_epi8(_mm512_loadu_si512(data + 64 * r), reverse);
        if (r == 0)
            d = _mm512_xor_si512(d, _mm512_zextsi128_si512(x));
        lo = _mm512_xor_si512(lo, _mm512_clmulepi64_epi128(d, h[r], 0x00));
        hi = _mm512_xor_si512(hi, _mm512_clmulepi64_epi128(d, h[r], 0x11));
        mid = _mm512_ternarylogic_epi64(mid, _mm512_clmulepi64_epi128(d, h[r], 0x01),
                                        _mm512_clmulepi64_epi128(d, h[r], 0x10), 0x96); // three-way xor
    }

    CRYVAULT_STITCH_INLINE __m128i reduceSum()
    {
        const __m128i x = clmul::reduce(clmul::fold(lo), clmul::fold(mid), clmul::fold(hi));
        lo = mid = hi = _mm512_setzero_si512();
        return x;
    }

    // Enciphers one batch of counters from `ctr` into out (xored with in),
    // hashing the batch at `hashed` (if any) between the rounds.
    CRYVAULT_STITCH_INLINE void batch(__m512i& ctr, const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* hashed,
                               __m128i& x)
    {
        const __m512i regStep = _mm512_set_epi64(0, 4, 0, 4, 0, 4, 0, 4);
        __m512i b[Regs];
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Regs; ++i) {
            b[i] = _mm512_xor_si512(_mm512_shuffle_epi8(ctr, reverse), keys[0]);
            ctr = _mm512_add_epi32(ctr, regStep);
        }
        _Pragma("GCC unroll 14")
        for (int r = 1; r < Rounds; ++r) {
            _Pragma("GCC unroll 8")
            for (std::size_t i = 0; i < Regs; ++i)
                b[i] = _mm512_aesenc_epi128(b[i], keys[r]);
            // Registers 1..7 in rounds 1..7, and register 0, which takes X,
            // in round 8 (Rounds - 1 >= 9): the reduction that gives X then has
            // the most time to finish before its product is needed.
            if (hashed && static_cast<std::size_t>(r) < Regs)
                absorb(static_cast<std::size_t>(r), hashed, x);
            if (hashed && static_cast<std::size_t>(r) == Regs)
                absorb(0, hashed, x);
        }
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Regs; ++i)
            b[i] = _mm512_aesenclast_epi128(b[i], keys[Rounds]);
        if (hashed)
            x = reduceSum();
        _Pragma("GCC unroll 8")
        for (std::size_t i = 0; i < Regs; ++i)
            _mm512_storeu_si512(out + 64 * i, _mm512_xor_si512(b[i], _mm512_loadu_si512(in + 64 * i)));
    }
};

template <int Rounds, bool Encrypt>
CRYVAULT_STITCH std::size_t run(const KeySchedule& ks, std::uint8_t* counter, std::uint8_t* xBytes,
                                const std::uint8_t (*pw)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                                std::size_t blocks)
{
    const std::size_t batches = blocks / BatchBlocks;
    if (batches == 0)
        return 0;
    Kernel<Rounds> k(ks, pw);
    const __m128i reverse = _mm512_castsi512_si128(k.reverse);
    __m128i x = _mm_shuffle_epi8(load(xBytes), reverse);
    // Only the counter's last 32 bits count; the lanes are blocks 0..3.
    __m512i ctr = _mm512_broadcast_i32x4(
        _mm_shuffle_epi8(load(counter), reverse));
    ctr = _mm512_add_epi32(ctr, _mm512_set_epi64(0, 3, 0, 2, 0, 1, 0, 0));
    constexpr std::size_t Bytes = BatchBlocks * BlockSize;
    for (std::size_t i = 0; i < batches; ++i) {
        // Encryption hashes the batch before, whose cipher text is written;
        // decryption the batch in hand, read before it is overwritten.
        const std::uint8_t* hashed = Encrypt ? (i > 0 ? out + (i - 1) * Bytes : nullptr) : in + i * Bytes;
        k.batch(ctr, in + i * Bytes, out + i * Bytes, hashed, x);
    }
    if (Encrypt) {
        _Pragma("GCC unroll 8")
        for (std::size_t r = 0; r < Regs; ++r)
            k.absorb(r, out + (batches - 1) * Bytes, x);
        x = k.reduceSum();
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xBytes), _mm_shuffle_epi8(x, reverse));
    incrementCounter(counter, batches * BatchBlocks, false);
    return batches * BatchBlocks;
}

template <bool Encrypt>
std::size_t byRounds(const KeySchedule& ks, std::uint8_t* counter, std::uint8_t* x, const std::uint8_t (*pw)[BlockSize],
                     const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    switch (ks.rounds) {
    case 10: return run<10, Encrypt>(ks, counter, x, pw, in, out, blocks);
    case 12: return run<12, Encrypt>(ks, counter, x, pw, in, out, blocks);
    default: return run<14, Encrypt>(ks, counter, x, pw, in, out, blocks);
    }
}

} // namespace

bool available()
{
    return cpu::has(cpu::AESNI | cpu::PCLMUL | cpu::SSE41 | cpu::SSSE3 | cpu::VAES | cpu::VPCLMULQDQ | cpu::AVX512F
                    | cpu::AVX512BW);
}

std::size_t encrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks)
{
    return byRounds<true>(ks, counter, x, powers, in, out, blocks);
}

std::size_t decrypt(const KeySchedule& ks, std::uint8_t counter[BlockSize], std::uint8_t x[BlockSize],
                    const std::uint8_t (*powers)[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks)
{
    return byRounds<false>(ks, counter, x, powers, in, out, blocks);
}

} // namespace cryvault::aes::stitched

#else

namespace cryvault::aes::stitched {

bool available() { return false; }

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
