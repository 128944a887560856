// GCM at every length around the block counts where its loops change hands:
// the one-loop encipher-and-hash path takes batches of 32 blocks and leaves
// the rest to the separate passes. Each path must give OpenSSL's bytes (so
// also the portable path's), whole or in pieces, in place or not.
#include "AesTestSupport.h"
#include "CpuPaths.h"

#include "crypto/aes/GcmCore.h"
#include "crypto/aes/GcmStitched.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace cryvault;
using namespace aestest;

namespace {

constexpr std::size_t BatchBytes = aes::stitched::BatchBlocks * 16;

// 0..1024 one by one, 16k - 1, 16k, 16k + 1 for k up to 64, and a block and a
// byte either side of whole batches up to eight.
std::vector<std::size_t> lengths()
{
    std::set<std::size_t> all;
    for (std::size_t n = 0; n <= 1024; ++n)
        all.insert(n);
    for (std::size_t k = 1; k <= 64; ++k)
        all.insert({16 * k - 1, 16 * k, 16 * k + 1});
    for (std::size_t b = 1; b <= 8; ++b)
        for (std::size_t n : {b * BatchBytes - 17, b * BatchBytes - 16, b * BatchBytes - 1, b * BatchBytes,
                              b * BatchBytes + 1, b * BatchBytes + 16, b * BatchBytes + 17})
            all.insert(n);
    return {all.begin(), all.end()};
}

enum class Layout { Whole, InPlace, Pieces };

// Pieces of whole blocks (all but the last) that start and end off the
// batch boundaries, and some that span several batches.
std::size_t pieceBytes(std::size_t n, std::size_t index)
{
    static constexpr std::size_t blocks[] = {1, 31, 33, 3, 64, 17};
    return 16 * blocks[(n + index) % std::size(blocks)];
}

// Enciphers or deciphers `text` with the given layout under a schedule that
// may have served other messages; the result is the output followed by the
// full tag.
Bytes run(bool encrypt, Layout layout, const aes::KeySchedule& ks, const Bytes& iv, const Bytes& aad, const Bytes& text)
{
    aes::GcmCore gcm(ks, iv.data(), iv.size(), text.size());
    gcm.aad(aad.data(), aad.size());
    Bytes out(text.size() + 16);
    auto step = [&](const std::uint8_t* in, std::uint8_t* to, std::size_t bytes) {
        encrypt ? gcm.encrypt(in, to, bytes) : gcm.decrypt(in, to, bytes);
    };
    switch (layout) {
    case Layout::Whole: step(text.data(), out.data(), text.size()); break;
    case Layout::InPlace:
        std::copy(text.begin(), text.end(), out.begin());
        step(out.data(), out.data(), text.size());
        break;
    case Layout::Pieces:
        std::copy(text.begin(), text.end(), out.begin());
        for (std::size_t done = 0, i = 0; done < text.size(); ++i) {
            const std::size_t piece = std::min(pieceBytes(text.size(), i), text.size() - done);
            step(out.data() + done, out.data() + done, piece);
            done += piece;
        }
        break;
    }
    gcm.tag(out.data() + text.size());
    return out;
}

// The same under a schedule of its own.
Bytes run(bool encrypt, Layout layout, const Bytes& key, const Bytes& iv, const Bytes& aad, const Bytes& text)
{
    const aes::KeySchedule ks(key.data(), key.size());
    return run(encrypt, layout, ks, iv, aad, text);
}

} // namespace

#if CRYVAULT_TEST_ORACLES
TEST(GcmLengths, EveryPathAgreesWithOpenSslAroundTheBatches)
{
    std::mt19937 rng(30);
    const auto all = lengths();
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (std::size_t n : all) {
            const std::size_t keyBytes = 16 + 8 * (n % 3); // every round count
            const Bytes key = random(rng, keyBytes), iv = random(rng, 12), aad = random(rng, n % 37),
                        plain = random(rng, n);
            const Bytes sealed = evpGcmEncrypt(key, iv, aad, plain);
            const Bytes cipher(sealed.begin(), sealed.end() - 16), tag(sealed.end() - 16, sealed.end());
            Bytes opened = plain;
            opened.insert(opened.end(), tag.begin(), tag.end());
            for (Layout layout : {Layout::Whole, Layout::InPlace, Layout::Pieces}) {
                const int l = static_cast<int>(layout);
                ASSERT_EQ(run(true, layout, key, iv, aad, plain), sealed) << path.name << " n " << n << " layout " << l;
                ASSERT_EQ(run(false, layout, key, iv, aad, cipher), opened)
                    << path.name << " n " << n << " layout " << l;
            }
        }
    }
}
#endif

#if CRYVAULT_TEST_ORACLES
// A changed bit anywhere in a batch, or in the hash of the batch before the
// last, changes the tag on decryption.
TEST(GcmLengths, AChangedCipherBlockChangesTheTag)
{
    std::mt19937 rng(31);
    const Bytes key = random(rng, 32), iv = random(rng, 12), plain = random(rng, 3 * BatchBytes + 5);
    const Bytes sealed = evpGcmEncrypt(key, iv, {}, plain);
    const Bytes cipher(sealed.begin(), sealed.end() - 16), tag(sealed.end() - 16, sealed.end());
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (std::size_t at :
             {std::size_t(0), BatchBytes - 1, BatchBytes + 100, 2 * BatchBytes + 511, 3 * BatchBytes + 4}) {
            Bytes changed = cipher;
            changed[at] ^= 0x01;
            const Bytes opened = run(false, Layout::Whole, key, iv, {}, changed);
            EXPECT_FALSE(std::equal(tag.begin(), tag.end(), opened.end() - 16)) << path.name << " at " << at;
        }
    }
}
#endif

// Without an outside oracle (the cross builds) the portable path is the
// reference: every other path gives its bytes and tags at every length, in
// place, out of place and in pieces; the portable path itself is held to the
// known answers.
TEST(GcmLengths, EveryPathAgreesWithThePortableOneAroundTheBatches)
{
    std::mt19937 rng(32);
    const std::vector<CpuPath> paths = cpuPaths();
    for (std::size_t n : lengths()) {
        const std::size_t keyBytes = 16 + 8 * (n % 3);
        const Bytes key = random(rng, keyBytes), iv = random(rng, n % 5 == 0 ? 60 : 12), aad = random(rng, n % 37),
                    plain = random(rng, n);
        Bytes sealed, opened;
        {
            cpu::ScopedDisable portable(cpu::parseFeatureNames("all"));
            sealed = run(true, Layout::Whole, key, iv, aad, plain);
            opened = run(false, Layout::Whole, key, iv, aad, Bytes(sealed.begin(), sealed.end() - 16));
        }
        ASSERT_TRUE(std::equal(plain.begin(), plain.end(), opened.begin())) << "n " << n;
        const Bytes cipher(sealed.begin(), sealed.end() - 16);
        for (const CpuPath& path : paths) {
            cpu::ScopedDisable mask(path.disabled);
            for (Layout layout : {Layout::Whole, Layout::InPlace, Layout::Pieces}) {
                const int l = static_cast<int>(layout);
                ASSERT_EQ(run(true, layout, key, iv, aad, plain), sealed) << path.name << " n " << n << " layout " << l;
                ASSERT_EQ(run(false, layout, key, iv, aad, cipher), opened)
                    << path.name << " n " << n << " layout " << l;
            }
        }
    }
}

// The tests above prove nothing about a loop that never ran: each path must
// run the one it is meant to where the processor has it.
TEST(GcmLengths, EachPathRunsItsLoop)
{
    using namespace cpu;
    const std::uint32_t loopFeatures = AESNI | PCLMUL | SSE41 | SSSE3 | VAES | VPCLMULQDQ;
    // Features masked off from the start (CRYVAULT_CPU_DISABLE) count as absent.
    const std::uint32_t usable = detected() & ~disabled();
    const bool has512 = (usable & (loopFeatures | AVX512F | AVX512BW)) == (loopFeatures | AVX512F | AVX512BW);
    const bool has256 = (usable & (loopFeatures | AVX | AVX2)) == (loopFeatures | AVX | AVX2);
    const Bytes key(16, 1), iv(12, 2);
    const aes::KeySchedule ks(key.data(), key.size());
    for (const CpuPath& path : cpuPaths()) {
        ScopedDisable mask(path.disabled);
        const std::string loop = aes::GcmCore(ks, iv.data(), iv.size(), 0).provider();
        if (path.name == "fastest" && has512) {
            EXPECT_EQ(loop, "vaes-avx512-stitched");
        } else if (path.name == "avx2-vaes" && has256) {
            EXPECT_EQ(loop, "vaes-avx2-stitched");
        } else if (path.name == "no-avx512" || path.name == "portable") {
            EXPECT_EQ(loop.find("stitched"), std::string::npos) << path.name;
        }
    }
}

// The hash key and its powers are made once per key schedule, by whichever
// path runs first; every path must then give the same bytes with them as
// with a schedule of its own, whatever the order the paths come in.
TEST(GcmLengths, AScheduleServesEveryPathAfterAnyOther)
{
    std::mt19937 rng(33);
    const std::vector<CpuPath> paths = cpuPaths();
    for (bool reversed : {false, true}) {
        for (std::size_t keyBytes : {16u, 24u, 32u}) {
            const std::size_t n = 3 * BatchBytes + 21;
            const Bytes key = random(rng, keyBytes), iv = random(rng, 12), longIv = random(rng, 60),
                        aad = random(rng, 19), plain = random(rng, n);
            const aes::KeySchedule shared(key.data(), key.size());
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const CpuPath& path = paths[reversed ? paths.size() - 1 - i : i];
                cpu::ScopedDisable mask(path.disabled);
                for (const Bytes* nonce : {&iv, &longIv}) {
                    const Bytes own = run(true, Layout::Whole, key, *nonce, aad, plain);
                    EXPECT_EQ(run(true, Layout::Whole, shared, *nonce, aad, plain), own)
                        << path.name << " key " << keyBytes << (reversed ? " reversed" : "");
                    const Bytes cipher(own.begin(), own.end() - 16);
                    EXPECT_EQ(run(false, Layout::InPlace, shared, *nonce, aad, cipher),
                              run(false, Layout::InPlace, key, *nonce, aad, cipher))
                        << path.name << " key " << keyBytes << (reversed ? " reversed" : "");
                }
            }
        }
    }
}
