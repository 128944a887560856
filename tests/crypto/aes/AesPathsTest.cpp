// The block modes on every implementation path against the portable path,
// which the known-answer files hold to the standard. Needs no outside
// oracle, so it also runs where OpenSSL is missing (the cross builds): in
// place and out of place, whole and split into two calls inside a batch,
// with counters whose carries and wraps fall inside the batches.
#include "CpuPaths.h"

#include "crypto/aes/AesModes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes random(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

enum class Mode { EcbEncrypt, EcbDecrypt, CbcEncrypt, CbcDecrypt, Ofb, Ctr, Ctr32 };

const char* nameOf(Mode mode)
{
    constexpr const char* Names[] = {"ecb-enc", "ecb-dec", "cbc-enc", "cbc-dec", "ofb", "ctr", "ctr32"};
    return Names[static_cast<int>(mode)];
}

bool isStream(Mode mode)
{
    return mode == Mode::Ofb || mode == Mode::Ctr || mode == Mode::Ctr32;
}

// The text through the mode, in two calls split after `first` bytes (a
// whole number of blocks); the chain or counter the calls leave follows the
// output.
Bytes run(Mode mode, const aes::KeySchedule& ks, Bytes chain, const Bytes& in, std::size_t first, bool inPlace)
{
    Bytes out = in;
    const std::uint8_t* src = inPlace ? out.data() : in.data();
    auto step = [&](std::size_t at, std::size_t bytes) {
        const std::size_t blocks = bytes / 16;
        switch (mode) {
        case Mode::EcbEncrypt: aes::ecbEncrypt(ks, src + at, out.data() + at, blocks); break;
        case Mode::EcbDecrypt: aes::ecbDecrypt(ks, src + at, out.data() + at, blocks); break;
        case Mode::CbcEncrypt: aes::cbcEncrypt(ks, chain.data(), src + at, out.data() + at, blocks); break;
        case Mode::CbcDecrypt: aes::cbcDecrypt(ks, chain.data(), src + at, out.data() + at, blocks); break;
        case Mode::Ofb: aes::ofb(ks, chain.data(), src + at, out.data() + at, bytes); break;
        case Mode::Ctr: aes::ctr(ks, chain.data(), src + at, out.data() + at, bytes); break;
        case Mode::Ctr32: aes::ctr32(ks, chain.data(), src + at, out.data() + at, bytes); break;
        }
    };
    step(0, first);
    step(first, in.size() - first);
    out.insert(out.end(), chain.begin(), chain.end());
    return out;
}

} // namespace

TEST(AesPaths, EveryModeGivesThePortableBytes)
{
    std::mt19937 rng(41);
    const std::vector<CpuPath> paths = cpuPaths();
    for (Mode mode :
         {Mode::EcbEncrypt, Mode::EcbDecrypt, Mode::CbcEncrypt, Mode::CbcDecrypt, Mode::Ofb, Mode::Ctr, Mode::Ctr32}) {
        for (std::size_t keyBytes : {16u, 24u, 32u}) {
            // Lengths around the batches of the wide paths (4, 8 and 16 blocks).
            for (std::size_t blocks : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 70u}) {
                const std::size_t length = blocks * 16 + (isStream(mode) ? blocks % 7 : 0);
                const std::size_t first = 16 * (blocks * 5 / 9);
                const Bytes key = random(rng, keyBytes), plain = random(rng, length);
                Bytes iv = random(rng, 16);
                if (blocks % 2) // carries across the low 64 bits, and the 32-bit wrap
                    std::fill(iv.begin() + 8, iv.end() - 1, 0xFF);
                const aes::KeySchedule ks(key.data(), key.size());
                Bytes expected;
                {
                    cpu::ScopedDisable portable(cpu::parseFeatureNames("all"));
                    ASSERT_STREQ(aes::provider(), "portable");
                    expected = run(mode, ks, iv, plain, length, false);
                }
                for (const CpuPath& path : paths) {
                    cpu::ScopedDisable mask(path.disabled);
                    SCOPED_TRACE(path.name + " (" + aes::provider() + ") " + nameOf(mode) + " key "
                                 + std::to_string(keyBytes) + " length " + std::to_string(length));
                    ASSERT_EQ(run(mode, ks, iv, plain, length, false), expected);
                    ASSERT_EQ(run(mode, ks, iv, plain, length, true), expected);
                    ASSERT_EQ(run(mode, ks, iv, plain, first, false), expected);
                    ASSERT_EQ(run(mode, ks, iv, plain, first, true), expected);
                }
            }
        }
    }
}

// The single block that GCM takes for H and the tag mask, and the key
// schedule's decryption keys, on every path.
TEST(AesPaths, SingleBlocksAndInverseKeysAgree)
{
    std::mt19937 rng(42);
    for (std::size_t keyBytes : {16u, 24u, 32u}) {
        const Bytes key = random(rng, keyBytes), block = random(rng, 16);
        Bytes expected(16), expectedDec;
        {
            cpu::ScopedDisable portable(cpu::parseFeatureNames("all"));
            const aes::KeySchedule ks(key.data(), key.size());
            aes::encryptBlock(ks, block.data(), expected.data());
            expectedDec.assign(&ks.dec[0][0], &ks.dec[0][0] + 16 * (ks.rounds + 1));
        }
        for (const CpuPath& path : cpuPaths()) {
            cpu::ScopedDisable mask(path.disabled);
            const aes::KeySchedule ks(key.data(), key.size());
            Bytes out(16);
            aes::encryptBlock(ks, block.data(), out.data());
            EXPECT_EQ(out, expected) << path.name << " key " << keyBytes;
            EXPECT_EQ(Bytes(&ks.dec[0][0], &ks.dec[0][0] + 16 * (ks.rounds + 1)), expectedDec) << path.name;
        }
    }
}

// The agreement above proves nothing about a kernel that never ran: where the
// processor has AES instructions, the fastest path uses them and the
// portable one does not.
TEST(AesPaths, EachPathRunsItsKernel)
{
    using namespace cpu;
    // What CRYVAULT_CPU_DISABLE leaves, as each path starts from it.
    const std::uint32_t usable = detected() & ~disabled();
#if defined(__aarch64__)
    const bool hasInstructions = (usable & (AES | NEON)) == (AES | NEON);
    const char* fastest = "armv8-aes";
#elif defined(__x86_64__)
    const bool hasInstructions = (usable & (AESNI | SSE41 | SSSE3)) == (AESNI | SSE41 | SSSE3);
    const bool wide = (usable & (VAES | AVX512F | AVX512BW)) == (VAES | AVX512F | AVX512BW);
    const char* fastest = wide ? "vaes-avx512" : "aesni";
#else
    const bool hasInstructions = false;
    const char* fastest = "portable";
#endif
    for (const CpuPath& path : cpuPaths()) {
        ScopedDisable mask(path.disabled);
        if (path.name == "portable" || !hasInstructions) {
            EXPECT_STREQ(aes::provider(), "portable") << path.name;
        } else if (path.name == "fastest") {
            EXPECT_STREQ(aes::provider(), fastest);
        }
    }
}
