/*
 * Converts RSA key numbers between big-endian byte strings, the engine's hexa text with the least
 * significant byte first, and OpenSSL BIGNUMs, and wraps OpenSSL's EVP interface so tests can
 * check the engine against an independent implementation. KeyNumbers carries the numbers.
 * recoverPrimes fills in p and q from n, e and d, and opensslKey then builds a public key, a
 * private key or a private key with CRT values from them. opensslCrypt and opensslSignature run
 * one encryption, decryption, signature or verification on such a key, and report failure as an
 * empty result. hexOf, bytesOfHex and unitsOf turn bytes into the text forms the engine reads.
 */
#pragma once

// Helpers of the RSA tests: key numbers between the engine form and the
// standard form, and OpenSSL keys as the independent oracle.

#include "crypto/rsa/RSAEncSign.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace rsatest {

using Bytes = std::vector<std::uint8_t>;
using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// Two uppercase digits per byte, high nibble first: {0x3A, 0x05} gives "3A05".
inline std::u16string hexOf(const Bytes& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::u16string out;
    for (std::uint8_t b : bytes) {
        out.push_back(static_cast<char16_t>(digits[b >> 4]));
        out.push_back(static_cast<char16_t>(digits[b & 15]));
    }
    return out;
}

// Reads two characters per byte, so a trailing odd character is skipped; std::stoul throws on a
// pair that is not hex.
inline Bytes bytesOfHex(std::u16string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string{char(hex[i]), char(hex[i + 1])}, nullptr, 16)));
    return out;
}

// A big-endian number (leading zeros allowed) as `length` bytes, big-endian.
inline Bytes fitted(const Bytes& bigEndian, std::size_t length)
{
    // Leading zero bytes are dropped first, so the number, not its encoding, is padded: {00,00,AB}
    // at length 2 gives {00,AB}.
    auto first = std::find_if(bigEndian.begin(), bigEndian.end(), [](std::uint8_t b) { return b != 0; });
    Bytes digits(first, bigEndian.end());
    // When the digits are longer than length, no zeros are added and all digits are kept, so the
    // result is then longer than asked.
    Bytes out(length - std::min(length, digits.size()), 0);
    out.insert(out.end(), digits.begin(), digits.end());
    return out;
}

// The engine form in hexa: `length` bytes, least significant first.
inline std::u16string engineHex(const Bytes& bigEndian, std::size_t length)
{
    // Example: {12,34} at length 3 is fitted to {00,12,34}, reversed to {34,12,00} and written as
    // "341200".
    Bytes bytes = fitted(bigEndian, length);
    std::reverse(bytes.begin(), bytes.end());
    return hexOf(bytes);
}

// The number of an engine-form hexa key, big-endian.
inline Bytes standardBytes(std::u16string_view engineHexText)
{
    // Undoes engineHex's byte order; zero padding at the high end becomes leading zeros, which
    // fitted and BN_bin2bn both accept.
    Bytes bytes = bytesOfHex(engineHexText);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

inline Bn bn(const Bytes& bigEndian)
{
    // BN_bin2bn reads big-endian, so leading zeros do not change the value; the owning pointer
    // frees it with BN_free.
    return Bn(BN_bin2bn(bigEndian.data(), int(bigEndian.size()), nullptr), BN_free);
}

inline Bytes bytesOf(const BIGNUM* x)
{
    // BN_num_bytes gives the minimal length, so the result has no leading zeros and zero becomes
    // an empty vector.
    Bytes out(static_cast<std::size_t>(BN_num_bytes(x)));
    BN_bn2bin(x, out.data());
    return out;
}

// With an empty d, opensslKey builds a public key only; with empty p and q it builds no CRT
// values, and recoverPrimes can fill them.
struct KeyNumbers {
    Bytes n, e, d, p, q; // big-endian; p and q may be empty
};

// An OpenSSL key from the numbers; with p and q the CRT values are added.
inline Pkey opensslKey(const KeyNumbers& key)
{
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    const Bn n = bn(key.n), e = bn(key.e), d = bn(key.d);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e.get());
    Bn p = bn(key.p), q = bn(key.q), dp(BN_new(), BN_free), dq(BN_new(), BN_free), qinv(BN_new(), BN_free);
    if (!key.d.empty())
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_D, d.get());
    if (!key.p.empty()) {
        BN_CTX* ctx = BN_CTX_new();
        Bn p1(BN_dup(p.get()), BN_free), q1(BN_dup(q.get()), BN_free);
        BN_sub_word(p1.get(), 1);
        BN_sub_word(q1.get(), 1);
        // The CRT values are dp = d mod (p-1), dq = d mod (q-1) and qinv = q^-1 mod p, pushed next
        // to the two factors.
        BN_mod(dp.get(), d.get(), p1.get(), ctx);
        BN_mod(dq.get(), d.get(), q1.get(), ctx);
        BN_mod_inverse(qinv.get(), q.get(), p.get(), ctx);
        BN_CTX_free(ctx);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    }
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* pkey = nullptr;
    EVP_PKEY_fromdata_init(ctx.get());
    // Without d only the public half is imported, so such a key can encrypt and verify but not
    // decrypt or sign.
    EVP_PKEY_fromdata(ctx.get(), &pkey, key.d.empty() ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR, params);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return Pkey(pkey, EVP_PKEY_free);
}

// p and q from n, e and d (NIST SP 800-56B, appendix C.2); false when the
// exponents do not belong together.
inline bool recoverPrimes(KeyNumbers& key)
{
    BN_CTX* ctx = BN_CTX_new();
    const Bn n = bn(key.n), e = bn(key.e), d = bn(key.d);
    Bn k(BN_new(), BN_free), t(BN_new(), BN_free), g(BN_new(), BN_free), y(BN_new(), BN_free), x(BN_new(), BN_free);
    Bn nMinus1(BN_dup(n.get()), BN_free), p(BN_new(), BN_free), q(BN_new(), BN_free);
    BN_sub_word(nMinus1.get(), 1);
    // k = de-1, and t below is its odd part; when e and d match, de-1 is a multiple of the group
    // exponent, so g^t squared often enough reaches 1.
    BN_mul(k.get(), d.get(), e.get(), ctx);
    BN_sub_word(k.get(), 1);
    BN_copy(t.get(), k.get());
    while (!BN_is_odd(t.get()))
        BN_rshift1(t.get(), t.get());
    bool found = false;
    // Each attempt draws g below n and squares g^t until it meets 1. The value just before that 1
    // is a square root of 1, and a root other than 1 or n-1 shares exactly one prime with n.
    for (int attempt = 0; attempt < 100 && !found; ++attempt) {
        BN_rand_range(g.get(), n.get());
        BN_mod_exp(y.get(), g.get(), t.get(), n.get(), ctx);
        // Starting at 1 or n-1, or reaching n-1, gives only a trivial root, so the attempt ends
        // and a new g is drawn; the 4096 squarings bound exponents that do not match.
        for (int i = 0; i < 4096 && !BN_is_one(y.get()) && BN_cmp(y.get(), nMinus1.get()) != 0; ++i) {
            BN_mod_sqr(x.get(), y.get(), n.get(), ctx);
            if (BN_is_one(x.get())) {
                // gcd(y-1, n) is then the prime p, and q is n divided by it.
                BN_sub_word(y.get(), 1);
                BN_gcd(p.get(), y.get(), n.get(), ctx);
                BN_div(q.get(), nullptr, n.get(), p.get(), ctx);
                found = true;
                break;
            }
            BN_copy(y.get(), x.get());
        }
    }
    BN_CTX_free(ctx);
    // After 100 failed attempts, key is left unchanged and false is returned.
    if (found) {
        key.p = bytesOf(p.get());
        key.q = bytesOf(q.get());
    }
    return found;
}

// Any value not listed falls through to SHA-256.
inline const EVP_MD* opensslHash(cryvault::TRSAhashfunction h)
{
    switch (h) {
    case cryvault::TRSAhashfunction::sha1: return EVP_sha1();
    case cryvault::TRSAhashfunction::sha384: return EVP_sha384();
    case cryvault::TRSAhashfunction::sha512: return EVP_sha512();
    case cryvault::TRSAhashfunction::sha256: break;
    }
    return EVP_sha256();
}

// OpenSSL's RSA encryption or decryption; padding RSA_PKCS1_OAEP_PADDING
// (with the hash for OAEP and MGF1) or RSA_PKCS1_PADDING. Empty on failure.
inline Bytes opensslCrypt(EVP_PKEY* key, bool encrypt, int padding, const EVP_MD* md, const Bytes& in)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    if ((encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) <= 0)
        return {};
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding);
    // OAEP uses the same hash for its label digest and for MGF1.
    if (padding == RSA_PKCS1_OAEP_PADDING) {
        EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), md);
        EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), md);
    }
    std::size_t length = 0;
    auto run = [&](std::uint8_t* out) {
        return encrypt ? EVP_PKEY_encrypt(ctx.get(), out, &length, in.data(), in.size())
                       : EVP_PKEY_decrypt(ctx.get(), out, &length, in.data(), in.size());
    };
    // The first call, with no output buffer, only sets length to an upper bound. The second writes
    // the output and sets the real length, which can be shorter for decryption, hence the resize.
    if (run(nullptr) <= 0)
        return {};
    Bytes out(length);
    if (run(out.data()) <= 0)
        return {};
    out.resize(length);
    return out;
}

// OpenSSL's signature (sign) or verification result (verify: {1} valid).
inline Bytes opensslSignature(EVP_PKEY* key, bool sign, int padding, int saltLength, const EVP_MD* md,
                              const Bytes& message, const Bytes& signature = {})
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX* pctx = nullptr;
    if ((sign ? EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key)
              : EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key))
        <= 0)
        return {};
    EVP_PKEY_CTX_set_rsa_padding(pctx, padding);
    // PSS takes the caller's salt length and uses MGF1 with the message hash.
    if (padding == RSA_PKCS1_PSS_PADDING) {
        EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, saltLength);
        EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, md);
    }
    // Verification returns one byte: 1 when EVP_DigestVerify returns 1, and 0 for a bad signature
    // or an error.
    if (!sign)
        return {static_cast<std::uint8_t>(
            EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1)};
    std::size_t length = 0;
    // The sizing call with no buffer sets length to the signature's maximum before the real call.
    EVP_DigestSign(ctx.get(), nullptr, &length, message.data(), message.size());
    Bytes out(length);
    if (EVP_DigestSign(ctx.get(), out.data(), &length, message.data(), message.size()) <= 0)
        return {};
    out.resize(length);
    return out;
}

// Text whose noUni bytes are exactly `bytes`.
inline std::u16string unitsOf(const Bytes& bytes)
{
    // Each byte becomes one UTF-16 unit of the same value, so 0xE9 becomes the unit 0x00E9.
    return std::u16string(bytes.begin(), bytes.end());
}

} // namespace rsatest
