// The names CRYVAULT_CPU_DISABLE takes, on every architecture alike.
#include "crypto/CpuFeatures.h"

#include <gtest/gtest.h>

using namespace cryvault;

TEST(CpuFeatures, NamesSelectTheirFeaturesAndRoundTrip)
{
    using namespace cpu;
    const struct {
        const char* names;
        std::uint32_t features;
    } cases[] = {
        {"aesni,pclmul", AESNI | PCLMUL},
        {"neon,aes,pmull,sha3", NEON | AES | PMULL | SHA3},
        {"pmull", PMULL},
        {"vaes,sha3", VAES | SHA3},
    };
    for (const auto& c : cases) {
        // Each name list must parse to its mask and survive a round trip through featureNames.
        // Unknown names are skipped, as the nonsense case shows.
        EXPECT_EQ(parseFeatureNames(c.names), c.features) << c.names;
        EXPECT_EQ(parseFeatureNames(featureNames(c.features)), c.features) << c.names;
    }
    EXPECT_EQ(parseFeatureNames("nonsense,sha3"), SHA3);
}

TEST(CpuFeatures, AllMasksEveryFeatureOfEitherArchitecture)
{
    using namespace cpu;
    // "all" must cover features of both architectures at once.
    const std::uint32_t all = parseFeatureNames("all");
    for (std::uint32_t f : {SSSE3, AESNI, AVX512IFMA, NEON, AES, PMULL, SHA3})
        EXPECT_EQ(all & f, f) << featureNames(f);
    // While none is alive, disabled() reports the whole mask and has() answers false even for
    // features the CPU has.
    ScopedDisable none(all);
    EXPECT_EQ(disabled(), all);
    EXPECT_FALSE(has(NEON));
    EXPECT_FALSE(has(AESNI));
}
