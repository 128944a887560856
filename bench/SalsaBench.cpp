// Salsa20 throughput against libsodium's crypto_stream_salsa20_xor in the
// same run: the keystream XOR itself, and the engine's stream form over
// memory streams (which adds counter set-up and the copies of the streams).
#include "crypto/ByteStream.h"
#include "crypto/salsa/SalsaCore.h"
#include "crypto/salsa/SalsaEncryption.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <vector>

namespace {

std::vector<std::uint8_t> input(const benchmark::State& state)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x5A);
}

void cryvaultXor(benchmark::State& state)
{
    const auto in = input(state);
    std::vector<std::uint8_t> out(in.size());
    // Bytes beyond the listed ones are zero by aggregate initialization, on both sides.
    const std::uint8_t key[32] = {1, 2, 3}, nonce[8] = {4, 5, 6};
    cryvault::salsa::InputBlock block{};
    cryvault::salsa::setTauConstants(block);
    cryvault::salsa::setKey(block, key);
    cryvault::salsa::setNonce(block, std::span<const std::uint8_t, 8>(nonce, 8));
    // One counter per 64-byte block, rounded up: 16 KiB needs 256 and 1 MiB needs 16384.
    std::vector<std::uint64_t> counters((in.size() + 63) / 64);
    for (auto _ : state) {
        // Counters are refilled with 0, 1, 2 and so on in every iteration, so each pass gets the
        // same block indices and their set-up counts in the timing.
        for (std::size_t j = 0; j < counters.size(); ++j)
            counters[j] = j;
        cryvault::salsa::crypt(block, counters.data(), in.data(), out.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void cryvaultEngineStream(benchmark::State& state)
{
    // The key text and flags are passed as they stand; the engine is built once, outside the timed
    // loop.
    cryvault::TSalsaEncryption engine(cryvault::TSalsaKeyLength::skl256, std::u16string(32, u'k'),
                                      cryvault::TConvertType::hexa, cryvault::TUnicode::yesUni);
    cryvault::MemoryStream in(input(state));
    for (auto _ : state) {
        // A new output stream per iteration, so its allocation and growth count, as in the
        // engine's stream form.
        cryvault::MemoryStream out;
        engine.EncryptStream(in, out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void libsodiumXor(benchmark::State& state)
{
    // If set-up fails, SkipWithError before the loop means the timed loop does not run.
    if (sodium_init() < 0)
        state.SkipWithError("libsodium failed to start");
    const auto in = input(state);
    std::vector<std::uint8_t> out(in.size());
    const unsigned char key[32] = {1, 2, 3}, nonce[8] = {4, 5, 6};
    for (auto _ : state) {
        crypto_stream_salsa20_xor(out.data(), in.data(), in.size(), nonce, key);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(cryvaultXor)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(libsodiumXor)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(cryvaultEngineStream)->Arg(1 << 20);

BENCHMARK_MAIN();
