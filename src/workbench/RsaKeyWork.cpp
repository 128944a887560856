/*
 * Runs RSA key work on engines of its own rather than the window's. Each operation builds a
 * TRSAEncSign, either bare or copied from the settings passed in. It loads key field texts into
 * that engine after converting them with TConvert, and returns either a result text or the key
 * texts as a shared KeyTexts. Key texts are wiped when KeyTexts or the temporary EngineText goes.
 * sign and verify copy the scratch engine's PSS salt length back into the settings they were
 * given.
 */
#include "RsaKeyWork.h"

#include "crypto/CryptEngine.h"
#include "crypto/SecureWipe.h"
#include "crypto/TextForm.h"
#include "crypto/rsa/RsaKeyFile.h"

using namespace cryvault;

namespace RsaKeyWork {

namespace {

// A scratch engine with the settings of the window's engine; it overwrites
// the keys it received when it goes.
std::unique_ptr<TRSAEncSign> scratchLike(const TRSAEncSign& settings)
{
    auto engine = std::make_unique<TRSAEncSign>();
    engine->setKeyLength(settings.keyLength());
    engine->setOutputFormat(settings.outputFormat());
    engine->setHashFunction(settings.hashFunction());
    engine->setUnicode(settings.Unicode());
    engine->setConstantTime(settings.constantTime());
    engine->setEncType(settings.encType());
    engine->setSignType(settings.signType());
    engine->setPssSaltLen(settings.pssSaltLen());
    return engine;
}

// The engine form of a key field's text; empty stays empty, so the engine
// reports the missing number in its own words.
struct EngineText {
    std::u16string text;
    EngineText(TConvert& convert, const std::u16string& field)
    {
        if (!field.empty())
            text = convert.KeyRSAOpenSSLToKeyTRSAEncSign(field);
    }
    // In setKeys each EngineText is a temporary, so its converted text is wiped at the end of the
    // statement that hands it to the engine.
    ~EngineText() { wipe(text); }
    // Without copies, each converted text has a single holder that wipes it.
    EngineText(const EngineText&) = delete;
    EngineText& operator=(const EngineText&) = delete;
};

enum class Exponent { Public, Private, Both };

void setKeys(TRSAEncSign& engine, const KeyTexts& keys, Exponent exponent)
{
    TConvert convert(engine.outputFormat());
    engine.setModulus(EngineText(convert, keys.modulus).text);
    // The modulus is always loaded. Public skips the private exponent, Private skips the public
    // one, and Both loads both.
    if (exponent != Exponent::Private)
        engine.setPublicExponent(EngineText(convert, keys.publicExponent).text);
    if (exponent != Exponent::Public)
        engine.setPrivateExponent(EngineText(convert, keys.privateExponent).text);
}

// The key fields' texts of the key an engine holds.
SharedKeyTexts textsOf(const TRSAEncSign& engine)
{
    TConvert convert(engine.outputFormat());
    auto keys = std::make_shared<KeyTexts>();
    keys->keyLength = engine.keyLength();
    keys->modulus = convert.KeyTRSAEncSignToKeyRSAOpenSSL(engine.modulus());
    // An engine without a private exponent, as after importing a public key, leaves
    // privateExponent empty instead of converting an empty text.
    if (!engine.PrivateExponent().empty())
        keys->privateExponent = convert.KeyTRSAEncSignToKeyRSAOpenSSL(engine.PrivateExponent());
    keys->publicExponent = convert.KeyTRSAEncSignToKeyRSAOpenSSL(engine.PublicExponent());
    return keys;
}

int column(int position)
{
    // Positions 0 to 2 keep their own column; any other position, -1 included, falls to column 3.
    return position >= 0 && position <= 2 ? position : 3;
}

} // namespace

KeyTexts::~KeyTexts()
{
    wipe(modulus);
    wipe(privateExponent);
    wipe(publicExponent);
}

void wipe(std::u16string& text) noexcept
{
    // The size is in bytes, two per char16_t. clear() then drops the overwritten characters.
    secureWipe(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

SharedKeyTexts generate(TRSAKeyLength keyLength, TConvertType format, const std::atomic<bool>* abandoned)
{
    TRSAEncSign engine;
    engine.setKeyLength(keyLength);
    engine.setOutputFormat(format);
    engine.GenerateKeys();
    // Generation always runs to the end. The flag is read only afterwards, so an abandoned run
    // throws instead of returning its keys.
    if (abandoned && abandoned->load())
        throw EOperationCancelled();
    return textsOf(engine);
}

SharedKeyTexts import(std::span<const std::uint8_t> bytes, std::optional<std::u16string_view> passphrase,
                      TConvertType format)
{
    TRSAEncSign engine;
    engine.setOutputFormat(format);
    // No key length is set beforehand; textsOf takes whatever length the engine holds after the
    // import.
    engine.ImportKey(bytes, passphrase);
    return textsOf(engine);
}

bool isEncryptedPrivateKey(std::span<const std::uint8_t> bytes)
{
    return rsa::keyFileKind(bytes) == rsa::KeyFileKind::EncryptedPrivateKey;
}

ByteBuffer exportPem(const KeyTexts& keys, TConvertType format, ExportKind kind,
                     std::optional<std::u16string_view> passphrase)
{
    TRSAEncSign engine;
    engine.setKeyLength(keys.keyLength);
    engine.setOutputFormat(format);
    if (kind == ExportKind::PublicKey) {
        setKeys(engine, keys, Exponent::Public);
        // A public export loads only the modulus and the public exponent; the private exponent is
        // never handed to the engine.
        return engine.ExportPublicKey(TKeyFileEncoding::pem);
    }
    setKeys(engine, keys, Exponent::Both);
    return engine.ExportPrivateKey(TKeyFileEncoding::pem, passphrase);
}

std::optional<TRSAKeyLength> keyLengthOfModulus(std::u16string_view modulus, TConvertType format)
{
    const ByteBuffer bytes = textform::decode(format, modulus);
    std::size_t length = bytes.size();
    // Leading zero bytes are not counted. For example, a 257-byte decoding that starts with 0 has
    // length 256 and gives kl2048.
    for (std::size_t i = 0; i < bytes.size() && bytes[i] == 0; ++i)
        --length;
    switch (length) {
    case 256: return TRSAKeyLength::kl2048;
    case 384: return TRSAKeyLength::kl3072;
    case 512: return TRSAKeyLength::kl4096;
    // Any other length, including that of an empty text, has no matching key length.
    default: return std::nullopt;
    }
}

std::u16string reencode(TConvert& convert, int from, int to, std::u16string_view text)
{
    using Conversion = std::u16string (TConvert::*)(std::u16string_view);
    // [new][old], positions 0 hexa, 1 base64, 2 base64url, 3 base32.
    static constexpr Conversion Table[4][4] = {
        {nullptr, &TConvert::Base64ToHexa, &TConvert::Base64urlToHexa, &TConvert::Base32ToHexa},
        {&TConvert::HexaToBase64, nullptr, &TConvert::Base64urlToBase64, &TConvert::Base32ToBase64},
        {&TConvert::HexaToBase64url, &TConvert::Base64ToBase64url, nullptr, &TConvert::Base32ToBase64url},
        {&TConvert::HexaToBase32, &TConvert::Base64ToBase32, &TConvert::Base64urlToBase32, nullptr},
    };
    // The table is indexed [to][from], so from 1 to 0 picks Base64ToHexa. Equal columns give
    // nullptr, and the text comes back unchanged; the same holds for two out-of-range positions,
    // which both fall to column 3.
    const Conversion conversion = Table[column(to)][column(from)];
    if (!conversion || text.empty())
        return std::u16string(text);
    return (convert.*conversion)(text);
}

std::u16string encrypt(const TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view text)
{
    const auto engine = scratchLike(settings);
    setKeys(*engine, keys, Exponent::Public);
    // The engine is a scratch copy, so the keys loaded here never reach the engine whose settings
    // were passed in.
    return engine->Encrypt(text);
}

std::u16string decrypt(const TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view cipherText)
{
    const auto engine = scratchLike(settings);
    setKeys(*engine, keys, Exponent::Private);
    return engine->Decrypt(cipherText);
}

std::u16string sign(TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view text)
{
    const auto engine = scratchLike(settings);
    setKeys(*engine, keys, Exponent::Private);
    std::u16string signature = engine->Sign(text);
    // The salt length the scratch engine holds after signing is copied back, so the caller's
    // engine keeps that value for later operations.
    settings.setPssSaltLen(engine->pssSaltLen());
    return signature;
}

std::int32_t verify(TRSAEncSign& settings, const KeyTexts& keys, std::u16string_view text,
                    std::u16string_view signature)
{
    const auto engine = scratchLike(settings);
    setKeys(*engine, keys, Exponent::Public);
    // The result is returned exactly as the engine gives it, and the salt length is copied back as
    // in sign.
    const std::int32_t result = engine->Verify(text, signature);
    settings.setPssSaltLen(engine->pssSaltLen());
    return result;
}

} // namespace RsaKeyWork
