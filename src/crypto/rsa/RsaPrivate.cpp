#include "RsaPrivate.h"

#include "crypto/ConstantTime.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"
#include "crypto/bignum/Montgomery.h"

namespace cryvault::rsa {
namespace {

using bignum::BigNum;
using bignum::Montgomery;
using bignum::Word;
using bignum::WordVector;

// A random r with 1 < r < n and an inverse modulo n; the inverse of r in inverse.
bool blindingFactor(const BigNum& n, BigNum& r, BigNum& inverse)
{
    const std::size_t bytes = (n.bitLength() + 7) / 8;
    const unsigned topBits = static_cast<unsigned>(n.bitLength() % 8);
    std::vector<std::uint8_t> buffer(bytes);
    // Rejection keeps r uniform; each draw succeeds with probability above 1/2.
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (RandomBytes(buffer.data(), buffer.size()) != 0)
            throw ECryptoPack(ErrorCode::RandomFailed);
        if (topBits != 0)
            buffer[0] &= static_cast<std::uint8_t>((1u << topBits) - 1);
        r = BigNum::fromBytesBigEndian(buffer);
        if (!(r < n) || r.bitLength() < 2)
            continue;
        inverse = BigNum::inverseMod(r, n);
        if (!inverse.isZero()) {
            secureWipe(buffer.data(), buffer.size());
            return true;
        }
    }
    secureWipe(buffer.data(), buffer.size());
    return false;
}

// Whether m^e = target modulo n, with m secret: Montgomery products only,
// whose running time does not depend on their operands.
bool raisesTo(const Montgomery& mont, const WordVector& m, const BigNum& e, const BigNum& target)
{
    const std::size_t s = mont.words();
    const WordVector rr = mont.toMontgomery(BigNum(mont.one()));
    WordVector a(s), acc = mont.one();
    mont.multiply(a.data(), m.data(), rr.data());
    for (std::size_t i = e.bitLength(); i-- > 0;) {
        mont.multiply(acc.data(), acc.data(), acc.data());
        if (e.bit(i))
            mont.multiply(acc.data(), acc.data(), a.data());
    }
    const WordVector unit = BigNum(1).wordsPadded(s);
    mont.multiply(acc.data(), acc.data(), unit.data());
    const WordVector expected = target.wordsPadded(s);
    const Word same = bignum::equalWordsMask(acc.data(), expected.data(), s);
    secureWipe(a.data(), a.size() * sizeof(Word));
    secureWipe(acc.data(), acc.size() * sizeof(Word));
    return declassify(same) != 0;
}

std::vector<std::uint8_t> toBytes(WordVector& m, std::size_t k)
{
    std::vector<std::uint8_t> out(k, 0);
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t fromEnd = k - 1 - i;
        if (fromEnd / 8 < m.size())
            out[i] = static_cast<std::uint8_t>(m[fromEnd / 8] >> (8 * (fromEnd % 8)));
    }
    secureWipe(m.data(), m.size() * sizeof(Word));
    return out;
}

} // namespace

std::vector<std::uint8_t> privateOperation(const BigNum& n, const BigNum& e, const BigNum& d, const BigNum& x,
                                           std::size_t k)
{
    const Montgomery mont(n);
    BigNum r, inverse;
    if (e.bitLength() > 1 && e < n && blindingFactor(n, r, inverse)) {
        const BigNum blindedInput = (x * mont.powerModPublic(r, e)) % n;
        WordVector m = mont.powerModConstantTimeWords(blindedInput, d, 8 * k);
        // An e that does not belong to d would unblind to garbage; such a
        // key is then used as it is, unblinded, as before.
        if (raisesTo(mont, m, e, blindedInput)) {
            // multiply() divides by R, which the Montgomery form of r^-1 makes up for.
            const WordVector unblind = mont.toMontgomery(inverse);
            mont.multiply(m.data(), m.data(), unblind.data());
            return toBytes(m, k);
        }
        secureWipe(m.data(), m.size() * sizeof(Word));
    }
    WordVector m = mont.powerModConstantTimeWords(x, d, 8 * k);
    return toBytes(m, k);
}

} // namespace cryvault::rsa
