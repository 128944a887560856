// Runs every engine's operations with the key, the text and the private
// exponent marked as undefined for valgrind's memcheck: any branch or memory
// address that depends on them is then reported, and valgrind's error exit
// code fails the test. Without valgrind the marks do nothing and the program
// merely runs. The CPU path comes from CRYVAULT_CPU_DISABLE, set by the
// test's script for each path in turn.
#include "crypto/ConstantTime.h"
#include "crypto/CpuFeatures.h"
#include "crypto/TextForm.h"
#include "crypto/aes/AesModes.h"
#include "crypto/aes/GcmCore.h"
#include "crypto/bignum/BigNum.h"
#include "crypto/bignum/Montgomery.h"
#include "crypto/hash/Hmac.h"
#include "crypto/hash/Sha256.h"
#include "crypto/pake/CPace.h"
#include "crypto/rsa/RsaPadding.h"
#include "crypto/rsa/RsaPrivate.h"
#include "crypto/salsa/SalsaCore.h"
#include "crypto/sha3/Sha3Function.h"
#include "crypto/speck/SpeckCipher.h"
#include "crypto/x25519/Elligator2.h"
#include "crypto/x25519/X25519.h"

#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

void secret(void* data, std::size_t n)
{
    VALGRIND_MAKE_MEM_UNDEFINED(data, n);
}
void secret(Bytes& b)
{
    secret(b.data(), b.size());
}
void reveal(const void* data, std::size_t n)
{
    VALGRIND_MAKE_MEM_DEFINED(data, n);
}

Bytes pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + 131 * i + (i >> 3));
    return b;
}

// The checker sees only that outputs are computed; making them defined
// afterwards lets the program go on (and print) without reports about them.
void done(Bytes& out)
{
    reveal(out.data(), out.size());
}

void checkAes()
{
    for (std::size_t keyBytes : {16u, 24u, 32u}) {
        const char* gcmProvider = "";
        Bytes key = pattern(keyBytes, 1);
        secret(key);
        const aes::KeySchedule ks(key.data(), key.size());
        // Nine blocks and a tail: a full batch of the bitsliced code, a
        // partial one, and a partial block of the stream modes. Two batches
        // of GCM's one-loop path and one block and a tail after them.
        for (std::size_t bytes : {16u, 9u * 16u + 5u, 2u * 512u + 16u + 5u}) {
            Bytes text = pattern(bytes, 2), out(bytes), back(bytes);
            secret(text);
            const std::size_t blocks = bytes / 16;
            aes::ecbEncrypt(ks, text.data(), out.data(), blocks);
            aes::ecbDecrypt(ks, out.data(), back.data(), blocks);
            // Each mode starts from a public IV: after OFB, say, the chain
            // holds keystream, which is secret.
            std::uint8_t chain[16] = {3};
            aes::cbcEncrypt(ks, chain, text.data(), out.data(), blocks);
            std::memset(chain, 3, 1);
            aes::cbcDecrypt(ks, chain, out.data(), back.data(), blocks);
            std::memset(chain, 3, sizeof chain);
            aes::ofb(ks, chain, text.data(), out.data(), bytes);
            std::memset(chain, 3, sizeof chain);
            aes::ctr(ks, chain, text.data(), out.data(), bytes);
            std::memset(chain, 0xFF, sizeof chain);
            aes::ctr32(ks, chain, text.data(), out.data(), bytes);

            const std::uint8_t iv[12] = {9};
            std::uint8_t tag[16], check[16];
            {
                aes::GcmCore gcm(ks, iv, sizeof iv, bytes);
                gcm.aad(text.data(), 7);
                gcm.encrypt(text.data(), out.data(), bytes);
                gcm.tag(tag);
                gcmProvider = gcm.provider();
            }
            {
                aes::GcmCore gcm(ks, iv, sizeof iv, bytes);
                gcm.aad(text.data(), 7);
                gcm.decrypt(out.data(), back.data(), bytes);
                gcm.tag(check);
            }
            // The verdict is the one thing that may steer the program.
            if (!constantTimeEqual(tag, check, sizeof tag))
                std::printf("gcm tag mismatch\n");
            done(out);
            done(back);
        }
        // Which GCM loop ran shows whether this run covered it (valgrind runs
        // no AVX-512, so never the one-loop path).
        std::printf("aes-%zu %s, gcm %s\n", keyBytes * 8, aes::provider(), gcmProvider);
    }
}

void checkSpeck()
{
    const int pairs[][2] = {{16, 4}, {24, 3}, {32, 4}, {48, 3}, {64, 2}, {64, 4}};
    for (const auto& pair : pairs) {
        const std::size_t wordBytes = static_cast<std::size_t>(pair[0] / 8);
        Bytes key = pattern(wordBytes * static_cast<std::size_t>(pair[1]), 4);
        secret(key);
        const auto cipher = SpeckCipher::create(pair[0], pair[1], key);
        const std::size_t block = cipher->blockBytes(), blocks = 40;
        Bytes text = pattern(block * blocks, 5), out(text.size()), back(text.size()), chain(block, 6);
        secret(text);
        cipher->encryptEcb(text.data(), out.data(), blocks);
        cipher->decryptEcb(out.data(), back.data(), blocks);
        cipher->encryptCbc(text.data(), out.data(), blocks, chain.data());
        cipher->decryptCbc(out.data(), back.data(), blocks, chain.data());
        cipher->ofb(text.data(), out.data(), blocks, chain.data());
        done(out);
        done(back);
    }
    std::printf("speck\n");
}

void checkSalsa()
{
    for (std::size_t keyBytes : {16u, 32u}) {
        Bytes key = pattern(keyBytes, 7), nonce = pattern(8, 8);
        secret(key);
        salsa::InputBlock input;
        if (keyBytes == 16)
            salsa::setTauConstants(input);
        salsa::setKey(input, key);
        salsa::setNonce(input, std::span<const std::uint8_t, 8>(nonce.data(), 8));
        // 17 blocks: past the 16 of the widest path.
        const std::size_t bytes = 17 * 64 + 3;
        std::vector<std::uint64_t> counters(18);
        for (std::size_t i = 0; i < counters.size(); ++i)
            counters[i] = i;
        Bytes text = pattern(bytes, 9), out(bytes);
        secret(text);
        salsa::crypt(input, counters.data(), text.data(), out.data(), bytes);
        done(out);
    }
    std::printf("salsa20\n");
}

void checkKeccak()
{
    Bytes text = pattern(300, 10), key = pattern(40, 11);
    secret(text);
    secret(key);
    for (int bits : {224, 256, 384, 512}) {
        auto sha3 = Sha3Function::sha3(bits);
        sha3->update(text);
        Bytes digest = sha3->final();
        done(digest);
        Hmac mac(*sha3, key);
        mac.update(text);
        Bytes tag = mac.final();
        done(tag);
    }
    for (int security : {128, 256}) {
        auto shake = Sha3Function::shake(security, 200);
        shake->update(text);
        Bytes out = shake->final();
        done(out);
    }
    std::printf("sha3\n");
}

// Keys arrive as text: the decoders may see which characters are digits,
// padding or spaces (the text's layout), never the digits' values.
void checkKeyText()
{
    const Bytes key = pattern(32, 13);
    for (TConvertType type :
         {TConvertType::hexa, TConvertType::base64, TConvertType::base64url, TConvertType::base32}) {
        std::u16string text = textform::encode(type, key);
        // A line break inside, as pasted keys have (the radix forms skip it).
        if (type != TConvertType::hexa)
            text.insert(text.size() / 2, u" \n");
        secret(text.data(), text.size() * sizeof(char16_t));
        ByteBuffer decoded = textform::decode(type, text);
        reveal(decoded.data(), decoded.size());
        if (!std::equal(key.begin(), key.end(), decoded.data()) || decoded.size() != key.size())
            std::printf("key text did not decode back (form %d, %zu bytes)\n", static_cast<int>(type), decoded.size());
    }
    std::printf("key text\n");
}

bignum::BigNum fromHex(const char* hex)
{
    std::string digits(hex);
    if (digits.size() % 2)
        digits.insert(digits.begin(), '0');
    Bytes bytes(digits.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
    return bignum::BigNum::fromBytesBigEndian(bytes);
}

// Fixed test keys (e = 65537), so that no key generation runs under the checker.
const char* const Modulus1024 = "b8623715d65272f64afc88defd9f12ec6b0b90536d00d890c5a30346dae4a855"
                                "80bfab66c92e70dffc3255c0f8dcedc1fa7889d7d11fa57cd75dddc96383a48f"
                                "1756660a8b6d1fd1ecc2a85cddd75a439253ec77b33fe123d78c65f5394763a3"
                                "dc7370fecc616e683967aecd0fd3f17b05fed82a184a3022f7854cafcb72f297";
const char* const Private1024 = "9df72f005b6ca9a74e590a9e18a5371e2b1b6e1bbb305559baa8ccfee03bb3e8"
                                "04f4b0d0cf9d2501105cc3511f248fe17747dbb875266aae09091721194bc827"
                                "86e5c2cf0f5474e99f79173fe3a166a5de8ecaff15d184df2f03a35f61e0ae9d"
                                "0720adf4128d44808eaec6ca2591362410ed38808f3d173f80ff83f249ff7691";
const char* const Modulus2048 = "b03a5c96560aa1a048cd768ef12d04f2043acaa042dbf4194f742a46815faf80"
                                "f8a2f8676ae95a6f73a88a11af52b9e1d7444c146e47e2236679f12007ea1e30"
                                "7f5bdf6a0aa5530781834571e0eab87486b226a759f4eed067d9466b5c1479ee"
                                "04c65ff71a97894f4c748cf0a097a4ab6ae33d57c580b843f4da8fb29b8b6897"
                                "9f4b3c9233be1eb97bb767bd9a06c86d61c9faef1985b0b7958bad61615f6df4"
                                "9e723e9c367c06523ea77491f4c5be322b966abd87699033ddb13cf97e2bc2f0"
                                "6476405153cdf5acbe01bcf3ef0a66432cbb72eca48f6bf7715d50e00fab2ced"
                                "3489c33ea6377cc56751dc5b158e797bcd304ca246e86824d1173c03180511e7";
const char* const Private2048 = "3d4fc0c0a924bfc0b5338ea902ada807cf82e8d6430ca56b5ce24c870521d63c"
                                "a7c48369ef9f4a50764bcfe5813ae5e2f5f3140913a93cbb163f1cae0932e1d7"
                                "fba76a1e499fe5383a4e028e313358836a0d7737482bd81e77d2f716090e32b1"
                                "a5c5a2c3a4e3cde8e1efb6cd4d02154f723ba72eef4eee4cee56502252cd78d0"
                                "9bb99335f3f69992b83aee55f92f70490c7a5d859edfe088ab1a3d6f7d2c0692"
                                "a066a0e0aef524eca674c6ea6bc26374bddd516e070e4757a305a29ea1f625f7"
                                "894e3a63ebab7a54f125ef08ba627f693149f76491f4be40b7122650cfe101d8"
                                "e69e2e0becef1c96d0d5c6da4cd85cc1084e5222ac207cf43e4fbb5a1f261419";

void checkRsa(const char* modulusHex, const char* privateHex, std::size_t k)
{
    const bignum::BigNum n = fromHex(modulusHex), e(65537);
    bignum::BigNum d = fromHex(privateHex);
    Sha256 sha256;
    const Bytes message = pattern(32, 12);

    // The cipher texts are public: made before anything is marked.
    const bignum::Montgomery mont(n);
    const Bytes oaep = rsa::encodeOaep(sha256, message, {}, k);
    const Bytes v15 = rsa::encodePkcs1Encryption(message, k);
    const bignum::BigNum cOaep = mont.powerModPublic(bignum::BigNum::fromBytesBigEndian(oaep), e);
    const bignum::BigNum cV15 = mont.powerModPublic(bignum::BigNum::fromBytesBigEndian(v15), e);
    // Neither padding: the decoders must fail the same way, unseen.
    const bignum::BigNum cBad = mont.powerModPublic(bignum::BigNum(0x0102030405ULL), e);

    // The private exponent's words are the secret.
    const bignum::WordVector& words = d.words();
    secret(const_cast<bignum::Word*>(words.data()), words.size() * sizeof(bignum::Word));

    int failures = 0;
    for (const bignum::BigNum* c : {&cOaep, &cV15, &cBad}) {
        Bytes encoded = rsa::privateOperation(n, e, d, *c, k);
        ByteBuffer plain;
        if (!rsa::decodeOaep(sha256, encoded, {}, plain))
            ++failures;
        if (!rsa::decodePkcs1Encryption(encoded, plain))
            ++failures;
    }
    // Unblinded too, as for a key without its public exponent.
    Bytes unblinded = rsa::privateOperation(n, bignum::BigNum(), d, cOaep, k);
    done(unblinded);

    const Bytes pss = rsa::encodePss(sha256, message, 32, n.bitLength() - 1);
    Bytes signature = rsa::privateOperation(n, e, d, bignum::BigNum::fromBytesBigEndian(pss), k);
    done(signature);
    std::printf("rsa-%zu %s, %d padding failures (4 expected)\n", 8 * k, bignum::Montgomery::provider(), failures);
}

// The ladder with a secret scalar on a public point, the Elligator 2 map on
// a secret field element, and a CPace run whose password and scalars are
// secret: only whether the peer's share was usable comes out.
void checkX25519AndCPace()
{
    Bytes scalar = pattern(32, 13), point = pattern(32, 14), out(32);
    secret(scalar);
    x25519::scalarMult(out.data(), scalar.data(), point.data());
    done(out);

    Bytes fieldBytes = pattern(32, 15);
    secret(fieldBytes);
    x25519::CurvePoint mapped = x25519::mapToCurveElligator2(x25519::feFromBytes(fieldBytes.data()));
    Bytes u(32), v(32);
    x25519::feToBytes(u.data(), mapped.u);
    x25519::feToBytes(v.data(), mapped.v);
    done(u);
    done(v);

    Bytes password = pattern(4, 16), ya = pattern(32, 17), yb = pattern(32, 18);
    secret(password);
    secret(ya);
    secret(yb);
    const Bytes ci = pattern(40, 19), sid = pattern(32, 20), ad = pattern(8, 21);
    cpace::Party a(cpace::Party::Role::Initiator, password, ci, sid, ad,
                   std::span<const std::uint8_t, 32>(ya.data(), 32));
    cpace::Party b(cpace::Party::Role::Responder, password, ci, sid, ad,
                   std::span<const std::uint8_t, 32>(yb.data(), 32));
    // The shares go over the network: public from here on.
    cpace::Share shareA = a.share(), shareB = b.share();
    reveal(shareA.data(), shareA.size());
    reveal(shareB.data(), shareB.size());
    const bool finished = a.finish(shareB, ad) && b.finish(shareA, ad);
    Bytes isk(a.isk().begin(), a.isk().end());
    done(isk);
    std::printf("x25519, elligator2, cpace %s\n", finished ? "ok" : "FAILED");
}

} // namespace

int main()
{
    declassifyHook() = [](const void* data, std::size_t bytes) { reveal(data, bytes); };
    std::printf("CPU features disabled: %s\n", cpu::featureNames(cpu::disabled()).c_str());
    checkAes();
    checkSpeck();
    checkSalsa();
    checkKeccak();
    checkKeyText();
    checkRsa(Modulus1024, Private1024, 128);
    checkRsa(Modulus2048, Private2048, 256);
    checkX25519AndCPace();
    return 0;
}
