// RSA against OpenSSL in the same run: the private-key exponentiation m^d mod n
// (constant time, no CRT), the public-key operation with the same e, and key
// generation (median and tail over 20 repetitions).
#include "crypto/bignum/Montgomery.h"
#include "crypto/Convert.h"
#include "crypto/rsa/RSAEncSign.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <random>

using cryvault::bignum::BigNum;
using cryvault::bignum::Montgomery;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is the low byte of one draw, so a given seed always yields the same bytes.
Bytes randomBytes(std::size_t n, std::mt19937_64& random)
{
    Bytes bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Operands of one size: an odd modulus with its top bit set, a base below
// it, a full-length exponent and a 256-bit odd public exponent like ours.
struct Operands {
    Bytes n, base, exponent, e;
    // Seeding with the bit size gives each size the same operands on every run, and our code and
    // OpenSSL get identical numbers.
    explicit Operands(std::size_t bits)
    {
        std::mt19937_64 random(bits);
        n = randomBytes(bits / 8, random);
        // Setting the top two bits makes n exactly bits long, and the odd low bit below is what
        // Montgomery reduction needs.
        n[0] |= 0xC0;
        n.back() |= 1;
        base = randomBytes(bits / 8, random);
        // Clearing the top bit keeps base below n, whose top bit is set.
        base[0] &= 0x7F;
        exponent = randomBytes(bits / 8, random);
        e = randomBytes(32, random);
        // The top bit and the low bit make e exactly 256 bits long and odd.
        e[0] |= 0x80;
        e.back() |= 1;
    }
};

// OpenSSL's form of the same operands, freed in the destructor; the Montgomery context is built
// once in the constructor, so the timed loops measure exponentiation only, as on our side.
struct OpenSSLNumbers {
    BIGNUM *n, *base, *exponent, *e, *result;
    BN_CTX* ctx;
    BN_MONT_CTX* mont;
    explicit OpenSSLNumbers(const Operands& o)
        : n(BN_bin2bn(o.n.data(), int(o.n.size()), nullptr)),
          base(BN_bin2bn(o.base.data(), int(o.base.size()), nullptr)),
          exponent(BN_bin2bn(o.exponent.data(), int(o.exponent.size()), nullptr)),
          e(BN_bin2bn(o.e.data(), int(o.e.size()), nullptr)),
          result(BN_new()),
          ctx(BN_CTX_new()),
          mont(BN_MONT_CTX_new())
    {
        BN_MONT_CTX_set(mont, n, ctx);
    }
    ~OpenSSLNumbers()
    {
        for (BIGNUM* b : {n, base, exponent, e, result})
            BN_free(b);
        BN_CTX_free(ctx);
        BN_MONT_CTX_free(mont);
    }
};

void PrivateExp_Ours(benchmark::State& state)
{
    // bits is passed along with d, so both sides work on exponents of the full modulus length.
    const std::size_t bits = static_cast<std::size_t>(state.range(0));
    const Operands o(bits);
    const Montgomery mont(BigNum::fromBytesBigEndian(o.n));
    const BigNum base = BigNum::fromBytesBigEndian(o.base), d = BigNum::fromBytesBigEndian(o.exponent);
    for (auto _ : state)
        benchmark::DoNotOptimize(mont.powerModConstantTime(base, d, bits));
    // The label names the Montgomery provider, so the report shows which backend gave our figures.
    state.SetLabel(Montgomery::provider());
}

void PrivateExp_OpenSSL(benchmark::State& state)
{
    const Operands o(static_cast<std::size_t>(state.range(0)));
    OpenSSLNumbers x(o);
    for (auto _ : state)
        benchmark::DoNotOptimize(BN_mod_exp_mont_consttime(x.result, x.base, x.exponent, x.n, x.ctx, x.mont));
}

void PublicExp_Ours(benchmark::State& state)
{
    const Operands o(static_cast<std::size_t>(state.range(0)));
    const Montgomery mont(BigNum::fromBytesBigEndian(o.n));
    const BigNum base = BigNum::fromBytesBigEndian(o.base);
    // range(1) picks the exponent: 1 takes the 256-bit e from Operands, 0 takes 65537, so each
    // side runs four cases.
    const BigNum e = state.range(1) ? BigNum::fromBytesBigEndian(o.e) : BigNum(65537);
    for (auto _ : state)
        benchmark::DoNotOptimize(mont.powerModPublic(base, e));
    state.SetLabel(Montgomery::provider());
}

void PublicExp_OpenSSL(benchmark::State& state)
{
    const Operands o(static_cast<std::size_t>(state.range(0)));
    OpenSSLNumbers x(o);
    // Mirrors our switch by overwriting the converted e with 65537 when range(1) is 0.
    if (!state.range(1))
        BN_set_word(x.e, 65537);
    for (auto _ : state)
        benchmark::DoNotOptimize(BN_mod_exp_mont(x.result, x.base, x.e, x.n, x.ctx, x.mont));
}

// The whole public operation of the engine (Verify: decode, exponentiate,
// check) against OpenSSL's EVP verification, for a key with a 256-bit e.
struct SignedMessage {
    cryvault::TRSAEncSign engine;
    std::u16string signature;
    EVP_PKEY* key = nullptr;
    Bytes signatureBytes;
    // Builds one key pair and one signature, then hex-decodes the engine's modulus and public
    // exponent, reads them as little-endian bytes into BIGNUMs and imports them into OpenSSL as a
    // public key; the signature is decoded to raw bytes for EVP.
    SignedMessage()
    {
        engine.setSignType(cryvault::TRSASignType::spkcs1_5);
        engine.setUnicode(cryvault::TUnicode::noUni);
        engine.GenerateKeys();
        signature = engine.Sign(u"message");
        cryvault::TConvert convert;
        auto number = [&](const std::u16string& engineForm) {
            const Bytes le = cryvault::textform::decode(cryvault::TConvertType::hexa, engineForm).toVector();
            return BN_lebin2bn(le.data(), int(le.size()), nullptr);
        };
        OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
        BIGNUM *n = number(engine.modulus()), *e = number(engine.PublicExponent());
        OSSL_PARAM_BLD_push_BN(build, "n", n);
        OSSL_PARAM_BLD_push_BN(build, "e", e);
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY_fromdata_init(ctx);
        EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(ctx);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(build);
        BN_free(n);
        BN_free(e);
        signatureBytes = cryvault::textform::decode(cryvault::TConvertType::hexa, signature).toVector();
    }
    ~SignedMessage() { EVP_PKEY_free(key); }
};

void Verify_Ours(benchmark::State& state)
{
    // Static, so keys are generated once, outside the timed loop; Verify_OpenSSL has its own
    // static, so the two benchmarks check different keys.
    static SignedMessage signedMessage;
    for (auto _ : state)
        benchmark::DoNotOptimize(signedMessage.engine.Verify(u"message", signedMessage.signature));
}

void Verify_OpenSSL(benchmark::State& state)
{
    static SignedMessage signedMessage;
    const Bytes message = {'m', 'e', 's', 's', 'a', 'g', 'e'};
    for (auto _ : state) {
        // A new digest context is made and freed in every iteration, so OpenSSL's set-up is part
        // of each timed verification.
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, signedMessage.key);
        benchmark::DoNotOptimize(EVP_DigestVerify(ctx, signedMessage.signatureBytes.data(),
                                                  signedMessage.signatureBytes.size(), message.data(), message.size()));
        EVP_MD_CTX_free(ctx);
    }
}

// Only key generation is timed; any range other than 4096 selects 2048 bits.
void KeyGen_Ours(benchmark::State& state)
{
    cryvault::TRSAEncSign rsa;
    rsa.setKeyLength(state.range(0) == 4096 ? cryvault::TRSAKeyLength::kl4096 : cryvault::TRSAKeyLength::kl2048);
    for (auto _ : state)
        rsa.GenerateKeys();
}

void KeyGen_OpenSSL(benchmark::State& state)
{
    // EVP_RSA_gen uses the common exponent 65537 and frees each key right after it is made.
    for (auto _ : state)
        EVP_PKEY_free(EVP_RSA_gen(static_cast<unsigned>(state.range(0))));
}

// The `openssl genrsa` command, process start included.
void KeyGen_OpensslCommand(benchmark::State& state)
{
    // The key is written to /dev/null and stderr is silenced; a non-zero exit status marks the run
    // as failed.
    const std::string command = "openssl genrsa -out /dev/null " + std::to_string(state.range(0)) + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("openssl genrsa failed");
}

double maximum(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}
double percentile90(const std::vector<double>& v)
{
    std::vector<double> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    // Sorted index for 20 repetitions: 20 * 9 / 10 = 18, minus 1 because 20 is a multiple of 10,
    // giving index 17, the 18th of 20; for 15 it is 13.
    return sorted[(sorted.size() * 9) / 10 - (sorted.size() % 10 == 0 ? 1 : 0)];
}

} // namespace

BENCHMARK(PrivateExp_Ours)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrivateExp_OpenSSL)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(PublicExp_Ours)
    ->Args({2048, 1})
    ->Args({4096, 1})
    ->Args({2048, 0})
    ->Args({4096, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PublicExp_OpenSSL)
    ->Args({2048, 1})
    ->Args({4096, 1})
    ->Args({2048, 0})
    ->Args({4096, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Verify_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Verify_OpenSSL)->Unit(benchmark::kMicrosecond);

// One iteration per repetition and 20 repetitions make each sample one key generation; only the
// aggregates are reported, with p90 and max added to the default mean, median and deviation.
#define KEYGEN(fn)                               \
    BENCHMARK(fn)                                \
        ->Arg(2048)                              \
        ->Arg(4096)                              \
        ->Iterations(1)                          \
        ->Repetitions(20)                        \
        ->ReportAggregatesOnly(true)             \
        ->ComputeStatistics("p90", percentile90) \
        ->ComputeStatistics("max", maximum)      \
        ->Unit(benchmark::kMillisecond)
KEYGEN(KeyGen_Ours);
KEYGEN(KeyGen_OpenSSL);
KEYGEN(KeyGen_OpensslCommand);

BENCHMARK_MAIN();
