// SPECK throughput through the cipher's mode functions (the engine's stream
// form adds one read and one write per 10000-block chunk).
#include "crypto/speck/SpeckCipher.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Data per call; blocks rounds down, giving 65536 blocks of 16 bytes or 131072 blocks of 8 bytes.
constexpr std::size_t Bytes = 1 << 20;

void speck(benchmark::State& state, int n, int m, int op)
{
    // n * m / 8 key bytes: 64 * 2 / 8 = 16 and 32 * 4 / 8 = 16, so both variants use 16-byte keys.
    const std::vector<std::uint8_t> key(static_cast<std::size_t>(n * m / 8), 0x3C);
    auto cipher = cryvault::SpeckCipher::create(n, m, key);
    const std::size_t bs = cipher->blockBytes();
    const std::size_t blocks = Bytes / bs;
    // chain, one block of ones, is passed as the CBC chaining block on every call.
    std::vector<std::uint8_t> in(blocks * bs, 0x5A), out(in.size()), chain(bs, 1);
    for (auto _ : state) {
        // op selects the operation: 0 ECB encrypt, 1 ECB decrypt, 2 CBC encrypt, 3 CBC decrypt.
        switch (op) {
        case 0: cipher->encryptEcb(in.data(), out.data(), blocks); break;
        case 1: cipher->decryptEcb(in.data(), out.data(), blocks); break;
        case 2: cipher->encryptCbc(in.data(), out.data(), blocks, chain.data()); break;
        case 3: cipher->decryptCbc(in.data(), out.data(), blocks, chain.data()); break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts only whole blocks, which here is the full 1 MiB for both block sizes.
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * blocks * bs));
}

} // namespace

BENCHMARK_CAPTURE(speck, speck128_128_ecb_decrypt, 64, 2, 1);
BENCHMARK_CAPTURE(speck, speck128_128_cbc_decrypt, 64, 2, 3);
BENCHMARK_CAPTURE(speck, speck128_128_ecb_encrypt, 64, 2, 0);
BENCHMARK_CAPTURE(speck, speck128_128_cbc_encrypt, 64, 2, 2);
BENCHMARK_CAPTURE(speck, speck64_128_cbc_encrypt, 32, 4, 2);
BENCHMARK_CAPTURE(speck, speck64_128_cbc_decrypt, 32, 4, 3);

BENCHMARK_MAIN();
