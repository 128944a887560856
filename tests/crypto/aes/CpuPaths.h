#pragma once

#include "crypto/CpuFeatures.h"

#include <string>
#include <vector>

// The processor feature sets that select each implementation path: as
// detected, without the 512-bit units, and with nothing but portable code.
struct CpuPath {
    std::string name;
    std::uint32_t disabled;
};

inline std::vector<CpuPath> cpuPaths()
{
    using namespace cryvault::cpu;
    return {
        {"fastest", 0},
        {"no-avx512", AVX512F | AVX512BW | AVX512VL | VAES | VPCLMULQDQ},
        {"portable", parseFeatureNames("all")},
    };
}
