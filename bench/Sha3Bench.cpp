// SHA3-256 and SHAKE128 throughput against OpenSSL's EVP in the same run.
#include "crypto/sha3/Sha3Function.h"

#include <benchmark/benchmark.h>
#if CRYVAULT_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

#include <vector>

namespace {

// Output length for SHAKE128, used by our XOF and by DigestFinalXOF alike.
constexpr std::size_t ShakeOutput = 32;

std::vector<std::uint8_t> input(const benchmark::State& state)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0xA3);
}

void cryvaultSha3_256(benchmark::State& state)
{
    const auto data = input(state);
    auto hash = cryvault::Sha3Function::sha3(256);
    std::uint8_t digest[32];
    for (auto _ : state) {
        // One update and one final per iteration on a hash object made once, outside the loop.
        hash->update(data);
        hash->final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void cryvaultShake128(benchmark::State& state)
{
    const auto data = input(state);
    auto hash = cryvault::Sha3Function::shake(128, ShakeOutput);
    std::uint8_t digest[ShakeOutput];
    for (auto _ : state) {
        hash->update(data);
        hash->final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

#if CRYVAULT_BENCH_OPENSSL
// Serves both OpenSSL digests through BENCHMARK_CAPTURE; the XOF flag decides the finish, since
// SHAKE needs an explicit output length and SHA3-256 does not.
void openssl(benchmark::State& state, const EVP_MD* md)
{
    const auto data = input(state);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // 64 bytes holds either output, as both are 32 bytes.
    std::uint8_t digest[64];
    const bool xof = EVP_MD_flags(md) & EVP_MD_FLAG_XOF;
    for (auto _ : state) {
        // Re-initialised every iteration, so each pass hashes the data from a fresh state, like
        // one update and final on our side.
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        if (xof)
            EVP_DigestFinalXOF(ctx, digest, ShakeOutput);
        else
            EVP_DigestFinal_ex(ctx, digest, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
#endif

} // namespace

// The sizes 64 B, 16 KiB and 1 MiB set per-call overhead against bulk throughput.
BENCHMARK(cryvaultSha3_256)->Arg(64)->Arg(16 << 10)->Arg(1 << 20);
#if CRYVAULT_BENCH_OPENSSL
BENCHMARK_CAPTURE(openssl, sha3_256, EVP_sha3_256())->Arg(64)->Arg(16 << 10)->Arg(1 << 20);
#endif
BENCHMARK(cryvaultShake128)->Arg(64)->Arg(16 << 10)->Arg(1 << 20);
#if CRYVAULT_BENCH_OPENSSL
BENCHMARK_CAPTURE(openssl, shake128, EVP_shake128())->Arg(64)->Arg(16 << 10)->Arg(1 << 20);
#endif

BENCHMARK_MAIN();
