// AES modes and GCM: ours against OpenSSL's EVP in the same run, on 16 KiB
// and 16 MiB buffers. Compare the bytes_per_second of each ours/openssl pair.
#include "crypto/CpuFeatures.h"
#include "crypto/aes/AesModes.h"
#include "crypto/aes/GcmCore.h"

#include <benchmark/benchmark.h>
#if CRYVAULT_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

#include <optional>
#include <vector>

namespace {

using namespace cryvault;

enum class Op { CtrEnc, EcbEnc, CbcDec, CbcEnc, OfbEnc, GcmEnc, GcmDec };

const std::vector<std::uint8_t> Key(16, 0x42);
const std::vector<std::uint8_t> Key256(32, 0x42);
const std::vector<std::uint8_t> Iv(16, 0x24);

// Whether each call sets the key up anew (as the engines do) or many
// messages go under one key, set up once.
enum class Keying { PerCall, Once };

void ours(benchmark::State& state, Op op, const std::vector<std::uint8_t>& key = Key, Keying keying = Keying::PerCall)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> buffer(size, 0x5A);
    std::uint8_t chain[16];
    std::copy(Iv.begin(), Iv.end(), chain);
    std::optional<aes::KeySchedule> kept;
    if (keying == Keying::Once)
        kept.emplace(key.data(), key.size());
    for (auto _ : state) {
        // A key schedule per call, as the engines and OpenSSL's init below do.
        std::optional<aes::KeySchedule> fresh;
        if (keying == Keying::PerCall)
            fresh.emplace(key.data(), key.size());
        const aes::KeySchedule& ks = keying == Keying::PerCall ? *fresh : *kept;
        switch (op) {
        case Op::CtrEnc: aes::ctr(ks, chain, buffer.data(), buffer.data(), size); break;
        case Op::EcbEnc: aes::ecbEncrypt(ks, buffer.data(), buffer.data(), size / 16); break;
        case Op::CbcDec: aes::cbcDecrypt(ks, chain, buffer.data(), buffer.data(), size / 16); break;
        case Op::CbcEnc: aes::cbcEncrypt(ks, chain, buffer.data(), buffer.data(), size / 16); break;
        case Op::OfbEnc: aes::ofb(ks, chain, buffer.data(), buffer.data(), size); break;
        case Op::GcmEnc:
        case Op::GcmDec: {
            aes::GcmCore gcm(ks, Iv.data(), 12, size);
            op == Op::GcmEnc ? gcm.encrypt(buffer.data(), buffer.data(), size)
                             : gcm.decrypt(buffer.data(), buffer.data(), size);
            std::uint8_t tag[16];
            gcm.tag(tag);
            benchmark::DoNotOptimize(tag);
            break;
        }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetLabel(aes::provider());
}

#if CRYVAULT_BENCH_OPENSSL
void openssl(benchmark::State& state, Op op, const std::vector<std::uint8_t>& key = Key,
             Keying keying = Keying::PerCall)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> buffer(size, 0x5A), out(size + 32);
    const bool wide = key.size() == 32;
    const EVP_CIPHER* cipher = op == Op::CtrEnc ? (wide ? EVP_aes_256_ctr() : EVP_aes_128_ctr())
        : op == Op::EcbEnc                      ? (wide ? EVP_aes_256_ecb() : EVP_aes_128_ecb())
        : op == Op::CbcDec || op == Op::CbcEnc  ? (wide ? EVP_aes_256_cbc() : EVP_aes_128_cbc())
        : op == Op::OfbEnc                      ? (wide ? EVP_aes_256_ofb() : EVP_aes_128_ofb())
                                                : (wide ? EVP_aes_256_gcm() : EVP_aes_128_gcm());
    const bool encrypt = op != Op::CbcDec && op != Op::GcmDec;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (keying == Keying::Once)
        EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0);
    for (auto _ : state) {
        if (keying == Keying::Once)
            EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, Iv.data(), encrypt ? 1 : 0);
        else
            EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), Iv.data(), encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int n = 0;
        EVP_CipherUpdate(ctx, out.data(), &n, buffer.data(), static_cast<int>(size));
        if (op == Op::GcmEnc || op == Op::GcmDec) {
            std::uint8_t tag[16] = {};
            if (!encrypt)
                EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
            EVP_CipherFinal_ex(ctx, out.data() + n, &n);
            if (encrypt)
                EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
            benchmark::DoNotOptimize(tag);
        }
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
#endif

// The portable (bitsliced, constant-time) code on this machine. For a
// portable reference in the same run, start the program with
// OPENSSL_ia32cap=~0x200000200000000, which keeps OpenSSL off AES-NI and
// PCLMULQDQ (its table code, which is not constant-time).
void portableCbcEncrypt(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::CbcEnc);
}

void portableCtr(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::CtrEnc);
}

void portableGcmEncrypt(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::GcmEnc);
}

// The same with 256-bit keys: fourteen rounds instead of ten.
void portableCtr256(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::CtrEnc, Key256);
}

void portableCbcEncrypt256(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::CbcEnc, Key256);
}

// ECB encryption (the batches of CTR, loaded from memory) and CBC decryption
// (the same batches through the inverse rounds) of the portable code.
void portableEcbEncrypt(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::EcbEnc);
}

void portableCbcDecrypt(benchmark::State& state)
{
    cpu::ScopedDisable mask(cpu::parseFeatureNames("all"));
    ours(state, Op::CbcDec);
}

constexpr std::int64_t Small = 16 << 10;
constexpr std::int64_t Large = 16 << 20;

} // namespace

#if CRYVAULT_BENCH_OPENSSL
#define CRYVAULT_PAIR(name, op)                                              \
    BENCHMARK_CAPTURE(ours, name, op)->Arg(Small)->Arg(Large)->MinTime(0.3); \
    BENCHMARK_CAPTURE(openssl, name, op)->Arg(Small)->Arg(Large)->MinTime(0.3)
#else
#define CRYVAULT_PAIR(name, op) BENCHMARK_CAPTURE(ours, name, op)->Arg(Small)->Arg(Large)->MinTime(0.3)
#endif

CRYVAULT_PAIR(ctr_encrypt, Op::CtrEnc);
CRYVAULT_PAIR(ecb_encrypt, Op::EcbEnc);
CRYVAULT_PAIR(cbc_decrypt, Op::CbcDec);
CRYVAULT_PAIR(gcm_encrypt, Op::GcmEnc);
CRYVAULT_PAIR(gcm_decrypt, Op::GcmDec);
CRYVAULT_PAIR(cbc_encrypt, Op::CbcEnc);
// Many messages under one key: the key's setup (for GCM also the powers of
// its hash key) is paid once, on both sides.
#if CRYVAULT_BENCH_OPENSSL
BENCHMARK_CAPTURE(ours, gcm_encrypt_one_key, Op::GcmEnc, Key, Keying::Once)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK_CAPTURE(openssl, gcm_encrypt_one_key, Op::GcmEnc, Key, Keying::Once)->Arg(Small)->Arg(Large)->MinTime(0.3);
#else
BENCHMARK_CAPTURE(ours, gcm_encrypt_one_key, Op::GcmEnc, Key, Keying::Once)->Arg(Small)->Arg(Large)->MinTime(0.3);
#endif
CRYVAULT_PAIR(ofb_encrypt, Op::OfbEnc);
BENCHMARK(portableCbcEncrypt)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK(portableCtr)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK(portableGcmEncrypt)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK(portableEcbEncrypt)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK(portableCbcDecrypt)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK(portableCtr256)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK(portableCbcEncrypt256)->Arg(Small)->Arg(Large)->MinTime(0.3);
#if CRYVAULT_BENCH_OPENSSL
// OpenSSL with 256-bit keys, the reference for the two above.
BENCHMARK_CAPTURE(openssl, ctr256_encrypt, Op::CtrEnc, Key256)->Arg(Small)->Arg(Large)->MinTime(0.3);
BENCHMARK_CAPTURE(openssl, cbc256_encrypt, Op::CbcEnc, Key256)->Arg(Small)->Arg(Large)->MinTime(0.3);
#endif

BENCHMARK_MAIN();
