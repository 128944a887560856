// The portable AES, bitsliced: four blocks are spread over eight 64-bit
// words, word b holding bit b of all 64 state bytes, and the S-box is a
// Boolean circuit (the depth-16 circuit of Boyar and Peralta, 128 gates)
// evaluated on whole words. No memory address and no branch depends on a
// key or data byte, so the cache and the branch predictor learn nothing;
// table lookups indexed by state bytes would leak both.
//
// Bit position of state byte (row, col) of block k in each word:
// row * 16 + col * 4 + k. Rows are 16-bit lanes, so MixColumns turns rows
// with 64-bit rotations and ShiftRows rotates within a lane.
//
// Where the compiler offers vector types (GCC and Clang: SSE2 on x86-64,
// NEON on ARM), a batch is eight blocks: a 128-bit vector per plane holding
// two such 64-bit words side by side. Every step works lane by lane, so the
// batch gives the bytes of two words done one after the other; elsewhere a
// batch is one plain word of four blocks.
#include "AesModes.h"

#include "crypto/SecureWipe.h"

#include <algorithm>
#include <cstring>

// The round steps are forced inline into one function per direction, so
// that the planes stay in registers instead of going through memory between
// steps.
#if defined(__GNUC__)
#define CRYVAULT_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define CRYVAULT_ALWAYS_INLINE __forceinline
#else
#define CRYVAULT_ALWAYS_INLINE inline
#endif

// Eight statements, one per plane, without relying on the optimiser to
// unroll a loop.
#define CRYVAULT_EACH_PLANE(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7)

namespace cryvault::aes::portable {
namespace {

using Planes = std::uint64_t[8];

template<class W>
CRYVAULT_ALWAYS_INLINE W rotr(W x, int n)
{
    return (x >> n) | (x << (64 - n));
}

CRYVAULT_ALWAYS_INLINE std::uint32_t load32le(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

CRYVAULT_ALWAYS_INLINE void store32le(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Byte r of a 32-bit column to byte 2r of a 64-bit word, and back.
CRYVAULT_ALWAYS_INLINE std::uint64_t spread(std::uint32_t x)
{
    std::uint64_t v = x;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
    return (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
}

CRYVAULT_ALWAYS_INLINE std::uint32_t gather(std::uint64_t v)
{
    v &= 0x00FF00FF00FF00FFULL;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFULL;
    return static_cast<std::uint32_t>(v | (v >> 16));
}

template<class W>
CRYVAULT_ALWAYS_INLINE void swapMove(W& a, W& b, std::uint64_t mask, int n)
{
    const W t = ((a >> n) ^ b) & mask;
    b ^= t;
    a ^= t << n;
}

// Transposes the 8x8 bit matrix in every byte position of the eight words:
// bit j of byte m of word k trades places with bit k of byte m of word j.
template<class W>
CRYVAULT_ALWAYS_INLINE void transpose(W* q)
{
    constexpr std::uint64_t m1 = 0x5555555555555555ULL, m2 = 0x3333333333333333ULL, m4 = 0x0F0F0F0F0F0F0F0FULL;
    swapMove(q[0], q[1], m1, 1);
    swapMove(q[2], q[3], m1, 1);
    swapMove(q[4], q[5], m1, 1);
    swapMove(q[6], q[7], m1, 1);
    swapMove(q[0], q[2], m2, 2);
    swapMove(q[1], q[3], m2, 2);
    swapMove(q[4], q[6], m2, 2);
    swapMove(q[5], q[7], m2, 2);
    swapMove(q[0], q[4], m4, 4);
    swapMove(q[1], q[5], m4, 4);
    swapMove(q[2], q[6], m4, 4);
    swapMove(q[3], q[7], m4, 4);
}

// Before the transpose, word (col & 1)*4 + k holds columns col and col + 2
// of block k, row by row, interleaved: after it, bit p of word b is bit b
// of the byte that sat at byte p / 8 of word p % 8, p = row*16 + col*4 + k.
CRYVAULT_ALWAYS_INLINE void spreadBlocks(Planes q, const std::uint8_t* blocks, std::size_t count)
{
    for (int k = 0; k < 4; ++k) {
        if (static_cast<std::size_t>(k) < count) {
            const std::uint8_t* b = blocks + 16 * k;
            q[k] = spread(load32le(b)) | (spread(load32le(b + 8)) << 8);
            q[4 + k] = spread(load32le(b + 4)) | (spread(load32le(b + 12)) << 8);
        } else {
            q[k] = q[4 + k] = 0;
        }
    }
}

CRYVAULT_ALWAYS_INLINE void load(Planes q, const std::uint8_t* blocks, std::size_t count)
{
    spreadBlocks(q, blocks, count);
    transpose(q);
}

// The forward S-box on every byte at once, but for its constant: the result
// is S(x) + 0x63. u0 is the most significant bit. The constant commutes with
// MixColumns (each column sum of 2, 3, 1, 1 is 1) and InvMixColumns, so the
// batch code folds it into the round keys instead of spending four NOTs on
// every round. The low-depth circuit rather than the 113-gate one of the
// same authors: a batch has one S-box in flight, whose depth rather than
// its size bounds the time (measured: the smaller circuit is slower here).
template<class W>
CRYVAULT_ALWAYS_INLINE void sboxCore(W* q)
{
    const W u0 = q[7], u1 = q[6], u2 = q[5], u3 = q[4];
    const W u4 = q[3], u5 = q[2], u6 = q[1], u7 = q[0];

    // Linear top layer.
    const W t1 = u0 ^ u3, t2 = u0 ^ u5, t3 = u0 ^ u6, t4 = u3 ^ u5, t5 = u4 ^ u6;
    const W t6 = t1 ^ t5, t7 = u1 ^ u2, t8 = u7 ^ t6, t9 = u7 ^ t7, t10 = t6 ^ t7;
    const W t11 = u1 ^ u5, t12 = u2 ^ u5, t13 = t3 ^ t4, t14 = t6 ^ t11, t15 = t5 ^ t11;
    const W t16 = t5 ^ t12, t17 = t9 ^ t16, t18 = u3 ^ u7, t19 = t7 ^ t18, t20 = t1 ^ t19;
    const W t21 = u6 ^ u7, t22 = t7 ^ t21, t23 = t2 ^ t22, t24 = t2 ^ t10, t25 = t20 ^ t17;
    const W t26 = t3 ^ t16, t27 = t1 ^ t12;

    // Non-linear middle: the inversion in GF(2^8).
    const W m1 = t13 & t6, m2 = t23 & t8, m3 = t14 ^ m1, m4 = t19 & u7, m5 = m4 ^ m1;
    const W m6 = t3 & t16, m7 = t22 & t9, m8 = t26 ^ m6, m9 = t20 & t17, m10 = m9 ^ m6;
    const W m11 = t1 & t15, m12 = t4 & t27, m13 = m12 ^ m11, m14 = t2 & t10, m15 = m14 ^ m11;
    const W m16 = m3 ^ m2, m17 = m5 ^ t24, m18 = m8 ^ m7, m19 = m10 ^ m15, m20 = m16 ^ m13;
    const W m21 = m17 ^ m15, m22 = m18 ^ m13, m23 = m19 ^ t25, m24 = m22 ^ m23, m25 = m22 & m20;
    const W m26 = m21 ^ m25, m27 = m20 ^ m21, m28 = m23 ^ m25, m29 = m28 & m27, m30 = m26 & m24;
    const W m31 = m20 & m23, m32 = m27 & m31, m33 = m27 ^ m25, m34 = m21 & m22, m35 = m24 & m34;
    const W m36 = m24 ^ m25, m37 = m21 ^ m29, m38 = m32 ^ m33, m39 = m23 ^ m30, m40 = m35 ^ m36;
    const W m41 = m38 ^ m40, m42 = m37 ^ m39, m43 = m37 ^ m38, m44 = m39 ^ m40, m45 = m42 ^ m41;
    const W m46 = m44 & t6, m47 = m40 & t8, m48 = m39 & u7, m49 = m43 & t16, m50 = m38 & t9;
    const W m51 = m37 & t17, m52 = m42 & t15, m53 = m45 & t27, m54 = m41 & t10, m55 = m44 & t13;
    const W m56 = m40 & t23, m57 = m39 & t19, m58 = m43 & t3, m59 = m38 & t22, m60 = m37 & t20;
    const W m61 = m42 & t1, m62 = m45 & t4, m63 = m41 & t2;

    // Linear bottom layer, the affine map included.
    const W l0 = m61 ^ m62, l1 = m50 ^ m56, l2 = m46 ^ m48, l3 = m47 ^ m55, l4 = m54 ^ m58;
    const W l5 = m49 ^ m61, l6 = m62 ^ l5, l7 = m46 ^ l3, l8 = m51 ^ m59, l9 = m52 ^ m53;
    const W l10 = m53 ^ l4, l11 = m60 ^ l2, l12 = m48 ^ m51, l13 = m50 ^ l0, l14 = m52 ^ m61;
    const W l15 = m55 ^ l1, l16 = m56 ^ l0, l17 = m57 ^ l1, l18 = m58 ^ l8, l19 = m63 ^ l4;
    const W l20 = l0 ^ l1, l21 = l1 ^ l7, l22 = l3 ^ l12, l23 = l18 ^ l2, l24 = l15 ^ l9;
    const W l25 = l6 ^ l10, l26 = l7 ^ l9, l27 = l8 ^ l10, l28 = l11 ^ l14, l29 = l11 ^ l17;

    q[7] = l6 ^ l24;
    q[6] = l16 ^ l26;
    q[5] = l19 ^ l28;
    q[4] = l6 ^ l21;
    q[3] = l20 ^ l22;
    q[2] = l25 ^ l29;
    q[1] = l13 ^ l27;
    q[0] = l6 ^ l23;
}

template<class W>
CRYVAULT_ALWAYS_INLINE void subBytes(W* q)
{
    sboxCore(q);
    q[0] = ~q[0];
    q[1] = ~q[1];
    q[5] = ~q[5];
    q[6] = ~q[6];
}

// The linear part of the inverse of the S-box's affine step. The inverse
// S-box is x -> L(S(L(x + 0x05)) + 0x05) = L(core(L(x + 0x63))), with core
// as sboxCore computes it, since L(0x63) = 0x05.
template<class W>
CRYVAULT_ALWAYS_INLINE void inverseLinear(W* q)
{
    W x[8];
#define CRYVAULT_COPY(i) x[i] = q[i];
    CRYVAULT_EACH_PLANE(CRYVAULT_COPY)
#undef CRYVAULT_COPY
#define CRYVAULT_AFFINE(i) q[i] = x[(i + 2) & 7] ^ x[(i + 5) & 7] ^ x[(i + 7) & 7];
    CRYVAULT_EACH_PLANE(CRYVAULT_AFFINE)
#undef CRYVAULT_AFFINE
}

// InvShiftRows on plain words: row r of every lane turns right by 4r bits
// (one column per row index). Only the key set-up needs it.
CRYVAULT_ALWAYS_INLINE void invShiftRows(Planes q)
{
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t x = q[i];
        q[i] = (x & 0x000000000000FFFFULL) | ((x & 0x000000000FFF0000ULL) << 4) | ((x & 0x00000000F0000000ULL) >> 12)
            | ((x & 0x0000FF0000000000ULL) >> 8) | ((x & 0x000000FF00000000ULL) << 8)
            | ((x & 0xFFF0000000000000ULL) >> 4) | ((x & 0x000F000000000000ULL) << 12);
    }
}

// The moves of the round steps, for each kind of word. turnRows1 brings
// row r+1 to row r (a rotation of each 64-bit word by 16), turnRows2 row
// r+2; turnLanes<C> turns each 16-bit lane right by C columns.
template<int Columns>
CRYVAULT_ALWAYS_INLINE std::uint64_t turnLanes(std::uint64_t x)
{
    if constexpr (Columns % 4 == 0) {
        return x;
    } else {
        constexpr int n = 4 * (Columns % 4);
        constexpr std::uint64_t low = 0x0001000100010001ULL * (0xFFFFu >> n);
        return ((x >> n) & low) | ((x << (16 - n)) & ~low);
    }
}

// The vector code reads 16-bit and byte lanes of 64-bit words, which sit
// in this order only on little-endian machines. -DCRYVAULT_AES_VECTORS=0
// builds the plain code anywhere, to prove both give the same bytes.
#if !defined(CRYVAULT_AES_VECTORS)
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CRYVAULT_AES_VECTORS 1
#else
#define CRYVAULT_AES_VECTORS 0
#endif
#endif

#if CRYVAULT_AES_VECTORS
// Two 64-bit words side by side; the 16-bit and byte views give the lane
// moves single shuffles and shifts.
using Vec = std::uint64_t __attribute__((vector_size(16)));
using Vec16 = std::uint16_t __attribute__((vector_size(16)));
using Vec8 = std::uint8_t __attribute__((vector_size(16)));

CRYVAULT_ALWAYS_INLINE Vec turnRows1(Vec x)
{
    const Vec16 y = reinterpret_cast<Vec16>(x);
    return reinterpret_cast<Vec>(__builtin_shufflevector(y, y, 1, 2, 3, 0, 5, 6, 7, 4));
}

CRYVAULT_ALWAYS_INLINE Vec turnRows2(Vec x)
{
    const Vec16 y = reinterpret_cast<Vec16>(x);
    return reinterpret_cast<Vec>(__builtin_shufflevector(y, y, 2, 3, 0, 1, 6, 7, 4, 5));
}

template<int Columns>
CRYVAULT_ALWAYS_INLINE Vec turnLanes(Vec x)
{
    if constexpr (Columns % 4 == 0) {
        return x;
    } else {
        constexpr int n = 4 * (Columns % 4);
        const Vec16 y = reinterpret_cast<Vec16>(x);
        return reinterpret_cast<Vec>((y >> n) | (y << (16 - n)));
    }
}

CRYVAULT_ALWAYS_INLINE Vec splat(std::uint64_t x, Vec)
{
    return Vec{x, x};
}
#else
CRYVAULT_ALWAYS_INLINE std::uint64_t turnRows1(std::uint64_t x)
{
    return rotr(x, 16);
}
CRYVAULT_ALWAYS_INLINE std::uint64_t turnRows2(std::uint64_t x)
{
    return rotr(x, 32);
}
CRYVAULT_ALWAYS_INLINE std::uint64_t splat(std::uint64_t x, std::uint64_t)
{
    return x;
}
#endif

template<class W>
CRYVAULT_ALWAYS_INLINE void addRoundKey(W* q, const W* key)
{
#define CRYVAULT_KEY(i) q[i] ^= key[i];
    CRYVAULT_EACH_PLANE(CRYVAULT_KEY)
#undef CRYVAULT_KEY
}

// Multiplication by x in GF(2^8), modulo x^8 + x^4 + x^3 + x + 1.
template<class W>
CRYVAULT_ALWAYS_INLINE void xtime(const W* t, W* out)
{
    out[0] = t[7];
    out[1] = t[0] ^ t[7];
    out[2] = t[1];
    out[3] = t[2] ^ t[7];
    out[4] = t[3] ^ t[7];
    out[5] = t[4];
    out[6] = t[5];
    out[7] = t[6];
}

// Encryption skips ShiftRows altogether ("fixslicing"): after k skipped
// ShiftRows, column c of row r sits in column c + k·r of its lane. SubBytes
// does not care where a byte sits; MixColumns reaches row r+j of the same
// column by turning rows (a 64-bit rotation) and then lanes by k·j columns;
// the round keys are stored skewed alike (KeySchedule::skewedPlanes). One
// lane rotation per row turn costs far less than a ShiftRows per round.
//
// out[r] = 2·a[r] + 3·a[r+1] + a[r+2] + a[r+3].
template<int K, class W>
CRYVAULT_ALWAYS_INLINE void mixColumnsSkewed(W* q)
{
    W t[8], s[8], doubled[8];
#define CRYVAULT_MIX_SKEWED(i)                        \
    {                                                 \
        const W b = turnLanes<K>(turnRows1(q[i]));    \
        t[i] = q[i] ^ b;                              \
        s[i] = b ^ turnLanes<2 * K>(turnRows2(t[i])); \
    }
    CRYVAULT_EACH_PLANE(CRYVAULT_MIX_SKEWED)
#undef CRYVAULT_MIX_SKEWED
    xtime(t, doubled);
#define CRYVAULT_SUM(i) q[i] = doubled[i] ^ s[i];
    CRYVAULT_EACH_PLANE(CRYVAULT_SUM)
#undef CRYVAULT_SUM
}

// InvMixColumns is MixColumns after a[r] += 4·(a[r] + a[r+2]).
template<int K, class W>
CRYVAULT_ALWAYS_INLINE void invMixColumnsSkewed(W* q)
{
    W w[8], w2[8], w4[8];
#define CRYVAULT_PAIR_SUM(i) w[i] = q[i] ^ turnLanes<2 * K>(turnRows2(q[i]));
    CRYVAULT_EACH_PLANE(CRYVAULT_PAIR_SUM)
#undef CRYVAULT_PAIR_SUM
    xtime(w, w2);
    xtime(w2, w4);
#define CRYVAULT_ADD(i) q[i] ^= w4[i];
    CRYVAULT_EACH_PLANE(CRYVAULT_ADD)
#undef CRYVAULT_ADD
    mixColumnsSkewed<K>(q);
}

// ShiftRows twice, which undoes a skew of two columns per row: rows 1 and 3
// turn by two columns, rows 0 and 2 stay.
template<class W>
CRYVAULT_ALWAYS_INLINE void shiftRowsTwice(W* q)
{
#define CRYVAULT_SHIFT_TWICE(i) q[i] = (q[i] & 0x0000FFFF0000FFFFULL) | (turnLanes<2>(q[i]) & 0xFFFF0000FFFF0000ULL);
    CRYVAULT_EACH_PLANE(CRYVAULT_SHIFT_TWICE)
#undef CRYVAULT_SHIFT_TWICE
}

// The round keys of one call, in the word of the batch and with the S-box
// constant folded in, wiped when the call ends.
template<class K>
struct RoundKeys {
    int rounds = 0;
    K key[MaxRounds + 1][8];
    RoundKeys() = default;
    RoundKeys(const RoundKeys&) = delete;
    RoundKeys& operator=(const RoundKeys&) = delete;
    ~RoundKeys() { secureWipe(key, sizeof key); }
};

// 0x63 in every byte: ones in planes 0, 1, 5 and 6.
constexpr std::uint64_t sboxConstant(int plane)
{
    return plane == 0 || plane == 1 || plane == 5 || plane == 6 ? ~std::uint64_t(0) : 0;
}

// Encryption: every round key after the first takes the constant of the
// S-box before it.
template<class K>
void encryptionKeys(const KeySchedule& ks, RoundKeys<K>& rk)
{
    rk.rounds = ks.rounds;
    for (int r = 0; r <= ks.rounds; ++r)
        for (int i = 0; i < 8; ++i)
            rk.key[r][i] = splat(ks.skewedPlanes[r][i] ^ (r > 0 ? sboxConstant(i) : 0), K{});
}

// The skew of the decryption round that adds round key r: InvShiftRows is
// skipped as ShiftRows is in encryption, rounds - r times by then, which
// leaves column c of row r in column c + K·r with K = (r - rounds) mod 4.
constexpr int decryptionSkew(int rounds, int r)
{
    return (r - rounds) & 3;
}

// Decryption: the 0x63 that the inverse S-box adds to its input (see
// inverseLinear) comes with the key added before it, so every key but key
// 0, the last one used, takes it; InvMixColumns leaves it as it is.
template<class K>
void decryptionKeys(const KeySchedule& ks, RoundKeys<K>& rk)
{
    rk.rounds = ks.rounds;
    for (int r = 0; r <= ks.rounds; ++r) {
        std::uint64_t planes[8];
        std::memcpy(planes, ks.planes[r], sizeof planes);
        for (int i = 0; i < decryptionSkew(ks.rounds, r); ++i)
            invShiftRows(planes);
        for (int i = 0; i < 8; ++i)
            rk.key[r][i] = splat(planes[i] ^ (r > 0 ? sboxConstant(i) : 0), K{});
        secureWipe(planes, sizeof planes);
    }
}

template<int K, class W>
CRYVAULT_ALWAYS_INLINE void encryptRound(W* q, const W* key)
{
    sboxCore(q);
    mixColumnsSkewed<K>(q);
    addRoundKey(q, key);
}

template<class W>
CRYVAULT_ALWAYS_INLINE void encryptPlanes(const RoundKeys<W>& rk, W* q)
{
    addRoundKey(q, rk.key[0]);
    int r = 1;
    // Four rounds per pass keep the skew a constant in each.
    for (; r + 3 < rk.rounds; r += 4) {
        encryptRound<1>(q, rk.key[r]);
        encryptRound<2>(q, rk.key[r + 1]);
        encryptRound<3>(q, rk.key[r + 2]);
        encryptRound<0>(q, rk.key[r + 3]);
    }
    for (; r < rk.rounds; ++r) {
        switch (r & 3) {
        case 1: encryptRound<1>(q, rk.key[r]); break;
        case 2: encryptRound<2>(q, rk.key[r]); break;
        case 3: encryptRound<3>(q, rk.key[r]); break;
        default: encryptRound<0>(q, rk.key[r]);
        }
    }
    sboxCore(q);
    addRoundKey(q, rk.key[rk.rounds]);
    // The skipped ShiftRows, all at once: 10, 12 or 14 of them, that is two
    // or none after whole turns.
    if (rk.rounds & 2)
        shiftRowsTwice(q);
}

template<int K, class W>
CRYVAULT_ALWAYS_INLINE void decryptRound(W* q, const W* key)
{
    inverseLinear(q);
    sboxCore(q);
    inverseLinear(q);
    addRoundKey(q, key);
    invMixColumnsSkewed<K>(q);
}

template<class W>
CRYVAULT_ALWAYS_INLINE void decryptPlanes(const RoundKeys<W>& rk, W* q)
{
    addRoundKey(q, rk.key[rk.rounds]);
    // The key before the last has skew 3 whatever the key size.
    int r = rk.rounds - 1;
    for (; r - 3 > 0; r -= 4) {
        decryptRound<3>(q, rk.key[r]);
        decryptRound<2>(q, rk.key[r - 1]);
        decryptRound<1>(q, rk.key[r - 2]);
        decryptRound<0>(q, rk.key[r - 3]);
    }
    for (; r > 0; --r) {
        switch (decryptionSkew(rk.rounds, r)) {
        case 1: decryptRound<1>(q, rk.key[r]); break;
        case 2: decryptRound<2>(q, rk.key[r]); break;
        case 3: decryptRound<3>(q, rk.key[r]); break;
        default: decryptRound<0>(q, rk.key[r]);
        }
    }
    inverseLinear(q);
    sboxCore(q);
    inverseLinear(q);
    addRoundKey(q, rk.key[0]);
    if (decryptionSkew(rk.rounds, 0) == 2)
        shiftRowsTwice(q);
}

// One block alone, for the chained modes (CBC encryption, OFB) that cannot
// batch: the 4-block layout would waste three quarters of every word. The
// block's eight planes are 16 bits each, bit col*4 + row, and sit packed
// four to a word (plane i in bits 16(i%4)...) for ShiftRows and MixColumns,
// which treat every plane alike; only SubBytes needs them apart.
struct Packed {
    std::uint64_t low, high; // planes 0-3, planes 4-7
};

// The 8x8 bit matrix of a word's bytes, transposed: bit k of byte i trades
// places with bit i of byte k.
CRYVAULT_ALWAYS_INLINE std::uint64_t transposeBytes(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    return x ^ t ^ (t << 28);
}

CRYVAULT_ALWAYS_INLINE std::uint64_t load64le(const std::uint8_t* p)
{
    return std::uint64_t(load32le(p)) | (std::uint64_t(load32le(p + 4)) << 32);
}

CRYVAULT_ALWAYS_INLINE Packed loadPacked(const std::uint8_t* block)
{
    // Byte b of a = plane b of bytes 0-7, of b = plane b of bytes 8-15.
    const std::uint64_t a = transposeBytes(load64le(block)), b = transposeBytes(load64le(block + 8));
    return {spread(static_cast<std::uint32_t>(a)) | (spread(static_cast<std::uint32_t>(b)) << 8),
            spread(static_cast<std::uint32_t>(a >> 32)) | (spread(static_cast<std::uint32_t>(b >> 32)) << 8)};
}

CRYVAULT_ALWAYS_INLINE void storePacked(const Packed& p, std::uint8_t* block)
{
    const std::uint64_t a = std::uint64_t(gather(p.low)) | (std::uint64_t(gather(p.high)) << 32);
    const std::uint64_t b = std::uint64_t(gather(p.low >> 8)) | (std::uint64_t(gather(p.high >> 8)) << 32);
    const std::uint64_t x = transposeBytes(a), y = transposeBytes(b);
    store32le(block, static_cast<std::uint32_t>(x));
    store32le(block + 4, static_cast<std::uint32_t>(x >> 32));
    store32le(block + 8, static_cast<std::uint32_t>(y));
    store32le(block + 12, static_cast<std::uint32_t>(y >> 32));
}

CRYVAULT_ALWAYS_INLINE void subBytesPacked(Packed& p)
{
    // Bits above a plane's 16 are don't-cares through the circuit and are
    // dropped when packing again.
    std::uint64_t q[8] = {p.low,  p.low >> 16,  p.low >> 32,  p.low >> 48,
                          p.high, p.high >> 16, p.high >> 32, p.high >> 48};
    subBytes(q);
    constexpr std::uint64_t m = 0xFFFF;
    p.low = (q[0] & m) | ((q[1] & m) << 16) | ((q[2] & m) << 32) | (q[3] << 48);
    p.high = (q[4] & m) | ((q[5] & m) << 16) | ((q[6] & m) << 32) | (q[7] << 48);
}

// Row r turns by r columns, that is right by 4r bits within each plane.
CRYVAULT_ALWAYS_INLINE std::uint64_t shiftRowsPacked(std::uint64_t x)
{
    return (x & 0x1111111111111111ULL) | ((x >> 4) & 0x0222022202220222ULL) | ((x << 12) & 0x2000200020002000ULL)
        | ((x >> 8) & 0x0044004400440044ULL) | ((x << 8) & 0x4400440044004400ULL) | ((x >> 12) & 0x0008000800080008ULL)
        | ((x << 4) & 0x8880888088808880ULL);
}

// Rows move up by one (k = 1) or two (k = 2) within every column.
CRYVAULT_ALWAYS_INLINE std::uint64_t rowsUp1(std::uint64_t x)
{
    return ((x >> 1) & 0x7777777777777777ULL) | ((x << 3) & 0x8888888888888888ULL);
}

CRYVAULT_ALWAYS_INLINE std::uint64_t rowsUp2(std::uint64_t x)
{
    return ((x >> 2) & 0x3333333333333333ULL) | ((x << 2) & 0xCCCCCCCCCCCCCCCCULL);
}

// MixColumns with the same skew as the four-block code: rows turned by
// rowsUp, then lanes turned back by K columns per row step.
template<int K>
CRYVAULT_ALWAYS_INLINE void mixColumnsPacked(Packed& p)
{
    const std::uint64_t bLow = turnLanes<K>(rowsUp1(p.low)), bHigh = turnLanes<K>(rowsUp1(p.high));
    const std::uint64_t tLow = p.low ^ bLow, tHigh = p.high ^ bHigh;
    const std::uint64_t sLow = bLow ^ turnLanes<2 * K>(rowsUp2(tLow));
    const std::uint64_t sHigh = bHigh ^ turnLanes<2 * K>(rowsUp2(tHigh));
    // xtime: plane i takes plane i-1, and plane 7 goes into planes 0, 1, 3, 4.
    const std::uint64_t t7 = tHigh >> 48;
    const std::uint64_t xLow = (tLow << 16) ^ t7 ^ (t7 << 16) ^ (t7 << 48);
    const std::uint64_t xHigh = (tHigh << 16) ^ (tLow >> 48) ^ t7;
    p.low = xLow ^ sLow;
    p.high = xHigh ^ sHigh;
}

CRYVAULT_ALWAYS_INLINE void roundPacked(Packed& p, const std::uint64_t* key, int r)
{
    subBytesPacked(p);
    switch (r & 3) {
    case 1: mixColumnsPacked<1>(p); break;
    case 2: mixColumnsPacked<2>(p); break;
    case 3: mixColumnsPacked<3>(p); break;
    default: mixColumnsPacked<0>(p);
    }
    p.low ^= key[0];
    p.high ^= key[1];
}

void encryptOne(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out)
{
    Packed p = loadPacked(in);
    p.low ^= ks.packed[0][0];
    p.high ^= ks.packed[0][1];
    for (int r = 1; r < ks.rounds; ++r)
        roundPacked(p, ks.packed[r], r);
    subBytesPacked(p);
    p.low ^= ks.packed[ks.rounds][0];
    p.high ^= ks.packed[ks.rounds][1];
    // The skipped ShiftRows, all at once.
    for (int i = 0; i < (ks.rounds & 3); ++i) {
        p.low = shiftRowsPacked(p.low);
        p.high = shiftRowsPacked(p.high);
    }
    storePacked(p, out);
    secureWipe(&p, sizeof p);
}

// A batch: the blocks of one run through the rounds, and how they enter
// and leave the planes. Plain words take four blocks; vectors the blocks
// of their words in order (word j of a batch holds blocks 4j to 4j + 3).
template<class W>
struct Batch;

#if CRYVAULT_AES_VECTORS
// Bytes 0-7 and 8-15 of a block interleaved (0, 8, 1, 9, ...): the two
// words of the block before the transpose, side by side.
CRYVAULT_ALWAYS_INLINE Vec8 interleaveHalves(Vec8 x)
{
    const Vec halves = reinterpret_cast<Vec>(x);
    const Vec8 high = reinterpret_cast<Vec8>(__builtin_shufflevector(halves, halves, 1, 1));
    return __builtin_shufflevector(x, high, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}

template<>
struct Batch<Vec> {
    static constexpr std::size_t Blocks = 8;
    static CRYVAULT_ALWAYS_INLINE Vec fromWords(const std::uint64_t* words) { return Vec{words[0], words[1]}; }
    static CRYVAULT_ALWAYS_INLINE void load(Vec* q, const std::uint8_t* blocks)
    {
        for (int k = 0; k < 4; ++k) {
            Vec8 first, second;
            std::memcpy(&first, blocks + 16 * k, 16);
            std::memcpy(&second, blocks + 16 * (4 + k), 16);
            const Vec x = reinterpret_cast<Vec>(interleaveHalves(first));
            const Vec y = reinterpret_cast<Vec>(interleaveHalves(second));
            q[k] = __builtin_shufflevector(x, y, 0, 2);
            q[4 + k] = __builtin_shufflevector(x, y, 1, 3);
        }
        transpose(q);
    }
    static CRYVAULT_ALWAYS_INLINE void store(Vec* q, std::uint8_t* blocks)
    {
        transpose(q);
        for (int k = 0; k < 4; ++k) {
            // Interleaving four times is the identity (16 = 2^4 positions),
            // so three times undo it.
            Vec8 first = reinterpret_cast<Vec8>(__builtin_shufflevector(q[k], q[4 + k], 0, 2));
            Vec8 second = reinterpret_cast<Vec8>(__builtin_shufflevector(q[k], q[4 + k], 1, 3));
            first = interleaveHalves(interleaveHalves(interleaveHalves(first)));
            second = interleaveHalves(interleaveHalves(interleaveHalves(second)));
            std::memcpy(blocks + 16 * k, &first, 16);
            std::memcpy(blocks + 16 * (4 + k), &second, 16);
        }
    }
};
#else
CRYVAULT_ALWAYS_INLINE void gatherBlocks(const Planes q, std::uint8_t* blocks, std::size_t count)
{
    for (int k = 0; k < 4 && static_cast<std::size_t>(k) < count; ++k) {
        std::uint8_t* b = blocks + 16 * k;
        store32le(b, gather(q[k]));
        store32le(b + 8, gather(q[k] >> 8));
        store32le(b + 4, gather(q[4 + k]));
        store32le(b + 12, gather(q[4 + k] >> 8));
    }
}

template<>
struct Batch<std::uint64_t> {
    static constexpr std::size_t Blocks = 4;
    static CRYVAULT_ALWAYS_INLINE std::uint64_t fromWords(const std::uint64_t* words) { return words[0]; }
    static CRYVAULT_ALWAYS_INLINE void load(std::uint64_t* q, const std::uint8_t* blocks)
    {
        spreadBlocks(q, blocks, 4);
        transpose(q);
    }
    static CRYVAULT_ALWAYS_INLINE void store(std::uint64_t* q, std::uint8_t* blocks)
    {
        transpose(q);
        gatherBlocks(q, blocks, 4);
    }
};
#endif

// Eight blocks per batch on vectors: the sixteen registers of x86-64 then
// hold the eight planes and most of the S-box's intermediates. Two vectors
// per plane, for more independent work, measured slower there: the
// intermediates no longer fit and go through memory.
#if CRYVAULT_AES_VECTORS
using Word = Vec;
#else
using Word = std::uint64_t;
#endif
using Io = Batch<Word>;
constexpr std::size_t BatchBlocks = Io::Blocks;
constexpr std::size_t BatchBytes = BatchBlocks * BlockSize;

template<bool Decrypt>
CRYVAULT_ALWAYS_INLINE void runPlanes(const RoundKeys<Word>& rk, Word* q)
{
    if constexpr (Decrypt)
        decryptPlanes(rk, q);
    else
        encryptPlanes(rk, q);
}

template<bool Decrypt>
void runBlocks(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    RoundKeys<Word> rk;
    if constexpr (Decrypt)
        decryptionKeys(ks, rk);
    else
        encryptionKeys(ks, rk);
    Word q[8];
    for (; blocks >= BatchBlocks; blocks -= BatchBlocks, in += BatchBytes, out += BatchBytes) {
        Io::load(q, in);
        runPlanes<Decrypt>(rk, q);
        Io::store(q, out);
    }
    if (blocks) {
        // The last blocks run as a whole batch, filled up with zeros.
        alignas(16) std::uint8_t buffer[BatchBytes] = {};
        std::memcpy(buffer, in, blocks * BlockSize);
        Io::load(q, buffer);
        runPlanes<Decrypt>(rk, q);
        Io::store(q, buffer);
        std::memcpy(out, buffer, blocks * BlockSize);
        secureWipe(buffer, sizeof buffer);
    }
    secureWipe(q, sizeof q);
}

// out = in xor keystream, a block at a time.
CRYVAULT_ALWAYS_INLINE void xorBlocks(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* keystream,
                                      std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks * BlockSize; i += BlockSize) {
#if CRYVAULT_AES_VECTORS
        Vec x, y;
        std::memcpy(&x, in + i, BlockSize);
        std::memcpy(&y, keystream + i, BlockSize);
        x ^= y;
        std::memcpy(out + i, &x, BlockSize);
#else
        for (std::size_t j = i; j < i + BlockSize; ++j)
            out[j] = static_cast<std::uint8_t>(in[j] ^ keystream[j]);
#endif
    }
}

} // namespace

// Counter blocks never go through the transpose: a batch starts at a
// counter whose last byte is a multiple of the batch size, so the batch's
// blocks differ only in the low bits of that byte, block j adding j. Their
// planes are those of the first block in every position (computed once per
// batch from one block) with j's bits set in the positions of the last byte
// (row 3, column 3). A call that starts between such counters skips the
// first blocks of its first batch. The counter is public, so steering by
// it leaks nothing.
void ctrBlocks(const KeySchedule& ks, std::uint8_t counter[BlockSize], const std::uint8_t* in, std::uint8_t* out,
               std::size_t blocks, bool wide)
{
    ks.ensurePlanes();
    if (blocks == 0)
        return;
    RoundKeys<Word> rk;
    encryptionKeys(ks, rk);

    // Bit b of block j's index, in the word of blocks 4w to 4w + 3: bit
    // 60 + (j mod 4) is row 3, column 3 of block j.
    constexpr std::size_t Words = BatchBlocks / 4;
    Word index[8];
    for (int b = 0; b < 8; ++b) {
        std::uint64_t words[Words] = {};
        for (std::size_t j = 0; j < BatchBlocks; ++j)
            words[j / 4] |= std::uint64_t((j >> b) & 1) << (60 + j % 4);
        index[b] = Io::fromWords(words);
    }

    std::size_t skip = counter[BlockSize - 1] % BatchBlocks;
    std::uint8_t base[BlockSize];
    std::memcpy(base, counter, BlockSize);
    base[BlockSize - 1] = static_cast<std::uint8_t>(base[BlockSize - 1] - skip);
    incrementCounter(counter, blocks, wide);

    alignas(16) std::uint8_t keystream[BatchBytes];
    Word q[8];
    while (blocks) {
        // The planes of one block in the positions of block 0, copied to
        // the other three of each word by the multiplication (the bits are
        // four apart).
        Planes one;
        spreadBlocks(one, base, 1);
        transpose(one);
        for (int b = 0; b < 8; ++b)
            q[b] = splat(one[b] * 15, Word{}) ^ index[b];
        encryptPlanes(rk, q);
        Io::store(q, keystream);
        const std::size_t n = std::min(BatchBlocks - skip, blocks);
        xorBlocks(out, in, keystream + skip * BlockSize, n);
        in += n * BlockSize;
        out += n * BlockSize;
        blocks -= n;
        skip = 0;
        incrementCounter(base, BatchBlocks, wide);
    }
    secureWipe(keystream, sizeof keystream);
    secureWipe(q, sizeof q);
}

// CBC decryption in batches, with the round keys set up once per call.
void cbcDecrypt(const KeySchedule& ks, std::uint8_t chain[BlockSize], const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks)
{
    ks.ensurePlanes();
    if (blocks == 0)
        return;
    RoundKeys<Word> rk;
    decryptionKeys(ks, rk);
    alignas(16) std::uint8_t cipher[BatchBytes] = {};
    alignas(16) std::uint8_t plain[BatchBytes];
    Word q[8];
    while (blocks) {
        const std::size_t n = std::min(BatchBlocks, blocks);
        // The cipher blocks are kept aside for the chaining, since the
        // output may overwrite them.
        std::memcpy(cipher, in, n * BlockSize);
        Io::load(q, cipher);
        decryptPlanes(rk, q);
        Io::store(q, plain);
        xorBlocks(out, plain, chain, 1);
        xorBlocks(out + BlockSize, plain + BlockSize, cipher, n - 1);
        std::memcpy(chain, cipher + (n - 1) * BlockSize, BlockSize);
        in += n * BlockSize;
        out += n * BlockSize;
        blocks -= n;
    }
    secureWipe(plain, sizeof plain);
    secureWipe(q, sizeof q);
}

void keyPlanes(const KeySchedule& ks)
{
    for (int r = 0; r <= ks.rounds; ++r) {
        std::uint8_t copies[64];
        for (int k = 0; k < 4; ++k)
            std::memcpy(copies + 16 * k, ks.enc[r], BlockSize);
        load(ks.planes[r], copies, 4);
        secureWipe(copies, sizeof copies);
        std::memcpy(ks.skewedPlanes[r], ks.planes[r], sizeof ks.planes[r]);
        for (int i = 0; i < (r & 3); ++i)
            invShiftRows(ks.skewedPlanes[r]);
        // InvShiftRows r mod 4 times on the key bytes (byte col*4 + row).
        std::uint8_t skewed[BlockSize];
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                skewed[4 * ((col + (r & 3) * row) & 3) + row] = ks.enc[r][4 * col + row];
        const Packed p = loadPacked(skewed);
        secureWipe(skewed, sizeof skewed);
        ks.packed[r][0] = p.low;
        ks.packed[r][1] = p.high;
    }
}

std::uint32_t subWord(std::uint32_t word)
{
    // The four bytes sit in bits 0-3 of the planes; the rest is unused.
    Planes q = {};
    for (int j = 0; j < 4; ++j)
        for (int b = 0; b < 8; ++b)
            q[b] |= ((word >> (8 * j + b)) & 1) << j;
    subBytes(q);
    std::uint32_t out = 0;
    for (int j = 0; j < 4; ++j)
        for (int b = 0; b < 8; ++b)
            out |= static_cast<std::uint32_t>((q[b] >> j) & 1) << (8 * j + b);
    secureWipe(q, sizeof q);
    return out;
}

void encryptBlocks(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    ks.ensurePlanes();
    runBlocks<false>(ks, in, out, blocks);
}

void decryptBlocks(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
{
    ks.ensurePlanes();
    runBlocks<true>(ks, in, out, blocks);
}

void encryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
    ks.ensurePlanes();
    encryptOne(ks, in, out);
}

void decryptBlock(const KeySchedule& ks, const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize])
{
    ks.ensurePlanes();
    runBlocks<true>(ks, in, out, 1);
}

} // namespace cryvault::aes::portable
