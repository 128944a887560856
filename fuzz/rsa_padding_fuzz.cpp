// The RSA paddings on hostile encoded messages: OAEP and PKCS#1 v1.5
// decryption, PSS and v1.5 signature checks. Each answers yes or no without
// reading outside its input, and accepts what its own encoder made.
#include "FuzzSupport.h"

#include "crypto/ByteBuffer.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha256.h"
#include "crypto/hash/Sha512.h"
#include "crypto/rsa/RsaPadding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace cryvault;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    std::unique_ptr<HashFunction> hash;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: hash = std::make_unique<Sha1>(); break;
    case 1: hash = std::make_unique<Sha256>(256); break;
    case 2: hash = std::make_unique<Sha512>(384); break;
    default: hash = std::make_unique<Sha512>(512); break;
    }
    // Short moduli as well as real ones reach every length check.
    const std::size_t k = in.ConsumeIntegralInRange<std::size_t>(1, 512);
    const std::size_t saltLength = in.ConsumeIntegralInRange<std::size_t>(0, 80);
    const std::vector<std::uint8_t> label = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 16));
    const std::vector<std::uint8_t> message = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
    std::vector<std::uint8_t> encoded = in.ConsumeRemainingBytes<std::uint8_t>();
    encoded.resize(k);

    ByteBuffer out;
    (void)rsa::decodeOaep(*hash, encoded, label, out);
    (void)rsa::decodePkcs1Encryption(encoded, out);
    const std::size_t emBits = 8 * k - 1 - (encoded[0] & 7);
    (void)rsa::verifyPss(*hash, message, std::span(encoded).subspan(0, (emBits + 7) / 8), saltLength, emBits);
    (void)(rsa::encodePkcs1Signature(*hash, message, k) == encoded);

    // Our own encodings are accepted and give the message back.
    if (message.size() + 2 * hash->outputLength() + 2 <= k) {
        ByteBuffer back;
        FUZZ_CHECK(rsa::decodeOaep(*hash, rsa::encodeOaep(*hash, message, label, k), label, back));
        FUZZ_CHECK(back.toVector() == message);
    }
    if (message.size() + 11 <= k) {
        ByteBuffer back;
        FUZZ_CHECK(rsa::decodePkcs1Encryption(rsa::encodePkcs1Encryption(message, k), back));
        FUZZ_CHECK(back.toVector() == message);
    }
    const auto pss = rsa::encodePss(*hash, message, saltLength, emBits);
    if (!pss.empty())
        FUZZ_CHECK(rsa::verifyPss(*hash, message, pss, saltLength, emBits));
    return 0;
}
