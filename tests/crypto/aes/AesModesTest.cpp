// The block modes on every implementation path against OpenSSL's EVP.
#include "CpuPaths.h"

#include "crypto/aes/AesModes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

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

const EVP_CIPHER* openSslCipher(const std::string& mode, std::size_t keyBytes)
{
    const int bits = static_cast<int>(keyBytes * 8);
    if (mode == "ecb")
        return bits == 128 ? EVP_aes_128_ecb() : bits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    if (mode == "cbc")
        return bits == 128 ? EVP_aes_128_cbc() : bits == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    if (mode == "ofb")
        return bits == 128 ? EVP_aes_128_ofb() : bits == 192 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    return bits == 128 ? EVP_aes_128_ctr() : bits == 192 ? EVP_aes_192_ctr() : EVP_aes_256_ctr();
}

Bytes openSsl(const std::string& mode, bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, openSslCipher(mode, key.size()), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

Bytes ours(const std::string& mode, bool encrypt, const Bytes& key, Bytes iv, const Bytes& in, bool inPlace)
{
    const aes::KeySchedule ks(key.data(), key.size());
    Bytes out = in;
    const std::uint8_t* src = inPlace ? out.data() : in.data();
    const std::size_t blocks = in.size() / 16;
    if (mode == "ecb")
        encrypt ? aes::ecbEncrypt(ks, src, out.data(), blocks) : aes::ecbDecrypt(ks, src, out.data(), blocks);
    else if (mode == "cbc")
        encrypt ? aes::cbcEncrypt(ks, iv.data(), src, out.data(), blocks)
                : aes::cbcDecrypt(ks, iv.data(), src, out.data(), blocks);
    else if (mode == "ofb")
        aes::ofb(ks, iv.data(), src, out.data(), in.size());
    else
        aes::ctr(ks, iv.data(), src, out.data(), in.size());
    return out;
}

} // namespace

TEST(AesModes, AgreeWithOpenSslOnEveryPath)
{
    std::mt19937 rng(5);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        if (path.name == "portable") {
            ASSERT_STREQ(aes::provider(), "portable");
        }
        for (const std::string mode : {"ecb", "cbc", "ofb", "ctr"}) {
            for (std::size_t keyBytes : {16u, 24u, 32u}) {
                // Lengths around the batch sizes of the wide paths (8 and 16 blocks).
                for (std::size_t blocks : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 70u}) {
                    const bool streamMode = mode == "ofb" || mode == "ctr";
                    const std::size_t len = blocks * 16 + (streamMode ? blocks % 7 : 0);
                    const Bytes key = random(rng, keyBytes), iv = random(rng, 16), plain = random(rng, len);
                    SCOPED_TRACE(path.name + " " + mode + " key " + std::to_string(keyBytes) + " len "
                                 + std::to_string(len) + " " + aes::provider());
                    const Bytes cipher = openSsl(mode, true, key, iv, plain);
                    ASSERT_EQ(ours(mode, true, key, iv, plain, false), cipher);
                    ASSERT_EQ(ours(mode, true, key, iv, plain, true), cipher);
                    ASSERT_EQ(ours(mode, false, key, iv, cipher, false), plain);
                    ASSERT_EQ(ours(mode, false, key, iv, cipher, true), plain);
                }
            }
        }
    }
}

TEST(AesModes, CounterCarriesAcrossAllSixteenBytes)
{
    std::mt19937 rng(6);
    // Counters whose low 64 bits (and whole 128 bits) wrap within a batch.
    const Bytes nearWrap[] = {
        Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF5},
        Bytes(16, 0xFF),
    };
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (const Bytes& iv : nearWrap) {
            const Bytes key = random(rng, 16), plain = random(rng, 40 * 16 + 3);
            EXPECT_EQ(ours("ctr", true, key, iv, plain, false), openSsl("ctr", true, key, iv, plain)) << path.name;
        }
    }
}

TEST(AesModes, ChainsContinueAcrossCalls)
{
    std::mt19937 rng(8);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        const Bytes key = random(rng, 32), iv = random(rng, 16), plain = random(rng, 64 * 16);
        const aes::KeySchedule ks(key.data(), key.size());
        Bytes chain = iv, out(plain.size());
        aes::cbcEncrypt(ks, chain.data(), plain.data(), out.data(), 17);
        aes::cbcEncrypt(ks, chain.data(), plain.data() + 17 * 16, out.data() + 17 * 16, 47);
        EXPECT_EQ(out, openSsl("cbc", true, key, iv, plain)) << path.name;
        // Decryption in place, split inside a batch: the chain is the last
        // cipher block even where the output overwrote it.
        Bytes back = out;
        chain = iv;
        aes::cbcDecrypt(ks, chain.data(), back.data(), back.data(), 17);
        aes::cbcDecrypt(ks, chain.data(), back.data() + 17 * 16, back.data() + 17 * 16, 47);
        EXPECT_EQ(back, plain) << path.name;
        EXPECT_TRUE(std::equal(chain.begin(), chain.end(), out.end() - 16)) << path.name;
        Bytes counter = iv;
        aes::ctr(ks, counter.data(), plain.data(), out.data(), 19 * 16);
        aes::ctr(ks, counter.data(), plain.data() + 19 * 16, out.data() + 19 * 16, 45 * 16);
        EXPECT_EQ(out, openSsl("ctr", true, key, iv, plain)) << path.name;
    }
}

// The counter's last byte at every value: the batched paths start a batch
// part-way, finish one part-way, and carry out of the last byte (and, for
// the 32-bit counter of GCM, wrap) inside or between batches. A second
// call continues from the counter the first one left.
TEST(AesModes, CountersStartingAtEveryLastByte)
{
    std::mt19937 rng(9);
    const Bytes key = random(rng, 16);
    const aes::KeySchedule ks(key.data(), key.size());
    // 56 blocks and a partial one: several batches of every wide path
    // (8 and 16 blocks) wherever they start.
    const std::size_t length = 16 * 56 + 5;
    const Bytes plain = random(rng, length);
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        for (int last = 0; last < 256; ++last) {
            Bytes iv = random(rng, 16);
            if (last % 2)
                iv[12] = iv[13] = iv[14] = 0xFF; // carries run into byte 11
            iv[15] = static_cast<std::uint8_t>(last);
            SCOPED_TRACE(path.name + " last byte " + std::to_string(last));

            // 128-bit counter, in two calls split inside a batch.
            const std::size_t first = 16 * (static_cast<std::size_t>(last) % 21);
            Bytes counter = iv, out(length);
            aes::ctr(ks, counter.data(), plain.data(), out.data(), first);
            aes::ctr(ks, counter.data(), plain.data() + first, out.data() + first, length - first);
            ASSERT_EQ(out, openSsl("ctr", true, key, iv, plain));
            // Past every block used, the partial one included.
            Bytes after = iv;
            for (unsigned carry = (length + 15) / 16, i = 16; carry && i-- > 0; carry >>= 8) {
                carry += after[i];
                after[i] = static_cast<std::uint8_t>(carry);
            }
            ASSERT_EQ(counter, after);

            // 32-bit counter near its wrap: the keystream is the ECB
            // encryption of the counter blocks written out one by one.
            iv[12] = iv[13] = 0xFF;
            iv[14] = static_cast<std::uint8_t>(0xFE + last % 2);
            const std::uint32_t start =
                std::uint32_t(iv[12]) << 24 | std::uint32_t(iv[13]) << 16 | std::uint32_t(iv[14]) << 8 | iv[15];
            const std::size_t blockCount = (length + 15) / 16;
            Bytes blocks, expected(length), finalCounter = iv;
            for (std::size_t b = 0; b <= blockCount; ++b) {
                const std::uint32_t value = start + static_cast<std::uint32_t>(b); // wraps
                Bytes block(iv.begin(), iv.begin() + 12);
                for (int shift = 24; shift >= 0; shift -= 8)
                    block.push_back(static_cast<std::uint8_t>(value >> shift));
                if (b < blockCount)
                    blocks.insert(blocks.end(), block.begin(), block.end());
                else
                    finalCounter = block;
            }
            const Bytes keystream = openSsl("ecb", true, key, iv, blocks);
            for (std::size_t i = 0; i < length; ++i)
                expected[i] = plain[i] ^ keystream[i];
            counter = iv;
            aes::ctr32(ks, counter.data(), plain.data(), out.data(), first);
            aes::ctr32(ks, counter.data(), plain.data() + first, out.data() + first, length - first);
            ASSERT_EQ(out, expected);
            ASSERT_EQ(counter, finalCounter);
        }
    }
}

namespace {

// The counter block after `blocks` more blocks: a 128-bit big-endian
// number, or (narrow) one whose last four bytes wrap on their own.
Bytes advanced(Bytes counter, std::uint64_t blocks, bool narrow)
{
    const std::size_t first = narrow ? 12 : 0;
    for (std::size_t i = 16; blocks && i-- > first; blocks >>= 8) {
        blocks += counter[i];
        counter[i] = static_cast<std::uint8_t>(blocks);
    }
    return counter;
}

// What the 32-bit counter mode of GCM gives: the text xored with the ECB
// encryption of the counter blocks, written out one by one.
Bytes narrowCounterMode(const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    Bytes blocks;
    for (std::size_t b = 0; b < (plain.size() + 15) / 16; ++b) {
        const Bytes block = advanced(iv, b, true);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    const Bytes keystream = openSsl("ecb", true, key, iv, blocks);
    Bytes out(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        out[i] = plain[i] ^ keystream[i];
    return out;
}

} // namespace

// The wide paths carry the counter in registers from batch to batch within
// a call: a carry out of its low 64 bits, or the wrap of the 32-bit
// counter, several batches into one call, on a batch's edge or inside one,
// and the counter the call leaves.
TEST(AesModes, CounterWrapsSeveralBatchesIntoACall)
{
    std::mt19937 rng(10);
    const Bytes key = random(rng, 32);
    const aes::KeySchedule ks(key.data(), key.size());
    // Eight batches of the widest path (32 blocks), three blocks and a part.
    const Bytes plain = random(rng, (8 * 32 + 3) * 16 + 7);
    const std::uint64_t blocksUsed = (plain.size() + 15) / 16;
    for (const CpuPath& path : cpuPaths()) {
        cpu::ScopedDisable mask(path.disabled);
        // How many blocks before the wrap the call starts.
        for (const std::uint64_t below : {1u, 31u, 32u, 33u, 64u, 95u, 96u, 97u, 128u, 200u, 256u}) {
            SCOPED_TRACE(path.name + ", " + std::to_string(below) + " blocks below the wrap");
            Bytes iv = random(rng, 16);
            const std::uint64_t low = ~std::uint64_t(0) - below + 1;
            for (int i = 0; i < 8; ++i)
                iv[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
            Bytes counter = iv, out(plain.size());
            aes::ctr(ks, counter.data(), plain.data(), out.data(), plain.size());
            EXPECT_EQ(out, openSsl("ctr", true, key, iv, plain));
            EXPECT_EQ(counter, advanced(iv, blocksUsed, false));

            counter = iv;
            aes::ctr32(ks, counter.data(), plain.data(), out.data(), plain.size());
            EXPECT_EQ(out, narrowCounterMode(key, iv, plain));
            EXPECT_EQ(counter, advanced(iv, blocksUsed, true));
        }
    }
}
