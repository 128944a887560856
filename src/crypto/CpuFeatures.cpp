/*
 * Detects the processor's instruction-set extensions once and lets callers mask some of them at
 * run time. The probe is chosen per platform at compile time: it reads CPUID and XCR0 on x86, the
 * auxiliary vector on Linux ARM, or sysctl on Apple ARM. detected caches that answer in a
 * function-local static. A separate atomic disabled set, seeded from CRYVAULT_CPU_DISABLE on first
 * use, is subtracted in has. The Names table converts feature names to and from bitmasks.
 */
#include "CpuFeatures.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define CRYVAULT_X86 1
#elif defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#define CRYVAULT_ARM_LINUX 1
#elif defined(__aarch64__) && defined(__APPLE__)
#include <sys/sysctl.h>
#define CRYVAULT_ARM_APPLE 1
#endif

namespace cryvault::cpu {
namespace {

struct Named {
    Feature feature;
    const char* name;
};

constexpr std::array<Named, 17> Names{{
    {SSSE3, "ssse3"},
    {SSE41, "sse41"},
    {AESNI, "aesni"},
    {PCLMUL, "pclmul"},
    {AVX, "avx"},
    {AVX2, "avx2"},
    {BMI2, "bmi2"},
    {AVX512F, "avx512f"},
    {AVX512BW, "avx512bw"},
    {AVX512VL, "avx512vl"},
    {VAES, "vaes"},
    {VPCLMULQDQ, "vpclmulqdq"},
    {AVX512IFMA, "avx512ifma"},
    {NEON, "neon"},
    {AES, "aes"},
    {PMULL, "pmull"},
    {SHA3, "sha3"},
}};

// One bit for each of the 17 features, bits 0 to 16; setDisabled masks with it, so unknown bits
// are dropped.
constexpr std::uint32_t All = (1u << 17) - 1;

#if CRYVAULT_X86
std::uint64_t readXcr0()
{
    std::uint32_t eax = 0, edx = 0;
    // xgetbv with ECX = 0 reads XCR0, the register state the OS has enabled. It is valid only once
    // OSXSAVE is set, which the caller checks first.
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<std::uint64_t>(edx) << 32) | eax;
}

std::uint32_t probe()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // A processor without leaf 1 reports no features at all.
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 0;
    std::uint32_t found = 0;
    if (c & bit_SSSE3)
        found |= SSSE3;
    if (c & bit_SSE4_1)
        found |= SSE41;
    if (c & bit_AES)
        found |= AESNI;
    if (c & bit_PCLMUL)
        found |= PCLMUL;

    // The && stops before xgetbv when OSXSAVE is clear, and osSavesZmm requires osSavesYmm, so
    // XCR0 is never read without OSXSAVE. The second mask adds the wider register state to the
    // first.
    const bool osSavesYmm = (c & bit_OSXSAVE) && (readXcr0() & 0x6) == 0x6;
    const bool osSavesZmm = osSavesYmm && (readXcr0() & 0xE6) == 0xE6;
    if (osSavesYmm && (c & bit_AVX))
        found |= AVX;

    // Leaf 7 overwrites a through d, so every leaf 1 bit in c must be tested before this call.
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        if (osSavesYmm && (b & bit_AVX2))
            found |= AVX2;
        // BMI2 works on general registers and needs no OS state check.
        if (b & bit_BMI2)
            found |= BMI2;
        if (osSavesZmm && (b & bit_AVX512F))
            found |= AVX512F;
        if (osSavesZmm && (b & bit_AVX512BW))
            found |= AVX512BW;
        if (osSavesZmm && (b & bit_AVX512VL))
            found |= AVX512VL;
        if (osSavesZmm && (b & bit_AVX512IFMA))
            found |= AVX512IFMA;
        if (osSavesYmm && (c & bit_VAES))
            found |= VAES;
        if (osSavesYmm && (c & bit_VPCLMULQDQ))
            found |= VPCLMULQDQ;
    }
    return found;
}
#elif CRYVAULT_ARM_LINUX
// The kernel reports what user code may run in the auxiliary vector.
std::uint32_t probe()
{
    // The bits of <asm/hwcap.h>, spelt out for older C libraries.
    constexpr unsigned long Asimd = 1ul << 1, Aes = 1ul << 3, Pmull = 1ul << 4, Sha3 = 1ul << 17;
    const unsigned long hwcap = ::getauxval(AT_HWCAP);
    std::uint32_t found = 0;
    if (hwcap & Asimd)
        found |= NEON;
    // The crypto features count only when Advanced SIMD is also reported.
    if ((hwcap & Asimd) && (hwcap & Aes))
        found |= AES;
    if ((hwcap & Asimd) && (hwcap & Pmull))
        found |= PMULL;
    if ((hwcap & Asimd) && (hwcap & Sha3))
        found |= SHA3;
    return found;
}
#elif CRYVAULT_ARM_APPLE
bool sysctlFlag(const char* name)
{
    int value = 0;
    std::size_t size = sizeof value;
    // A missing name or a failed call reads as absent.
    return ::sysctlbyname(name, &value, &size, nullptr, 0) == 0 && value != 0;
}

// Every Apple processor has Advanced SIMD; the rest the system reports.
std::uint32_t probe()
{
    std::uint32_t found = NEON;
    if (sysctlFlag("hw.optional.arm.FEAT_AES"))
        found |= AES;
    if (sysctlFlag("hw.optional.arm.FEAT_PMULL"))
        found |= PMULL;
    if (sysctlFlag("hw.optional.arm.FEAT_SHA3"))
        found |= SHA3;
    return found;
}
#else
std::uint32_t probe()
{
    return 0;
}
#endif

std::uint32_t fromEnvironment()
{
    const char* names = std::getenv("CRYVAULT_CPU_DISABLE");
    return names ? parseFeatureNames(names) : 0;
}

std::atomic<std::uint32_t>& disabledSet()
{
    // The set is initialised once, on first use, so changing the environment variable later has no
    // effect.
    static std::atomic<std::uint32_t> set{fromEnvironment()};
    return set;
}

} // namespace

std::uint32_t detected()
{
    // Probed once; static initialisation gives concurrent first callers a single probe.
    static const std::uint32_t features = probe();
    return features;
}

bool has(std::uint32_t features)
{
    const std::uint32_t usable = detected() & ~disabledSet().load(std::memory_order_relaxed);
    // Every requested bit must be usable: has(AESNI | PCLMUL) is false if either is missing or
    // disabled, and has(0) is true.
    return (usable & features) == features;
}

std::uint32_t disabled()
{
    return disabledSet().load();
}
void setDisabled(std::uint32_t features)
{
    // Replaces the set rather than adding to it; ScopedDisable ORs in the saved set itself.
    disabledSet().store(features & All);
}

std::string featureNames(std::uint32_t features)
{
    std::string text;
    // Joined in table order with commas; an empty set gives an empty string.
    for (const Named& n : Names) {
        if (features & n.feature) {
            if (!text.empty())
                text += ',';
            text += n.name;
        }
    }
    return text;
}

std::uint32_t parseFeatureNames(const std::string& names)
{
    std::uint32_t features = 0;
    std::stringstream list(names);
    std::string name;
    // Matching is exact, with no case folding or space trimming, so "aesni, avx" yields only
    // AESNI. Unknown names and empty entries are ignored.
    while (std::getline(list, name, ',')) {
        if (name == "all")
            features |= All;
        for (const Named& n : Names)
            if (name == n.name)
                features |= n.feature;
    }
    return features;
}

} // namespace cryvault::cpu
