/*
 * Builds and checks the PKCS #1 paddings: OAEP and v1.5 encryption frames with their decoders, PSS
 * signature encoding and verification, and v1.5 signature frames. Each message form hashes through
 * digestOf and hands the digest to its ...Digest counterpart. OAEP seeds, v1.5 padding bytes and
 * PSS salts all come through fillRandom, which throws on a generator failure. The two encryption
 * decoders fold every check into one Word mask and declassify only that mask and, on success, the
 * separator index. PSS verification and the encoders return at the first failed check.
 */
#include "RsaPadding.h"

#include "crypto/ConstantTime.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"
#include "crypto/bignum/WordOps.h"
#include "crypto/hash/Mgf1.h"

#include <algorithm>

namespace cryvault::rsa {
namespace {

using bignum::equalMask;
using bignum::isZeroMask;
using bignum::Word;

// DER of DigestInfo up to the digest (RFC 8017, 9.2, note 1).
Bytes digestInfoPrefix(const HashFunction& hash)
{
    // The prefix is chosen by output length alone, so two hashes of equal length get the same
    // bytes; any unlisted length yields an empty prefix, and encodePkcs1SignatureDigest then
    // returns empty.
    switch (hash.outputLength()) {
    case 20: return {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
    case 28:
        return {0x30, 0x2d, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                0x65, 0x03, 0x04, 0x02, 0x04, 0x05, 0x00, 0x04, 0x1c};
    case 32:
        return {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    case 48:
        return {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30};
    case 64:
        return {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};
    default: return {};
    }
}

void fillRandom(std::uint8_t* data, std::size_t n)
{
    // A zero length skips the generator call entirely; any nonzero status from RandomBytes becomes
    // an exception instead of a return value.
    if (n != 0 && RandomBytes(data, n) != 0)
        throw ECryptoPack(ErrorCode::RandomFailed);
}

} // namespace

Bytes digestOf(const HashFunction& hash, std::span<const std::uint8_t> message)
{
    // Hashing runs on a reset clone, so the const hash passed in is only a template and can be
    // reused across calls.
    const auto h = hash.clone();
    h->reset();
    h->update(message);
    return h->final();
}

Bytes randomSeed(std::size_t length)
{
    Bytes seed(length);
    fillRandom(seed.data(), seed.size());
    // The guard lets a zero length, such as a PSS salt length of 0, return an empty vector with
    // nothing to mark.
    if (!seed.empty())
        seed[0] |= 0x80;
    return seed;
}

Bytes encodeOaep(const HashFunction& hash, std::span<const std::uint8_t> message, std::span<const std::uint8_t> label,
                 std::size_t k)
{
    // EM is 0x00, then maskedSeed (hLen bytes), then maskedDB (k - hLen - 1 bytes), where DB is
    // lHash, zero padding, 0x01 and the message; em starts zeroed, so the padding needs no writes.
    const std::size_t hLen = hash.outputLength();
    const Bytes lHash = digestOf(hash, label);
    Bytes em(k, 0);
    std::uint8_t* seed = em.data() + 1;
    std::uint8_t* db = seed + hLen;
    const std::size_t dbLen = k - hLen - 1;
    std::copy(lHash.begin(), lHash.end(), db);
    // Example: k = 256 and hLen = 32 give dbLen = 223; a 100-byte message puts 0x01 at db[122] and
    // the message in db[123..222].
    db[dbLen - message.size() - 1] = 0x01;
    std::copy(message.begin(), message.end(), db + dbLen - message.size());
    Bytes s = randomSeed(hLen);
    std::copy(s.begin(), s.end(), seed);
    secureWipe(s.data(), s.size());
    // DB is masked with MGF1 of the plain seed first, then the seed with MGF1 of the masked DB;
    // decodeOaep must undo them in the opposite order.
    mgf1XorInto(hash, {seed, hLen}, {db, dbLen});
    mgf1XorInto(hash, {db, dbLen}, {seed, hLen});
    return em;
}

bool decodeOaep(const HashFunction& hash, std::span<const std::uint8_t> encoded, std::span<const std::uint8_t> label,
                ByteBuffer& message)
{
    const std::size_t hLen = hash.outputLength();
    const std::size_t k = encoded.size();
    // Below 2·hLen + 2 bytes, DB could not hold lHash plus a separator, and the loops below would
    // index past it.
    if (k < 2 * hLen + 2)
        return false;
    const Bytes lHash = digestOf(hash, label);
    Bytes em(encoded.begin(), encoded.end());
    std::uint8_t* seed = em.data() + 1;
    std::uint8_t* db = seed + hLen;
    const std::size_t dbLen = k - hLen - 1;
    // The seed comes back first, from the still-masked DB, and only then can DB be unmasked with
    // it.
    mgf1XorInto(hash, {db, dbLen}, {seed, hLen});
    mgf1XorInto(hash, {seed, hLen}, {db, dbLen});

    // Every check runs to the end and only their combined mask decides.
    Word good = isZeroMask(em[0]);
    for (std::size_t i = 0; i < hLen; ++i)
        good &= equalMask(db[i], lHash[i]);
    // looking stays all ones until the first 0x01 after lHash; separator takes that index, and
    // invalid is set by any byte other than 0 or 1 met before it.
    Word looking = ~Word(0), invalid = 0, separator = 0;
    for (std::size_t i = hLen; i < dbLen; ++i) {
        const Word isOne = equalMask(db[i], 1);
        const Word isZero = isZeroMask(db[i]);
        // Example: with hLen = 32, db[32..39] zero and db[40] = 1, only i = 40 has both looking
        // and isOne set, so separator becomes 40 and later bytes leave it alone.
        separator |= Word(i) & (looking & isOne);
        invalid |= looking & ~isOne & ~isZero;
        looking &= ~isOne;
    }
    // With no 0x01 found, looking is still all ones and this clears good.
    good &= ~looking & ~invalid;
    // Success is reported anyway, and then the message length is handed out.
    const bool ok = declassify(good) != 0;
    if (ok) {
        separator = declassify(separator);
        // Example: dbLen = 223 and separator 40 hand out db[41..222], 182 bytes; a separator in
        // the last byte gives an empty message.
        message = ByteBuffer(std::span<const std::uint8_t>(db + separator + 1, dbLen - separator - 1));
    }
    // em holds the unmasked DB including the message, so it is wiped on both outcomes.
    secureWipe(em.data(), em.size());
    return ok;
}

Bytes encodePkcs1Encryption(std::span<const std::uint8_t> message, std::size_t k)
{
    // Frame is 0x00 0x02, padding, 0x00, message; the caller must keep message.size() + 3 <= k.
    // Example: k = 256 and a 32-byte message give 221 padding bytes.
    const std::size_t psLen = k - message.size() - 3;
    Bytes ps(psLen);
    fillRandom(ps.data(), psLen);
    // A zero would be read as the separator, so each zero byte is redrawn on its own until it is
    // nonzero.
    for (std::size_t i = 0; i < psLen; ++i)
        while (ps[i] == 0)
            fillRandom(ps.data() + i, 1);
    Bytes em;
    em.reserve(k);
    em.push_back(0x00);
    em.push_back(0x02);
    em.insert(em.end(), ps.begin(), ps.end());
    em.push_back(0x00);
    em.insert(em.end(), message.begin(), message.end());
    return em;
}

bool decodePkcs1Encryption(std::span<const std::uint8_t> encoded, ByteBuffer& message)
{
    const std::size_t k = encoded.size();
    // Eleven bytes is the shortest frame: two header bytes, eight padding bytes and the separator.
    if (k < 11)
        return false;
    Word good = isZeroMask(encoded[0]) & equalMask(encoded[1], 2);
    Word looking = ~Word(0), separator = 0;
    // Records the index of the first zero at or after byte 2 without stopping; looking masks out
    // every later zero.
    for (std::size_t i = 2; i < k; ++i) {
        const Word isZero = isZeroMask(encoded[i]);
        separator |= Word(i) & (looking & isZero);
        looking &= ~isZero;
    }
    // At least eight padding bytes before the zero separator.
    const Word shortPadding = Word(0) - ((separator - 10) >> 63);
    // shortPadding is all ones when separator - 10 wraps below zero: separator 9 gives an all-ones
    // mask, 10 (padding in bytes 2..9) gives zero. A missing separator leaves separator at 0,
    // rejected here and by looking.
    good &= ~looking & ~shortPadding;
    // Success is reported anyway, and then the message length is handed out.
    if (declassify(good) == 0)
        return false;
    separator = declassify(separator);
    // The message is everything after the separator; a separator at k - 1 gives an empty message.
    message = ByteBuffer(encoded.subspan(separator + 1));
    return true;
}

Bytes encodePss(const HashFunction& hash, std::span<const std::uint8_t> message, std::size_t saltLength,
                std::size_t emBits)
{
    return encodePssDigest(hash, digestOf(hash, message), saltLength, emBits);
}

Bytes encodePssDigest(const HashFunction& hash, std::span<const std::uint8_t> mHash, std::size_t saltLength,
                      std::size_t emBits)
{
    const std::size_t hLen = hash.outputLength();
    // emLen rounds emBits up to whole bytes: emBits = 2047 gives emLen = 256 with one spare top
    // bit.
    const std::size_t emLen = (emBits + 7) / 8;
    // mHash must be exactly hLen bytes; either failure returns an empty vector, not an exception.
    if (emLen < hLen + saltLength + 2 || mHash.size() != hLen)
        return {};
    const Bytes salt = randomSeed(saltLength);
    const auto h = hash.clone();
    h->reset();
    const std::uint8_t zeros[8] = {};
    // H is the hash of eight zero bytes, mHash and the salt, in that order; verifyPssDigest
    // rebuilds it the same way.
    h->update(zeros);
    h->update(mHash);
    h->update(salt);
    const Bytes digest = h->final();

    Bytes em(emLen, 0);
    // Example: emLen = 256, hLen = 32 and saltLength = 32 give dbLen = 223, 0x01 at 190, salt at
    // 191..222, H at 223..254 and 0xBC at 255.
    const std::size_t dbLen = emLen - hLen - 1;
    em[dbLen - saltLength - 1] = 0x01;
    std::copy(salt.begin(), salt.end(), em.begin() + static_cast<std::ptrdiff_t>(dbLen - saltLength));
    std::copy(digest.begin(), digest.end(), em.begin() + static_cast<std::ptrdiff_t>(dbLen));
    // Only the first dbLen bytes are masked, in place, with MGF1 of H; H and the trailer stay in
    // the clear.
    mgf1XorInto(hash, digest, {em.data(), dbLen});
    // Clears the 8·emLen − emBits spare top bits: one spare bit gives 0xFF >> 1 = 0x7F, none
    // leaves the byte as it is.
    em[0] &= static_cast<std::uint8_t>(0xFF >> (8 * emLen - emBits));
    em[emLen - 1] = 0xBC;
    return em;
}

bool verifyPss(const HashFunction& hash, std::span<const std::uint8_t> message, std::span<const std::uint8_t> encoded,
               std::size_t saltLength, std::size_t emBits)
{
    return verifyPssDigest(hash, digestOf(hash, message), encoded, saltLength, emBits);
}

bool verifyPssDigest(const HashFunction& hash, std::span<const std::uint8_t> mHash,
                     std::span<const std::uint8_t> encoded, std::size_t saltLength, std::size_t emBits)
{
    const std::size_t hLen = hash.outputLength();
    const std::size_t emLen = (emBits + 7) / 8;
    // Size, length and trailer checks fail at once, before any MGF1 or hashing work.
    if (mHash.size() != hLen || encoded.size() != emLen || emLen < hLen + saltLength + 2 || encoded[emLen - 1] != 0xBC)
        return false;
    // For emBits = 2047 the shift is 7 and the cast keeps 0x80; when emBits is a multiple of 8 the
    // cast gives 0, and the next condition skips the test anyway.
    const std::uint8_t topMask = static_cast<std::uint8_t>(0xFF << (8 - (8 * emLen - emBits)));
    if (8 * emLen != emBits && (encoded[0] & topMask) != 0)
        return false;
    const std::size_t dbLen = emLen - hLen - 1;
    Bytes db(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(dbLen));
    const std::span<const std::uint8_t> digest = encoded.subspan(dbLen, hLen);
    // Unmasks a copy of maskedDB with MGF1 of the H found in encoded, then clears the same spare
    // bits the encoder cleared.
    mgf1XorInto(hash, digest, db);
    db[0] &= static_cast<std::uint8_t>(0xFF >> (8 * emLen - emBits));
    // DB must be psLen zero bytes, then 0x01, then saltLength bytes of salt.
    const std::size_t psLen = dbLen - saltLength - 1;
    for (std::size_t i = 0; i < psLen; ++i)
        if (db[i] != 0)
            return false;
    if (db[psLen] != 0x01)
        return false;

    const auto h = hash.clone();
    h->reset();
    const std::uint8_t zeros[8] = {};
    h->update(zeros);
    h->update(mHash);
    // The salt is read from the unmasked DB right after the 0x01, and the rebuilt hash is compared
    // with H over hLen bytes.
    h->update({db.data() + psLen + 1, saltLength});
    const Bytes expected = h->final();
    return std::equal(expected.begin(), expected.end(), digest.begin());
}

Bytes encodePkcs1Signature(const HashFunction& hash, std::span<const std::uint8_t> message, std::size_t k)
{
    return encodePkcs1SignatureDigest(hash, digestOf(hash, message), k);
}

Bytes encodePkcs1SignatureDigest(const HashFunction& hash, std::span<const std::uint8_t> digest, std::size_t k)
{
    const Bytes prefix = digestInfoPrefix(hash);
    const std::size_t tLen = prefix.size() + digest.size();
    // k >= tLen + 11 leaves k - tLen - 3 >= 8, so there are always at least eight 0xFF bytes.
    if (prefix.empty() || k < tLen + 11)
        return {};
    Bytes em;
    em.reserve(k);
    em.push_back(0x00);
    em.push_back(0x01);
    // Example: k = 256, a 19-byte prefix and a 32-byte digest give tLen = 51 and 202 bytes of
    // 0xFF.
    em.insert(em.end(), k - tLen - 3, 0xFF);
    em.push_back(0x00);
    em.insert(em.end(), prefix.begin(), prefix.end());
    em.insert(em.end(), digest.begin(), digest.end());
    return em;
}

} // namespace cryvault::rsa
