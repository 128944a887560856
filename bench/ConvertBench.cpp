// Throughput of the text forms on buffers of typical and large size.
#include "crypto/Convert.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using cryvault::TConvert;
using cryvault::TConvertType;

// The input of range(0) bytes is built once, outside the loop, so only CharToFormat is timed;
// throughput is counted in input bytes.
void encode(benchmark::State& state, TConvertType form)
{
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    const TConvert convert(form);
    for (auto _ : state)
        benchmark::DoNotOptimize(convert.CharToFormat(bytes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The text is made once from the same bytes, and throughput is counted in decoded bytes, not text
// characters: an argument of 16384 counts 16384 bytes per iteration in every form.
void decode(benchmark::State& state, TConvertType form)
{
    const TConvert convert(form);
    const std::u16string text =
        convert.CharToFormat(std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x5A));
    for (auto _ : state)
        benchmark::DoNotOptimize(convert.FormatToChar(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// 16 << 10 is 16384 bytes and 1 << 20 is 1048576.
BENCHMARK_CAPTURE(encode, hexa, TConvertType::hexa)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(encode, base64, TConvertType::base64)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(encode, base32, TConvertType::base32)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(decode, hexa, TConvertType::hexa)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(decode, base64, TConvertType::base64)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(decode, base32, TConvertType::base32)->Arg(16 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
