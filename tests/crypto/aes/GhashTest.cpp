// GHASH on the portable carry-less multiplication against the processor's
// carry-less multiply, and against a known answer.
#include "CpuPaths.h"

#include "crypto/aes/Ghash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace cryvault;

namespace {

std::vector<std::uint8_t> hashOnPath(std::uint32_t disabled, const std::uint8_t h[16],
                                     const std::vector<std::uint8_t>& aad, const std::vector<std::uint8_t>& text,
                                     std::string& provider)
{
    cpu::ScopedDisable mask(disabled);
    aes::Ghash ghash(h, text.size());
    provider = ghash.provider();
    ghash.update(aad.data(), aad.size());
    ghash.update(text.data(), text.size());
    std::vector<std::uint8_t> out(16);
    ghash.finish(aad.size(), text.size(), out.data());
    return out;
}

} // namespace

TEST(Ghash, PortableMultiplyAgreesWithEveryPath)
{
    std::mt19937 rng(7);
    // Lengths around a block, and long inputs; H with sparse and dense bits.
    const std::size_t lengths[] = {0, 1, 16, 17, 255, 4096, 100001, 150000};
    for (int round = 0; round < 6; ++round) {
        std::uint8_t h[16];
        for (auto& b : h)
            b = static_cast<std::uint8_t>(round == 0 ? 0xFF : round == 1 ? (rng() & 0x81) : rng());
        for (std::size_t length : lengths) {
            std::vector<std::uint8_t> aad(static_cast<std::size_t>(round) * 7), text(length);
            for (auto& b : aad)
                b = static_cast<std::uint8_t>(rng());
            for (auto& b : text)
                b = static_cast<std::uint8_t>(rng());
            std::string portableName;
            const auto portable = hashOnPath(cpu::parseFeatureNames("all"), h, aad, text, portableName);
            ASSERT_EQ(portableName, "ctmul");
            for (const CpuPath& path : cpuPaths()) {
                std::string name;
                EXPECT_EQ(hashOnPath(path.disabled, h, aad, text, name), portable)
                    << path.name << " (" << name << ") round " << round << " length " << length;
            }
        }
    }
}

TEST(Ghash, KnownAnswerOnThePortablePath)
{
    // SP 800-38D's second GCM test case: H = E(0^128) under the zero key,
    // one block of cipher text, no AAD.
    const std::uint8_t h[16] = {0x66, 0xe9, 0x4b, 0xd4, 0xef, 0x8a, 0x2c, 0x3b,
                                0x88, 0x4c, 0xfa, 0x59, 0xca, 0x34, 0x2b, 0x2e};
    const std::vector<std::uint8_t> text = {0x03, 0x88, 0xda, 0xce, 0x60, 0xb6, 0xa3, 0x92,
                                            0xf3, 0x28, 0xc2, 0xb9, 0x71, 0xb2, 0xfe, 0x78};
    const std::vector<std::uint8_t> expected = {0xf3, 0x8c, 0xbb, 0x1a, 0xd6, 0x92, 0x23, 0xdc,
                                                0xc3, 0x45, 0x7a, 0xe5, 0xb6, 0xb0, 0xf8, 0x85};
    std::string name;
    EXPECT_EQ(hashOnPath(cpu::parseFeatureNames("all"), h, {}, text, name), expected);
}

// Where the processor multiplies carry-less, the fastest path does so and the
// portable one does not; otherwise the agreement above proves nothing.
TEST(Ghash, EachPathRunsItsMultiply)
{
    using namespace cpu;
    // What CRYVAULT_CPU_DISABLE leaves, as each path starts from it.
    const std::uint32_t usable = detected() & ~disabled();
#if defined(__aarch64__)
    const bool hasMultiply = (usable & (PMULL | NEON)) == (PMULL | NEON);
    const std::string fastest = "pmull";
#elif defined(__x86_64__)
    const bool hasMultiply = (usable & (PCLMUL | SSE41 | SSSE3)) == (PCLMUL | SSE41 | SSSE3);
    const bool wide = (usable & (VPCLMULQDQ | AVX512F | AVX512BW)) == (VPCLMULQDQ | AVX512F | AVX512BW);
    const std::string fastest = wide ? "vpclmulqdq" : "pclmulqdq";
#else
    const bool hasMultiply = false;
    const std::string fastest = "ctmul";
#endif
    const std::uint8_t h[16] = {1, 2, 3};
    for (const CpuPath& path : cpuPaths()) {
        std::string name;
        hashOnPath(path.disabled, h, {}, {}, name);
        if (path.name == "portable" || !hasMultiply) {
            EXPECT_EQ(name, "ctmul") << path.name;
        } else if (path.name == "fastest") {
            EXPECT_EQ(name, fastest);
        }
    }
}
