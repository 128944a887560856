/*
 * Encrypts and decrypts private keys in the PBES2 structure with PBKDF2 and AES-CBC. encrypt
 * always uses a fresh random salt and IV, HMAC-SHA-256 and a 32-byte key, and writes the algorithm
 * identifier from the innermost Writer outward. decrypt walks the same structure through
 * readParameters, which accepts only the listed PRF and AES choices. It then derives the key,
 * decrypts in place and uses the PKCS #7 padding as the only test of the passphrase.
 */
#include "KeyEncryption.h"

#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/aes/AesKeySchedule.h"
#include "crypto/aes/AesModes.h"
#include "crypto/hash/Pbkdf2.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha256.h"
#include "crypto/hash/Sha512.h"

#include <algorithm>
#include <array>
#include <memory>

namespace cryvault::keyenc {

const char* const WrongPassphrase = "Wrong passphrase, or the encrypted private key is damaged";
const char* const UnsupportedEncryption =
    "The private key is encrypted in a way not supported (only PBES2 with PBKDF2 and AES-CBC)";

namespace {

using Oid = std::span<const std::uint8_t>;

constexpr std::uint8_t Pbes2[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0D};
constexpr std::uint8_t Pbkdf2Oid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0C};
constexpr std::uint8_t HmacSha1[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x07};
constexpr std::uint8_t HmacSha256[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x09};
constexpr std::uint8_t HmacSha384[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x0A};
constexpr std::uint8_t HmacSha512[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x0B};
constexpr std::uint8_t Aes128Cbc[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x02};
constexpr std::uint8_t Aes192Cbc[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x16};
constexpr std::uint8_t Aes256Cbc[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A};

constexpr std::size_t SaltBytes = 16;

// Both the length and every byte must match.
bool same(Oid a, Oid b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

[[noreturn]] void unsupported()
{
    throw ECryptoPack(UnsupportedEncryption);
}

// An unknown PRF identifier throws UnsupportedEncryption rather than falling back to a default.
std::unique_ptr<HashFunction> prfHash(Oid oid)
{
    if (same(oid, HmacSha1))
        return std::make_unique<Sha1>();
    if (same(oid, HmacSha256))
        return std::make_unique<Sha256>(256);
    if (same(oid, HmacSha384))
        return std::make_unique<Sha512>(384);
    if (same(oid, HmacSha512))
        return std::make_unique<Sha512>(512);
    unsupported();
}

std::size_t aesKeyBytes(Oid oid)
{
    if (same(oid, Aes128Cbc))
        return 16;
    if (same(oid, Aes192Cbc))
        return 24;
    if (same(oid, Aes256Cbc))
        return 32;
    unsupported();
}

// The parameters of one PBES2 encryption.
struct Parameters {
    // salt and iv are subspans of the encrypted input, so they stay valid only while the caller's
    // buffer lives.
    std::span<const std::uint8_t> salt;
    std::uint32_t iterations = 0;
    std::unique_ptr<HashFunction> prf;
    std::size_t keyBytes = 0;
    std::span<const std::uint8_t> iv;
};

Parameters readParameters(der::Reader& algorithm)
{
    if (!same(algorithm.readOid(), Pbes2))
        unsupported();
    der::Reader pbes2 = algorithm.enter();
    // Every enter is followed by expectEnd on the parent, so trailing data at any level is
    // rejected.
    algorithm.expectEnd();

    der::Reader kdf = pbes2.enter();
    if (!same(kdf.readOid(), Pbkdf2Oid))
        unsupported();
    der::Reader kdfParams = kdf.enter();
    kdf.expectEnd();
    Parameters p;
    if (!kdfParams.nextIs(der::Tag::OctetString))
        unsupported(); // a salt chosen from a list of sources
    p.salt = kdfParams.readOctetString();
    p.iterations = static_cast<std::uint32_t>(kdfParams.readSmallInteger(0xFFFFFFFFu));
    if (p.iterations == 0)
        der::fail("an iteration count of 0");
    // Capping the count bounds the PBKDF2 work that a key file can demand before any passphrase
    // check.
    if (p.iterations > MaxIterations)
        throw ECryptoPack("The encrypted private key asks for more than " + std::to_string(MaxIterations)
                          + " iterations");
    std::uint64_t keyLength = 0;
    // The key length is optional, and 0 stands for its absence. When present, it must be at most
    // 64 here and must match the cipher further down.
    if (kdfParams.nextIs(der::Tag::Integer))
        keyLength = kdfParams.readSmallInteger(64);
    if (kdfParams.nextIs(der::Tag::Sequence)) {
        der::Reader prf = kdfParams.enter();
        p.prf = prfHash(prf.readOid());
        // The PRF's parameters may be absent or a NULL, and nothing else is allowed.
        if (!prf.atEnd())
            prf.readNull();
        prf.expectEnd();
    } else {
        p.prf = std::make_unique<Sha1>(); // the default of RFC 8018
    }
    kdfParams.expectEnd();

    der::Reader scheme = pbes2.enter();
    pbes2.expectEnd();
    p.keyBytes = aesKeyBytes(scheme.readOid());
    if (keyLength != 0 && keyLength != p.keyBytes)
        der::fail("a key length that does not fit the cipher");
    p.iv = scheme.readOctetString();
    scheme.expectEnd();
    if (p.iv.size() != aes::BlockSize)
        der::fail("an IV of the wrong size");
    return p;
}

} // namespace

der::Bytes encrypt(std::span<const std::uint8_t> privateKeyInfo, std::span<const std::uint8_t> passphrase,
                   std::uint32_t iterations)
{
    std::array<std::uint8_t, SaltBytes> salt{};
    std::array<std::uint8_t, aes::BlockSize> iv{};
    if (RandomBytes(salt.data(), salt.size()) != 0 || RandomBytes(iv.data(), iv.size()) != 0)
        throw ECryptoPack(ErrorCode::RandomFailed);

    // A 32-byte key matches the Aes256Cbc identifier written into the parameters below.
    der::Bytes key(32);
    pbkdf2(Sha256(256), passphrase, salt, iterations, key);

    // PKCS #7 padding to whole blocks, then CBC.
    const std::size_t pad = aes::BlockSize - privateKeyInfo.size() % aes::BlockSize;
    der::Bytes data(privateKeyInfo.begin(), privateKeyInfo.end());
    data.insert(data.end(), pad, static_cast<std::uint8_t>(pad));
    {
        const aes::KeySchedule schedule(key.data(), key.size());
        std::array<std::uint8_t, aes::BlockSize> chain = iv;
        aes::cbcEncrypt(schedule, chain.data(), data.data(), data.data(), data.size() / aes::BlockSize);
    }

    // The structure is assembled innermost first: PRF, KDF parameters, KDF, cipher scheme, PBES2
    // parameters, algorithm, and then the outer sequence.
    der::Writer prf;
    prf.oid(HmacSha256);
    prf.null();
    der::Writer kdfParams;
    kdfParams.octetString(salt);
    kdfParams.smallInteger(iterations);
    kdfParams.constructed(der::Tag::Sequence, prf);
    der::Writer kdf;
    kdf.oid(Pbkdf2Oid);
    kdf.constructed(der::Tag::Sequence, kdfParams);
    der::Writer scheme;
    scheme.oid(Aes256Cbc);
    scheme.octetString(iv);
    der::Writer pbes2Params;
    pbes2Params.constructed(der::Tag::Sequence, kdf);
    pbes2Params.constructed(der::Tag::Sequence, scheme);
    der::Writer algorithm;
    algorithm.oid(Pbes2);
    algorithm.constructed(der::Tag::Sequence, pbes2Params);
    der::Writer info;
    info.constructed(der::Tag::Sequence, algorithm);
    info.octetString(data);
    return der::sequence(info);
}

der::Bytes decrypt(std::span<const std::uint8_t> encryptedPrivateKeyInfo, std::span<const std::uint8_t> passphrase)
{
    der::Reader outer(encryptedPrivateKeyInfo);
    der::Reader info = outer.enter();
    outer.expectEnd();
    der::Reader algorithm = info.enter();
    const Parameters p = readParameters(algorithm);
    const auto encrypted = info.readOctetString();
    info.expectEnd();
    // A nonzero multiple of 16 also guarantees that data.back() below has a byte to read.
    if (encrypted.empty() || encrypted.size() % aes::BlockSize != 0)
        der::fail("encrypted data that is not whole blocks");

    der::Bytes key(p.keyBytes);
    pbkdf2(*p.prf, passphrase, p.salt, p.iterations, key);
    der::Bytes data(encrypted.begin(), encrypted.end());
    {
        const aes::KeySchedule schedule(key.data(), key.size());
        std::array<std::uint8_t, aes::BlockSize> chain{};
        std::copy(p.iv.begin(), p.iv.end(), chain.begin());
        aes::cbcDecrypt(schedule, chain.data(), data.data(), data.data(), data.size() / aes::BlockSize);
    }
    // The padding decides between a right and a wrong passphrase (a wrong
    // one passes it about once in 256 tries; the caller's parse of the
    // result catches most of those).
    const std::uint8_t pad = data.back();
    // A pad of 0 or above 16 cannot come from encrypt, so it counts as a wrong passphrase. So does
    // any padding byte that differs from the last one.
    bool padOk = pad >= 1 && pad <= aes::BlockSize;
    for (std::size_t i = 0; padOk && i < pad; ++i)
        padOk = data[data.size() - 1 - i] == pad;
    if (!padOk)
        throw ECryptoPack(WrongPassphrase);
    // Only the padding is cut off; the plaintext remains in the wiping buffer returned to the
    // caller.
    data.resize(data.size() - pad);
    return data;
}

} // namespace cryvault::keyenc
