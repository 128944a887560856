// Every engine's decryption of hostile input, in the text and the stream
// form, under settings drawn from the input: no crash, no undefined
// behaviour, the two forms agree, and what an engine encrypts it decrypts.
#include "FuzzSupport.h"

#include "crypto/ByteStream.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/TextForm.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/speck/SPECKEncryption.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::u16string units(const Bytes& bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}
Bytes bytesOf(const std::u16string& text)
{
    Bytes out;
    for (char16_t c : text)
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Returns true only when the call throws ECryptoPack or EFileError. Any other exception leaves the
// run, so the fuzzer reports it.
template<typename Call>
bool refused(Call call)
{
    try {
        call();
        return false;
    } catch (const ECryptoPack&) {
        return true;
    } catch (const EFileError&) {
        return true;
    }
}

void aes(FuzzedDataProvider& in)
{
    // Key length indices 0, 1 and 2 give keys of 16, 24 and 32 bytes through 16 + 8 * index.
    const auto keyLength = static_cast<TAESKeyLength>(in.ConsumeIntegralInRange(0, 2));
    const auto mode = static_cast<TAESType>(in.ConsumeIntegralInRange(0, 3));
    const auto padding = in.ConsumeBool() ? TPaddingMode::PKCS7 : TPaddingMode::nopadding;
    const bool userIv = in.ConsumeBool();
    const Bytes key = in.ConsumeBytes<std::uint8_t>(16 + 8 * static_cast<std::size_t>(keyLength));
    const Bytes iv = in.ConsumeBytes<std::uint8_t>(16);
    // When the input runs out, ConsumeBytes returns fewer bytes than asked. Such runs end here,
    // before an engine is built with a short key or IV.
    if (key.size() != 16 + 8 * static_cast<std::size_t>(keyLength) || iv.size() != 16)
        return;
    TAESEncryption engine(keyLength, units(key), mode, padding, TConvertType::hexa, TUnicode::noUni);
    if (userIv) {
        engine.setIVMode(TIVMode::userdefined);
        engine.setIV(units(iv));
    }
    const Bytes cipher = in.ConsumeRemainingBytes<std::uint8_t>();

    std::u16string text;
    int textCode = 0;
    // The text form gets the cipher as hex, the stream form gets the raw bytes. A throw counts as
    // code 1, so it compares with the other form as a failure.
    if (refused([&] { textCode = engine.Decrypt(textform::encode(TConvertType::hexa, cipher), text); }))
        textCode = 1;
    MemoryStream source(cipher), target;
    int streamCode = 0;
    if (refused([&] { streamCode = engine.DecryptStream(source, target); }))
        streamCode = 1;
    // Both forms must agree on success or failure. On success they must give the same bytes.
    FUZZ_CHECK((textCode == 0) == (streamCode == 0));
    if (textCode == 0)
        FUZZ_CHECK(bytesOf(text) == target.bytes());

    // The input as plain text: encrypted, it decrypts to itself.
    if (padding == TPaddingMode::PKCS7 || cipher.size() % 16 == 0) {
        // Without PKCS7 only whole 16-byte blocks are round-tripped. For example, 20 bytes with
        // nopadding skip this check, while 32 bytes take it.
        const std::u16string sealed = engine.Encrypt(units(cipher));
        std::u16string opened;
        FUZZ_CHECK(engine.Decrypt(sealed, opened) == 0);
        FUZZ_CHECK(bytesOf(opened) == cipher);
    }
}

void gcm(FuzzedDataProvider& in)
{
    TAESGCM engine;
    // The key length is set first and read back from the engine, so the key size at 95 follows the
    // engine's own value.
    engine.setKeyLength(static_cast<TAESKeyLength>(in.ConsumeIntegralInRange(0, 2)));
    const Bytes key = in.ConsumeBytes<std::uint8_t>(16 + 8 * static_cast<std::size_t>(engine.keyLength()));
    if (key.size() != 16 + 8 * static_cast<std::size_t>(engine.keyLength()))
        return;
    engine.setKey(units(key));
    // Tag sizes run from 8 to 128 bits in steps of 8; IV lengths at 103 run from 1 to 16 bytes.
    engine.setTagSizeBits(8 * in.ConsumeIntegralInRange(1, 16));
    engine.setUseOldGCM(in.ConsumeBool());
    engine.setUnicode(TUnicode::noUni);
    if (in.ConsumeBool()) {
        const int ivLength = in.ConsumeIntegralInRange(1, 16);
        const Bytes iv = in.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(ivLength));
        if (iv.size() != static_cast<std::size_t>(ivLength))
            return;
        engine.setIVMode(TIVMode::userdefined);
        engine.setIVLength(ivLength);
        engine.setIV(units(iv));
    }
    // The additional data, 0 to 40 bytes, is taken before the cipher, which gets everything that
    // is left.
    const Bytes aad = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 40));
    const Bytes cipher = in.ConsumeRemainingBytes<std::uint8_t>();
    std::u16string plain;
    const int code = engine.DecryptAndVerify(textform::encode(TConvertType::hexa, cipher), std::span(aad), plain);
    // Text decryption may fail only with a tag mismatch. No refused wrapper is used here, so a
    // throw ends the run.
    FUZZ_CHECK(code == 0 || code == ErrorCode::GcmTagMismatch);

    // The tag stream holds 16 zero bytes. The stream result is not checked, only that nothing
    // other than a refusal happens.
    MemoryStream source(cipher), target, tag(Bytes(16, 0)), aadStream(aad);
    const bool streamRefused = refused([&] { engine.DecryptAndVerifyFromStream(source, target, &aadStream, tag); });
    (void)streamRefused;

    // Sealed texts open, with the same additional data only.
    const std::u16string sealed = engine.EncryptAndGenerate(units(cipher), std::span(aad));
    std::u16string opened;
    // Only the result code is checked; the opened text is not compared with the input.
    FUZZ_CHECK(engine.DecryptAndVerify(sealed, std::span(aad), opened) == 0);
}

void speck(FuzzedDataProvider& in)
{
    struct Variant {
        int wordIndex, keyIndex, bits, words;
    };
    // Each entry gives a word-size index, a key-size index, the word width in bits and the key
    // length in words.
    constexpr Variant Variants[] = {{0, 2, 16, 4}, {1, 1, 24, 3}, {1, 2, 24, 4}, {2, 1, 32, 3}, {2, 2, 32, 4},
                                    {3, 0, 48, 2}, {3, 1, 48, 3}, {4, 0, 64, 2}, {4, 1, 64, 3}, {4, 2, 64, 4}};
    const Variant& v = Variants[in.ConsumeIntegralInRange(0, 9)];
    TSPECKEncryption engine;
    engine.setWordSizeBits(static_cast<TSPECKWordSizeBits>(v.wordIndex));
    engine.setKeySizeWords(static_cast<TSPECKKeySizeWords>(v.keyIndex));
    // Key bytes are bits * words / 8, so {1, 2, 24, 4} asks for 12 bytes.
    const Bytes key = in.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(v.bits * v.words / 8));
    if (key.size() != static_cast<std::size_t>(v.bits * v.words / 8))
        return;
    engine.setKey(units(key));
    engine.setAType(static_cast<TSPECKType>(in.ConsumeIntegralInRange(0, 2)));
    engine.setPaddingMode(in.ConsumeBool() ? TSPECKPaddingMode::PKCS7 : TSPECKPaddingMode::nopadding);
    engine.setUnicode(TUnicode::noUni);
    if (in.ConsumeBool()) {
        // The IV is bits / 4 bytes, two words, so 64-bit words take 16 bytes.
        const Bytes iv = in.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(v.bits / 4));
        if (iv.size() != static_cast<std::size_t>(v.bits / 4))
            return;
        engine.setIVMode(TSPECKIVMode::userdefined);
        engine.setIV(units(iv));
    }
    const Bytes cipher = in.ConsumeRemainingBytes<std::uint8_t>();
    std::u16string text;
    // Decrypt returns the text and signals failure only by throwing, so agreement is judged on
    // refusals.
    const bool textRefused = refused([&] { text = engine.Decrypt(textform::encode(TConvertType::hexa, cipher)); });
    MemoryStream source(cipher), target;
    const bool streamRefused = refused([&] { engine.DecryptStream(source, target); });
    FUZZ_CHECK(textRefused == streamRefused);
    if (!textRefused)
        FUZZ_CHECK(bytesOf(text) == target.bytes());
    // A block is bits / 4 bytes, so with 48-bit words and no padding only multiples of 12 bytes
    // are round-tripped.
    if (engine.paddingMode() == TSPECKPaddingMode::PKCS7 || cipher.size() % static_cast<std::size_t>(v.bits / 4) == 0)
        FUZZ_CHECK(bytesOf(engine.Decrypt(engine.Encrypt(units(cipher)))) == cipher);
}

void salsa(FuzzedDataProvider& in)
{
    TSalsaEncryption engine;
    engine.setKeyLength(in.ConsumeBool() ? TSalsaKeyLength::skl256 : TSalsaKeyLength::skl128);
    // The key is 32 bytes for skl256 and 16 bytes otherwise.
    const std::size_t keyBytes = engine.keyLength() == TSalsaKeyLength::skl256 ? 32 : 16;
    const Bytes key = in.ConsumeBytes<std::uint8_t>(keyBytes);
    if (key.size() != keyBytes)
        return;
    engine.setKey(units(key));
    engine.setUnicode(TUnicode::noUni);
    const bool legacy = in.ConsumeBool();
    const Bytes cipher = in.ConsumeRemainingBytes<std::uint8_t>();
    if (!legacy) // the legacy counters do not encrypt
        FUZZ_CHECK(bytesOf(engine.Decrypt(engine.Encrypt(units(cipher)))) == cipher);
    engine.setLegacyCounters(legacy);
    std::u16string text;
    const bool textRefused = refused([&] { text = engine.Decrypt(textform::encode(TConvertType::hexa, cipher)); });
    MemoryStream source(cipher), target;
    const bool streamRefused = refused([&] { engine.DecryptStream(source, target); });
    FUZZ_CHECK(textRefused == streamRefused);
    // With legacy counters only agreement on refusal is checked, not the bytes.
    if (!legacy && !textRefused)
        FUZZ_CHECK(bytesOf(text) == target.bytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // The first value, 0 to 3, picks the engine. The rest of the input supplies that engine's
    // settings and then its cipher.
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: aes(in); break;
    case 1: gcm(in); break;
    case 2: speck(in); break;
    default: salsa(in); break;
    }
    return 0;
}
