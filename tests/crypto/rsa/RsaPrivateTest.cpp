// The private operation against the plain modular power, with and without
// the blinding that a matching public exponent allows.
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/bignum/Montgomery.h"
#include "crypto/rsa/RsaKeyGeneration.h"
#include "crypto/rsa/RsaPrivate.h"

#include <gtest/gtest.h>

using namespace cryvault;
using bignum::BigNum;

TEST(RsaPrivateOperation, GivesXToTheDWithAnyPublicExponent)
{
    const rsa::RsaKeyPair key = rsa::generateKeyPair(1024);
    const std::size_t k = 128;
    const bignum::Montgomery mont(key.n);
    // Inputs: 0, 1, n-1 and a few others; exponents: the key's own (blinded),
    // none, a wrong one and one not below n (both unblinded).
    const BigNum wrongE(65539);
    std::vector<BigNum> inputs = {BigNum(), BigNum(1), key.n - BigNum(1), BigNum(0x123456789ABCDEFULL)};
    inputs.push_back((key.n * BigNum(7)) / BigNum(11));
    for (const BigNum& x : inputs) {
        const std::vector<std::uint8_t> expected = mont.powerModPublic(x, key.d).toBytesBigEndian(k);
        for (const BigNum* e : {&key.e, static_cast<const BigNum*>(nullptr), &wrongE, &key.n}) {
            const BigNum none;
            EXPECT_EQ(rsa::privateOperation(key.n, e ? *e : none, key.d, x, k), expected)
                << "e "
                << (e == &key.e        ? "of the key"
                        : e == &wrongE ? "wrong"
                        : e            ? "n"
                                       : "none");
        }
    }
}

TEST(RsaPrivateOperation, BlindsOnlyWithTheKeysOwnExponent)
{
    // The blinding factor is the only randomness: a failing generator shows
    // whether it was drawn, and must be reported rather than skipped.
    const rsa::RsaKeyPair key = rsa::generateKeyPair(1024);
    const BigNum x(42);
    testhooks::forceRandomFailure(true);
    EXPECT_THROW(rsa::privateOperation(key.n, key.e, key.d, x, 128), ECryptoPack);
    EXPECT_NO_THROW(rsa::privateOperation(key.n, BigNum(), key.d, x, 128));
    testhooks::forceRandomFailure(false);
}
