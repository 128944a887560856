#pragma once

#include "crypto/CpuFeatures.h"

#include <string>
#include <vector>

// The processor feature sets that select each implementation path. On x86:
// as detected, without AVX-512 (VAES and VPCLMULQDQ on 256 bits), without
// the vector AES and carry-less units, and with nothing but portable code.
// On ARM: as detected, the AES instructions without PMULL (the portable
// GHASH beside them), without the SHA-3 instructions (Keccak on NEON), and
// portable code.
struct CpuPath {
    std::string name;
    std::uint32_t disabled;
};

inline std::vector<CpuPath> cpuPaths()
{
    using namespace cryvault::cpu;
#if defined(__aarch64__)
    return {
        {"fastest", 0},
        {"no-pmull", PMULL},
        {"no-sha3", SHA3},
        {"portable", parseFeatureNames("all")},
    };
#else
    return {
        {"fastest", 0},
        {"avx2-vaes", AVX512F | AVX512BW | AVX512VL | AVX512IFMA},
        {"no-avx512", AVX512F | AVX512BW | AVX512VL | VAES | VPCLMULQDQ},
        {"portable", parseFeatureNames("all")},
    };
#endif
}
