#pragma once

#include <cstdint>
#include <string>

namespace cryvault::cpu {

// Instruction-set extensions the fast paths use. A feature counts as present
// only when the processor has it and the operating system saves the registers
// it needs.
enum Feature : std::uint32_t {
    SSSE3 = 1u << 0,
    SSE41 = 1u << 1,
    AESNI = 1u << 2,
    PCLMUL = 1u << 3,
    AVX = 1u << 4,
    AVX2 = 1u << 5,
    BMI2 = 1u << 6,
    AVX512F = 1u << 7,
    AVX512BW = 1u << 8,
    AVX512VL = 1u << 9,
    VAES = 1u << 10,
    VPCLMULQDQ = 1u << 11,
    AVX512IFMA = 1u << 12,
    // ARMv8: Advanced SIMD, the Cryptography Extension's AES and 64-bit
    // polynomial multiply (PMULL/PMULL2), and ARMv8.2's SHA-3 instructions.
    NEON = 1u << 13,
    AES = 1u << 14,
    PMULL = 1u << 15,
    SHA3 = 1u << 16,
};

// Whether every feature in `features` is usable now.
bool has(std::uint32_t features);

// Features of this processor, before any masking.
std::uint32_t detected();

// Features treated as absent, so that the portable paths can be run and
// compared on a machine that has the fast ones. Starts as what the
// environment variable CRYVAULT_CPU_DISABLE lists (names as in
// featureNames(), comma-separated, or "all").
std::uint32_t disabled();
void setDisabled(std::uint32_t features);

// "aesni,pclmul,avx2,..." (or "neon,aes,pmull,sha3") for the given set.
std::string featureNames(std::uint32_t features);
std::uint32_t parseFeatureNames(const std::string& names);

// Disables features for one scope.
class ScopedDisable {
public:
    explicit ScopedDisable(std::uint32_t features)
        : m_saved(disabled())
    {
        setDisabled(m_saved | features);
    }
    ~ScopedDisable() { setDisabled(m_saved); }
    ScopedDisable(const ScopedDisable&) = delete;
    ScopedDisable& operator=(const ScopedDisable&) = delete;

private:
    std::uint32_t m_saved;
};

} // namespace cryvault::cpu
