/*
 * Turns the bytes of a key file into the numbers of an RSA key, and builds the DER of keys for
 * export. encodedKey first settles the form: from the label of the first recognised PEM block,
 * from the shape of raw DER, or from DER reached by a base64 decode. readKey then passes that form
 * to a parser that reads the numbers with der::Reader. It checks them with checkPublic and, for a
 * private key, with checkPrivate. completePrivateKey recovers p and q from n, e and d so that
 * export can write a full PKCS #1 key. publicKeyInfo and privateKeyInfo wrap the numbers with
 * der::Writer.
 */
#include "RsaKeyFile.h"

#include "KeyEncryption.h"
#include "Pem.h"

#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/bignum/Montgomery.h"

#include <algorithm>
#include <string_view>

namespace cryvault::rsa {

namespace message {
// These messages are declared in RsaKeyFile.h, so other code can throw the same texts and compare
// against them.
const char* const UnsupportedLength = "RSA Key Length not supported";
const char* const NotRsaPublicKey = "This is not a RSA public key";
const char* const NotRsaPrivateKey = "This is not a RSA private key";
const char* const PassphraseNeeded = "The private key is encrypted: its passphrase is needed";
const char* const NotAKey = "Not a key or certificate in a known form (PEM, DER or base64 of DER)";
const char* const InconsistentKey = "The private key does not fit together (modulus, exponents and primes disagree)";
} // namespace message

using bignum::BigNum;
using bignum::Montgomery;

namespace {

using Span = std::span<const std::uint8_t>;

// These are compared in readRsaAlgorithm, where both are accepted as RSA; rsaAlgorithm writes only
// RsaEncryption.
constexpr std::uint8_t RsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
constexpr std::uint8_t RsassaPss[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};

// 256 bits is the 32 bytes the engine keeps for a public exponent (PublicExponentBytes in the
// import code), so a longer e could not be stored.
constexpr std::size_t MaxPublicExponentBits = 256;
// Each attempt in completePrivateKey splits n with probability at least one half, so a consistent
// key failing 100 times in a row is about 2^-100 likely.
constexpr int FactoringAttempts = 100;

// The forms a key comes in.
enum class Form { Pkcs1Public, Spki, Pkcs1Private, Pkcs8, EncryptedPkcs8, Certificate };

// The two public forms map to one kind, and the two plain private forms to another. The
// certificate case leaves the switch for the return below, which also covers any value outside the
// enumerators.
KeyFileKind kindOf(Form form)
{
    switch (form) {
    case Form::Pkcs1Public:
    case Form::Spki: return KeyFileKind::PublicKey;
    case Form::Pkcs1Private:
    case Form::Pkcs8: return KeyFileKind::PrivateKey;
    case Form::EncryptedPkcs8: return KeyFileKind::EncryptedPrivateKey;
    case Form::Certificate: break;
    }
    return KeyFileKind::Certificate;
}

// This is true only when the lengths match as well, because the four-iterator std::equal compares
// sizes.
bool same(Span a, Span b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The DER of a key with the form it is in.
struct Encoded {
    Form form;
    der::Bytes der;
};

// Unknown labels give nullopt, so encodedKey passes over that block and tries the next one. For
// example, a file with "EC PARAMETERS" followed by "EC PRIVATE KEY" skips the first block, since
// it does not end in a key suffix, and throws NotRsaPrivateKey at the second.
std::optional<Form> formOfLabel(std::string_view label)
{
    if (label == "RSA PUBLIC KEY")
        return Form::Pkcs1Public;
    if (label == "PUBLIC KEY")
        return Form::Spki;
    if (label == "RSA PRIVATE KEY")
        return Form::Pkcs1Private;
    if (label == "PRIVATE KEY")
        return Form::Pkcs8;
    if (label == "ENCRYPTED PRIVATE KEY")
        return Form::EncryptedPkcs8;
    if (label == "CERTIFICATE")
        return Form::Certificate;
    // Keys of other algorithms; their parameter blocks ("EC PARAMETERS")
    // and anything else beside a key are passed over.
    if (label.starts_with("EC ") || label.starts_with("DSA ")) {
        if (label.ends_with(" PRIVATE KEY"))
            throw ECryptoPack(message::NotRsaPrivateKey);
        if (label.ends_with(" PUBLIC KEY"))
            throw ECryptoPack(message::NotRsaPublicKey);
    }
    return std::nullopt;
}

// The form of a DER structure, from the types of its first elements.
Form formOfDer(Span bytes)
{
    // The form is read from the leading elements of the outer SEQUENCE. An INTEGER first means
    // PKCS #8 or a PKCS #1 key; anything else is entered as an element and looked at next.
    der::Reader outer(bytes);
    der::Reader top = outer.enter();
    outer.expectEnd();
    if (top.nextIs(der::Tag::Integer)) {
        top.skip();
        // A version INTEGER followed by the AlgorithmIdentifier SEQUENCE is the PrivateKeyInfo
        // layout.
        if (top.nextIs(der::Tag::Sequence))
            return Form::Pkcs8;
        if (top.nextIs(der::Tag::OctetString))
            throw ECryptoPack(message::NotRsaPrivateKey); // an EC private key (RFC 5915)
        // Two integers (n, e) mean a PKCS #1 public key. Any other count is handed to
        // pkcs1Private, which reads a version and eight numbers and then expects the end.
        std::size_t integers = 1;
        while (top.nextIs(der::Tag::Integer)) {
            top.skip();
            ++integers;
        }
        // Six integers that fill the whole sequence is the DSA private key layout. It is refused
        // here so it is not parsed as RSA.
        if (integers == 6 && top.atEnd())
            throw ECryptoPack(message::NotRsaPrivateKey); // a DSA private key: 0, p, q, g, y, x
        return integers == 2 ? Form::Pkcs1Public : Form::Pkcs1Private;
    }
    // For SPKI and EncryptedPrivateKeyInfo, the first element is an AlgorithmIdentifier that
    // starts with an OID. A certificate's first element is its TBSCertificate, which starts with a
    // version tag or a serial INTEGER.
    der::Reader first = top.enter();
    if (!first.nextIs(der::Tag::Oid))
        return Form::Certificate;
    // After the AlgorithmIdentifier, a BIT STRING marks SPKI and an OCTET STRING marks an
    // encrypted PKCS #8 key.
    if (top.nextIs(der::Tag::BitString))
        return Form::Spki;
    if (top.nextIs(der::Tag::OctetString))
        return Form::EncryptedPkcs8;
    der::fail("a structure that is no key");
}

bool startsAsDer(Span bytes)
{
    // Only the first byte is looked at here; formOfDer then decides whether the structure is a key
    // at all.
    return !bytes.empty() && bytes[0] == der::Tag::Sequence;
}

Encoded encodedKey(Span bytes)
{
    // PEM is tried first, then raw DER, then base64 of DER. Failing to recognise the input gives
    // NotAKey. The algorithm messages from formOfLabel and formOfDer pass through unchanged.
    if (pem::looksLikePem(bytes)) {
        // The first block with a known key label wins. A file holding a certificate and then a
        // private key therefore yields the certificate.
        for (pem::Block& block : pem::decode(bytes)) {
            const std::optional<Form> form = formOfLabel(block.label);
            if (!form)
                continue;
            // Headers on a key block are taken as the legacy encryption that the message names,
            // and such blocks are refused.
            if (block.hasHeaders)
                throw ECryptoPack("This PEM key is encrypted in the old OpenSSL way, which is not supported: "
                                  "convert it to an encrypted PKCS#8 key (ENCRYPTED PRIVATE KEY)");
            return {*form, std::move(block.contents)};
        }
        throw ECryptoPack(message::NotAKey);
    }
    if (startsAsDer(bytes))
        return {formOfDer(bytes), der::Bytes(bytes.begin(), bytes.end())};
    der::Bytes decoded;
    try {
        decoded = pem::base64Decode(bytes);
    } catch (const ECryptoPack&) {
        throw ECryptoPack(message::NotAKey);
    }
    if (!startsAsDer(decoded))
        throw ECryptoPack(message::NotAKey);
    const Form form = formOfDer(decoded);
    return {form, std::move(decoded)};
}

// The algorithm identifier of a key: RSA (with or without PSS restrictions),
// or the message of the side that was asked for.
void readRsaAlgorithm(der::Reader& container, const char* notRsa)
{
    // The AlgorithmIdentifier is consumed from container. For RsaEncryption, the parameters may be
    // absent or NULL and nothing else. For RsassaPss, the parameters are left unread.
    der::Reader algorithm = container.enter();
    const Span oid = algorithm.readOid();
    if (same(oid, RsaEncryption)) {
        if (!algorithm.atEnd())
            algorithm.readNull();
        algorithm.expectEnd();
    } else if (!same(oid, RsassaPss)) {
        throw ECryptoPack(notRsa);
    }
}

KeyNumbers pkcs1Public(Span bytes)
{
    der::Reader outer(bytes);
    // The RSAPublicKey is exactly n then e, and nothing may follow it either inside or after the
    // SEQUENCE.
    der::Reader key = outer.enter();
    outer.expectEnd();
    KeyNumbers k;
    k.n = key.readInteger();
    k.e = key.readInteger();
    key.expectEnd();
    return k;
}

KeyNumbers pkcs1Private(Span bytes)
{
    der::Reader outer(bytes);
    der::Reader key = outer.enter();
    outer.expectEnd();
    const std::uint64_t version = key.readSmallInteger(1);
    // Version 0 is a two-prime key; any other version is refused before the numbers are read.
    if (version != 0)
        throw ECryptoPack("RSA keys of more than two primes are not supported");
    KeyNumbers k;
    // The numbers are read in PKCS #1 field order, the same order rsaPrivateKey writes them.
    for (BigNum* number : {&k.n, &k.e, &k.d, &k.p, &k.q, &k.dp, &k.dq, &k.qInv})
        *number = key.readInteger();
    key.expectEnd();
    return k;
}

KeyNumbers spki(Span bytes)
{
    der::Reader outer(bytes);
    der::Reader info = outer.enter();
    outer.expectEnd();
    readRsaAlgorithm(info, message::NotRsaPublicKey);
    // The BIT STRING holds the DER of an RSAPublicKey, which pkcs1Public parses as a complete
    // structure.
    const Span key = info.readBitString();
    info.expectEnd();
    return pkcs1Public(key);
}

// The RSAPrivateKey inside a PrivateKeyInfo; attributes and a public key
// after it are passed over.
Span pkcs8Contents(Span bytes)
{
    // Only the version and the algorithm are checked here. The result is a view into bytes, so
    // bytes must outlive it; readKey and encryptedPkcs8 use it within the same expression.
    der::Reader outer(bytes);
    der::Reader info = outer.enter();
    outer.expectEnd();
    info.readSmallInteger(1);
    readRsaAlgorithm(info, message::NotRsaPrivateKey);
    return info.readOctetString();
}

KeyNumbers certificate(Span bytes)
{
    der::Reader outer(bytes);
    der::Reader cert = outer.enter();
    outer.expectEnd();
    der::Reader tbs = cert.enter();
    // The explicit [0] version element is optional and is skipped when present.
    if (tbs.nextIs(der::Tag::ContextConstructed0))
        tbs.skip();              // version
    // The serial is matched by tag only and is not parsed as a number, since it may be negative.
    tbs.read(der::Tag::Integer); // serial number, which may be negative
    // Four elements are skipped to reach subjectPublicKeyInfo. The fields after it and the
    // certificate's signature are never read.
    for (int i = 0; i < 4; ++i)  // signature algorithm, issuer, validity, subject
        tbs.skip();
    // readElement gives the whole SPKI element, which spki opens as its own outer SEQUENCE.
    return spki(tbs.readElement());
}

KeyNumbers encryptedPkcs8(Span bytes, std::optional<Span> passphrase)
{
    if (!passphrase)
        throw ECryptoPack(message::PassphraseNeeded);
    const der::Bytes info = keyenc::decrypt(bytes, *passphrase);
    // A wrong passphrase that happens to give valid padding still gives no
    // PrivateKeyInfo.
    try {
        der::Reader outer(info);
        der::Reader top = outer.enter();
        outer.expectEnd();
        top.readSmallInteger(1);
        top.enter();
        top.readOctetString();
    } catch (const ECryptoPack&) {
        throw ECryptoPack(keyenc::WrongPassphrase);
    }
    return pkcs1Private(pkcs8Contents(info));
}

BigNum mod(const BigNum& a, const BigNum& m)
{
    return a % m;
}

void checkPublic(const KeyNumbers& k)
{
    // The length is counted in whole bytes. A 2047-bit modulus gives (2047+7)/8 = 256 and is
    // accepted as a 2048-bit key; 2049 bits gives 257 and is refused.
    const std::size_t bytes = (k.n.bitLength() + 7) / 8;
    if (bytes != 256 && bytes != 384 && bytes != 512)
        throw ECryptoPack(message::UnsupportedLength);
    if (!k.n.isOdd())
        der::fail("an even modulus");
    if (k.e.bitLength() > MaxPublicExponentBits)
        throw ECryptoPack("The public exponent is longer than 32 bytes");
    // A bit length below 2 rules out 0 and 1. Together with the oddness test, the smallest e
    // accepted is 3.
    if (!k.e.isOdd() || k.e.bitLength() < 2)
        der::fail("a public exponent that is even or below 3");
}

void checkPrivate(const KeyNumbers& k)
{
    const BigNum one(1);
    const BigNum two(2);
    const std::size_t nBits = k.n.bitLength();
    const auto fits = [&](const BigNum& x) { return x.bitLength() <= nBits; };
    // The bounds are checked before any multiplication: d in 1..n-1, and p and q above 2 and no
    // longer than n.
    if (k.d.isZero() || !(k.d < k.n) || !fits(k.p) || !fits(k.q) || !(two < k.p) || !(two < k.q))
        throw ECryptoPack(message::InconsistentKey);
    if (!(k.p * k.q == k.n))
        throw ECryptoPack(message::InconsistentKey);
    const BigNum p1 = k.p - one;
    const BigNum q1 = k.q - one;
    // e·d must be 1 modulo p-1 and modulo q-1 separately. For example, p = 5, q = 11, e = 3, d =
    // 27 gives e·d = 81, with 81 mod 4 = 1 and 81 mod 10 = 1.
    if (!(mod(k.e * k.d, p1) == one) || !(mod(k.e * k.d, q1) == one))
        throw ECryptoPack(message::InconsistentKey);
    // The stored CRT values must equal the recomputed ones. In the example above, dp = 27 mod 4 =
    // 3, dq = 27 mod 10 = 7, and qInv = 1, because 1·11 mod 5 = 1 and 1 < 5.
    if (!(k.dp == mod(k.d, p1)) || !(k.dq == mod(k.d, q1)) || !(k.qInv < k.p) || !(mod(k.qInv * k.q, k.p) == one))
        throw ECryptoPack(message::InconsistentKey);
}

der::Bytes rsaPrivateKey(const KeyNumbers& k)
{
    der::Writer key;
    // Version 0 comes first, then the eight numbers in the order pkcs1Private reads them back.
    key.smallInteger(0);
    for (const BigNum* number : {&k.n, &k.e, &k.d, &k.p, &k.q, &k.dp, &k.dq, &k.qInv})
        key.integer(*number);
    return der::sequence(key);
}

der::Writer rsaAlgorithm()
{
    // This is always RsaEncryption with explicit NULL parameters, a form readRsaAlgorithm accepts.
    der::Writer algorithm;
    algorithm.oid(RsaEncryption);
    algorithm.null();
    return algorithm;
}

} // namespace

KeyFileKind keyFileKind(std::span<const std::uint8_t> bytes)
{
    // Only the form is settled here. Nothing inside the key is parsed or checked, so bytes that
    // pass here can still fail in readKey.
    return kindOf(encodedKey(bytes).form);
}

KeyNumbers readKey(std::span<const std::uint8_t> bytes, std::optional<std::span<const std::uint8_t>> passphrase,
                   KeyFileKind* kind)
{
    const Encoded encoded = encodedKey(bytes);
    // kind is written before parsing, so the caller learns the kind even when parsing throws
    // afterwards.
    if (kind)
        *kind = kindOf(encoded.form);
    KeyNumbers key;
    switch (encoded.form) {
    case Form::Pkcs1Public: key = pkcs1Public(encoded.der); break;
    case Form::Spki: key = spki(encoded.der); break;
    case Form::Pkcs1Private: key = pkcs1Private(encoded.der); break;
    case Form::Pkcs8: key = pkcs1Private(pkcs8Contents(encoded.der)); break;
    case Form::EncryptedPkcs8: key = encryptedPkcs8(encoded.der, passphrase); break;
    case Form::Certificate: key = certificate(encoded.der); break;
    }
    // Every key gets the public checks. Only keys with a nonzero d also get checkPrivate.
    checkPublic(key);
    if (key.isPrivate())
        checkPrivate(key);
    return key;
}

KeyNumbers completePrivateKey(const BigNum& n, const BigNum& e, const BigNum& d)
{
    const BigNum one(1);
    const BigNum two(2);
    // These are cheap bounds checks made before the factoring loop.
    if (!n.isOdd() || !(two < n) || d.isZero() || !(d < n) || e.isZero())
        throw ECryptoPack(message::InconsistentKey);
    // e·d - 1 is a multiple of lcm(p-1, q-1): write it as 2^t·r with r odd.
    const BigNum multiple = e * d - one;
    // e·d - 1 must be positive and even; zero or odd means d cannot fit n and e.
    if (multiple.isZero() || multiple.isOdd())
        throw ECryptoPack(message::InconsistentKey);
    // t counts the trailing zero bits. For example, e·d - 1 = 80 = 2^4·5 gives t = 4 and r = 5.
    std::size_t t = 0;
    while (!multiple.bit(t))
        ++t;
    const BigNum r = multiple.shiftedRight(t);
    const BigNum nMinusOne = n - one;
    const Montgomery mont(n);
    const std::size_t nBytes = (n.bitLength() + 7) / 8;
    der::Bytes random(nBytes);

    // For a random g, some g^(r·2^i) is a square root of 1 other than ±1 with
    // probability at least 1/2; its gcd with n then splits n.
    BigNum p;
    for (int attempt = 0; attempt < FactoringAttempts && p.isZero(); ++attempt) {
        if (RandomBytes(random.data(), random.size()) != 0)
            throw ECryptoPack(ErrorCode::RandomFailed);
        // g is reduced modulo n. Values 0 and 1 are skipped because their powers are always 0 or
        // 1.
        const BigNum g = BigNum::fromBytesBigEndian(random) % n;
        if (g < two)
            continue;
        // The constant-time routine is used because r comes from the secret d.
        BigNum y = mont.powerModConstantTime(g, r, r.bitLength());
        // If g^r is already 1 or n-1, further squaring only ever gives 1, so this g cannot reveal
        // a factor.
        if (y == one || y == nMinusOne)
            continue;
        // Squaring continues up to t times. When x becomes 1, y is a square root of 1 other than 1
        // and n-1, so gcd(y - 1, n) is a prime factor. Reaching n-1 first ends this g.
        for (std::size_t i = 0; i < t; ++i) {
            BigNum x = (y * y) % n;
            if (x == one) {
                p = BigNum::gcd(y - one, n);
                break;
            }
            if (x == nMinusOne)
                break;
            y = std::move(x);
        }
    }
    // A p still zero after every attempt, or a gcd of 1 or n, means d does not fit n and e.
    if (p.isZero() || p == one || p == n)
        throw ECryptoPack(message::InconsistentKey);

    KeyNumbers k;
    k.n = n;
    k.e = e;
    k.d = d;
    BigNum q = n / p;
    // The larger factor goes in p, so qInv below is the inverse of the smaller prime modulo the
    // larger.
    if (p < q)
        std::swap(p, q);
    k.p = std::move(p);
    k.q = std::move(q);
    k.dp = d % (k.p - one);
    k.dq = d % (k.q - one);
    // q^-1 mod p as q^(p-2) mod p, in constant time since p is secret.
    const BigNum exponent = k.p - two;
    k.qInv = Montgomery(k.p).powerModConstantTime(k.q % k.p, exponent, exponent.bitLength());
    // The completed key goes through the same consistency check that readKey applies.
    checkPrivate(k);
    return k;
}

der::Bytes publicKeyInfo(const BigNum& n, const BigNum& e)
{
    // RSAPublicKey is encoded first, and its DER then fills the BIT STRING after the algorithm
    // identifier; spki unwraps it in the reverse order.
    der::Writer key;
    key.integer(n);
    key.integer(e);
    const der::Bytes pkcs1 = der::sequence(key);
    der::Writer info;
    info.constructed(der::Tag::Sequence, rsaAlgorithm());
    info.bitString(pkcs1);
    return der::sequence(info);
}

der::Bytes privateKeyInfo(const KeyNumbers& key)
{
    // PKCS #8 version 0, the algorithm, then the PKCS #1 key in an OCTET STRING: the layout
    // pkcs8Contents reads back.
    const der::Bytes pkcs1 = rsaPrivateKey(key);
    der::Writer info;
    info.smallInteger(0);
    info.constructed(der::Tag::Sequence, rsaAlgorithm());
    info.octetString(pkcs1);
    return der::sequence(info);
}

} // namespace cryvault::rsa
