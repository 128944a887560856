#pragma once

#include "crypto/CpuFeatures.h"

#include <string>
#include <vector>

// The processor feature sets that select each implementation path: as
// detected, without AVX-512 (VAES and VPCLMULQDQ on 256 bits), without the
// vector AES and carry-less units, and with nothing but portable code.
struct CpuPath {
    std::string name;
    std::uint32_t disabled;
};

inline std::vector<CpuPath> cpuPaths()
{
    using namespace cryvault::cpu;
    return {
        {"fastest", 0},
        {"avx2-vaes", AVX512F | AVX512BW | AVX512VL | AVX512IFMA},
        {"no-avx512", AVX512F | AVX512BW | AVX512VL | VAES | VPCLMULQDQ},
        {"portable", parseFeatureNames("all")},
    };
}
