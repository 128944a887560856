// RSA key files in every form the library reads (PEM, DER or base64 of DER:
// PKCS#1 and SubjectPublicKeyInfo public keys, PKCS#1 and PKCS#8 private
// keys, encrypted PKCS#8, X.509 certificates): hostile bytes are refused
// with a message, and a key that is read writes back to one that reads the same.
#include "FuzzSupport.h"

#include "crypto/CryptoError.h"
#include "crypto/rsa/Pem.h"
#include "crypto/rsa/RSAEncSign.h"
#include "crypto/rsa/RsaKeyFile.h"

#include <cstdint>
#include <span>
#include <string>

using namespace cryvault;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    static const std::string passphrase = "fuzz";
    const std::span<const std::uint8_t> pass(reinterpret_cast<const std::uint8_t*>(passphrase.data()),
                                             passphrase.size());
    (void)pem::looksLikePem(bytes);
    try {
        (void)rsa::keyFileKind(bytes);
    } catch (const ECryptoPack&) {
    }
    try {
        (void)pem::decode(bytes);
    } catch (const ECryptoPack&) {
    }
    try {
        const rsa::KeyNumbers key = rsa::readKey(bytes, pass);
        // What was read writes back and reads again to the same numbers.
        const auto info = rsa::publicKeyInfo(key.n, key.e);
        const rsa::KeyNumbers again = rsa::readKey(info, std::nullopt);
        FUZZ_CHECK(again.n == key.n && again.e == key.e);
    } catch (const ECryptoPack&) {
    }
    try {
        TRSAEncSign engine;
        engine.ImportKey(bytes, u"fuzz");
    } catch (const ECryptoPack&) {
    }
    return 0;
}
