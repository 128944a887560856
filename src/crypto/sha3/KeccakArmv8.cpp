// Kept apart from Keccak.cpp so that a compiler which offers the SHA-3
// intrinsics only to a whole file built for them (clang before 16) can
// build this one so: it holds nothing but the kernel, which runs only after
// the dispatcher found the instructions.
#if defined(__aarch64__)

#include "Keccak.h"
#include "KeccakRoundConstants.h"

#include <arm_neon.h>

#if defined(__clang__) // the whole file is built for them (CMakeLists.txt)
#define CRYVAULT_KECCAK_SHA3
#else
#define CRYVAULT_KECCAK_SHA3 __attribute__((target("arch=armv8.2-a+sha3")))
#endif

namespace cryvault::keccak::armv8 {

// Keccak-f[1600] on ARMv8.2's SHA-3 instructions, every lane in a vector
// register of its own (both halves alike): EOR3 sums three lanes, RAX1 forms
// theta's d = c ^ rotl(c', 1), XAR rotates a lane after xoring d into it,
// and BCAX is chi's a ^ (~b & c). The round has the shape of the AVX-512 one
// in Keccak.cpp. Without these instructions NEON gains nothing over the scalar code,
// which AArch64's 31 registers, rotates and BIC already serve well.
CRYVAULT_KECCAK_SHA3 void permuteSha3(std::uint64_t s[25])
{
    uint64x2_t a00 = vdupq_n_u64(s[0]);
    uint64x2_t a01 = vdupq_n_u64(s[1]);
    uint64x2_t a02 = vdupq_n_u64(s[2]);
    uint64x2_t a03 = vdupq_n_u64(s[3]);
    uint64x2_t a04 = vdupq_n_u64(s[4]);
    uint64x2_t a05 = vdupq_n_u64(s[5]);
    uint64x2_t a06 = vdupq_n_u64(s[6]);
    uint64x2_t a07 = vdupq_n_u64(s[7]);
    uint64x2_t a08 = vdupq_n_u64(s[8]);
    uint64x2_t a09 = vdupq_n_u64(s[9]);
    uint64x2_t a10 = vdupq_n_u64(s[10]);
    uint64x2_t a11 = vdupq_n_u64(s[11]);
    uint64x2_t a12 = vdupq_n_u64(s[12]);
    uint64x2_t a13 = vdupq_n_u64(s[13]);
    uint64x2_t a14 = vdupq_n_u64(s[14]);
    uint64x2_t a15 = vdupq_n_u64(s[15]);
    uint64x2_t a16 = vdupq_n_u64(s[16]);
    uint64x2_t a17 = vdupq_n_u64(s[17]);
    uint64x2_t a18 = vdupq_n_u64(s[18]);
    uint64x2_t a19 = vdupq_n_u64(s[19]);
    uint64x2_t a20 = vdupq_n_u64(s[20]);
    uint64x2_t a21 = vdupq_n_u64(s[21]);
    uint64x2_t a22 = vdupq_n_u64(s[22]);
    uint64x2_t a23 = vdupq_n_u64(s[23]);
    uint64x2_t a24 = vdupq_n_u64(s[24]);
    for (int round = 0; round < 24; ++round) {
        const uint64x2_t c0 = veor3q_u64(veor3q_u64(a00, a05, a10), a15, a20);
        const uint64x2_t c1 = veor3q_u64(veor3q_u64(a01, a06, a11), a16, a21);
        const uint64x2_t c2 = veor3q_u64(veor3q_u64(a02, a07, a12), a17, a22);
        const uint64x2_t c3 = veor3q_u64(veor3q_u64(a03, a08, a13), a18, a23);
        const uint64x2_t c4 = veor3q_u64(veor3q_u64(a04, a09, a14), a19, a24);
        const uint64x2_t d0 = vrax1q_u64(c4, c1);
        const uint64x2_t d1 = vrax1q_u64(c0, c2);
        const uint64x2_t d2 = vrax1q_u64(c1, c3);
        const uint64x2_t d3 = vrax1q_u64(c2, c4);
        const uint64x2_t d4 = vrax1q_u64(c3, c0);
        const uint64x2_t b00 = veorq_u64(a00, d0);
        const uint64x2_t b01 = vxarq_u64(a06, d1, 20);
        const uint64x2_t b02 = vxarq_u64(a12, d2, 21);
        const uint64x2_t b03 = vxarq_u64(a18, d3, 43);
        const uint64x2_t b04 = vxarq_u64(a24, d4, 50);
        const uint64x2_t n00 = vbcaxq_u64(b00, b02, b01);
        const uint64x2_t n01 = vbcaxq_u64(b01, b03, b02);
        const uint64x2_t n02 = vbcaxq_u64(b02, b04, b03);
        const uint64x2_t n03 = vbcaxq_u64(b03, b00, b04);
        const uint64x2_t n04 = vbcaxq_u64(b04, b01, b00);
        const uint64x2_t b05 = vxarq_u64(a03, d3, 36);
        const uint64x2_t b06 = vxarq_u64(a09, d4, 44);
        const uint64x2_t b07 = vxarq_u64(a10, d0, 61);
        const uint64x2_t b08 = vxarq_u64(a16, d1, 19);
        const uint64x2_t b09 = vxarq_u64(a22, d2, 3);
        const uint64x2_t n05 = vbcaxq_u64(b05, b07, b06);
        const uint64x2_t n06 = vbcaxq_u64(b06, b08, b07);
        const uint64x2_t n07 = vbcaxq_u64(b07, b09, b08);
        const uint64x2_t n08 = vbcaxq_u64(b08, b05, b09);
        const uint64x2_t n09 = vbcaxq_u64(b09, b06, b05);
        const uint64x2_t b10 = vxarq_u64(a01, d1, 63);
        const uint64x2_t b11 = vxarq_u64(a07, d2, 58);
        const uint64x2_t b12 = vxarq_u64(a13, d3, 39);
        const uint64x2_t b13 = vxarq_u64(a19, d4, 56);
        const uint64x2_t b14 = vxarq_u64(a20, d0, 46);
        const uint64x2_t n10 = vbcaxq_u64(b10, b12, b11);
        const uint64x2_t n11 = vbcaxq_u64(b11, b13, b12);
        const uint64x2_t n12 = vbcaxq_u64(b12, b14, b13);
        const uint64x2_t n13 = vbcaxq_u64(b13, b10, b14);
        const uint64x2_t n14 = vbcaxq_u64(b14, b11, b10);
        const uint64x2_t b15 = vxarq_u64(a04, d4, 37);
        const uint64x2_t b16 = vxarq_u64(a05, d0, 28);
        const uint64x2_t b17 = vxarq_u64(a11, d1, 54);
        const uint64x2_t b18 = vxarq_u64(a17, d2, 49);
        const uint64x2_t b19 = vxarq_u64(a23, d3, 8);
        const uint64x2_t n15 = vbcaxq_u64(b15, b17, b16);
        const uint64x2_t n16 = vbcaxq_u64(b16, b18, b17);
        const uint64x2_t n17 = vbcaxq_u64(b17, b19, b18);
        const uint64x2_t n18 = vbcaxq_u64(b18, b15, b19);
        const uint64x2_t n19 = vbcaxq_u64(b19, b16, b15);
        const uint64x2_t b20 = vxarq_u64(a02, d2, 2);
        const uint64x2_t b21 = vxarq_u64(a08, d3, 9);
        const uint64x2_t b22 = vxarq_u64(a14, d4, 25);
        const uint64x2_t b23 = vxarq_u64(a15, d0, 23);
        const uint64x2_t b24 = vxarq_u64(a21, d1, 62);
        const uint64x2_t n20 = vbcaxq_u64(b20, b22, b21);
        const uint64x2_t n21 = vbcaxq_u64(b21, b23, b22);
        const uint64x2_t n22 = vbcaxq_u64(b22, b24, b23);
        const uint64x2_t n23 = vbcaxq_u64(b23, b20, b24);
        const uint64x2_t n24 = vbcaxq_u64(b24, b21, b20);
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
        a00 = veorq_u64(a00, vdupq_n_u64(RoundConstants[round]));
    }
    s[0] = vgetq_lane_u64(a00, 0);
    s[1] = vgetq_lane_u64(a01, 0);
    s[2] = vgetq_lane_u64(a02, 0);
    s[3] = vgetq_lane_u64(a03, 0);
    s[4] = vgetq_lane_u64(a04, 0);
    s[5] = vgetq_lane_u64(a05, 0);
    s[6] = vgetq_lane_u64(a06, 0);
    s[7] = vgetq_lane_u64(a07, 0);
    s[8] = vgetq_lane_u64(a08, 0);
    s[9] = vgetq_lane_u64(a09, 0);
    s[10] = vgetq_lane_u64(a10, 0);
    s[11] = vgetq_lane_u64(a11, 0);
    s[12] = vgetq_lane_u64(a12, 0);
    s[13] = vgetq_lane_u64(a13, 0);
    s[14] = vgetq_lane_u64(a14, 0);
    s[15] = vgetq_lane_u64(a15, 0);
    s[16] = vgetq_lane_u64(a16, 0);
    s[17] = vgetq_lane_u64(a17, 0);
    s[18] = vgetq_lane_u64(a18, 0);
    s[19] = vgetq_lane_u64(a19, 0);
    s[20] = vgetq_lane_u64(a20, 0);
    s[21] = vgetq_lane_u64(a21, 0);
    s[22] = vgetq_lane_u64(a22, 0);
    s[23] = vgetq_lane_u64(a23, 0);
    s[24] = vgetq_lane_u64(a24, 0);
}

} // namespace cryvault::keccak::armv8

#endif
