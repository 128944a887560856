/*
 * Turns each panel's selector positions and texts into engine enums and sizes, and writes them
 * into the matching engine, with one public setter per algorithm. The symmetric setters set mode,
 * key length and output format first and hand over the key last, so the engine checks the key
 * against the length it was just given. Every key passes through applyKey, which wipes its UTF-16
 * copy whether setKey returns or throws. The SHA3 setter can throw while reading the SHAKE byte
 * count, after its type and format have already been written.
 */
#include "EngineSetup.h"

#include "crypto/SecureWipe.h"

#include <limits>
#include <stdexcept>
#include <string>

using namespace cryvault;

namespace {

constexpr int GcmTagBits = 128;
constexpr int BitsPerByte = 8;

// Hands the key text to the engine and wipes the temporary copy.
template<typename Engine>
void applyKey(Engine& engine, const QString& key)
{
    // The copy is wiped on both paths, and on a throw before the rethrow, so a key the engine
    // rejects is wiped as well. The byte count is text.size() * sizeof(char16_t): 16 characters
    // give 32 bytes.
    std::u16string text = key.toStdU16String();
    try {
        engine.setKey(text);
    } catch (...) {
        secureWipe(text.data(), text.size() * sizeof(char16_t));
        throw;
    }
    secureWipe(text.data(), text.size() * sizeof(char16_t));
}

TAESType aesModeAt(int position)
{
    switch (position) {
    case 0: return TAESType::atECB;
    case 1: return TAESType::atCBC;
    case 2: return TAESType::atOFB;
    default: return TAESType::atCTR;
    }
}

// Any unlisted position falls to 128 bits here but to 256 bits in gcmKeyLengthAt. The same
// out-of-range position therefore gives the two AES engines different lengths.
TAESKeyLength aesKeyLengthAt(int position)
{
    switch (position) {
    case 1: return TAESKeyLength::kl192;
    case 2: return TAESKeyLength::kl256;
    default: return TAESKeyLength::kl128;
    }
}

TAESKeyLength gcmKeyLengthAt(int position)
{
    switch (position) {
    case 0: return TAESKeyLength::kl128;
    case 1: return TAESKeyLength::kl192;
    default: return TAESKeyLength::kl256;
    }
}

TSPECKType speckModeAt(int position)
{
    switch (position) {
    case 0: return TSPECKType::stECB;
    case 1: return TSPECKType::stCBC;
    default: return TSPECKType::stOFB;
    }
}

struct SpeckShape {
    TSPECKWordSizeBits wordSize;
    TSPECKKeySizeWords keyWords;
};

// Each position sets the word size and the key's word count together. Position 3 gives 32-bit
// words with 3 key words, a 96-bit key.
SpeckShape speckShapeAt(int position)
{
    using W = TSPECKWordSizeBits;
    using K = TSPECKKeySizeWords;
    switch (position) {
    case 0: return {W::wsb16, K::ksw4};
    case 1: return {W::wsb24, K::ksw3};
    case 2: return {W::wsb24, K::ksw4};
    case 3: return {W::wsb32, K::ksw3};
    case 4: return {W::wsb32, K::ksw4};
    case 5: return {W::wsb48, K::ksw2};
    case 6: return {W::wsb48, K::ksw3};
    case 7: return {W::wsb64, K::ksw2};
    case 8: return {W::wsb64, K::ksw3};
    default: return {W::wsb64, K::ksw4};
    }
}

TRSAKeyLength rsaKeyLengthAt(int position)
{
    switch (position) {
    case 0: return TRSAKeyLength::kl2048;
    case 1: return TRSAKeyLength::kl3072;
    default: return TRSAKeyLength::kl4096;
    }
}

// The digest sizes of fixed-length SHA3: position 2 gives 384 bits.
int sha3DigestBitsAt(int position)
{
    switch (position) {
    case 0: return 224;
    case 1: return 256;
    case 2: return 384;
    default: return 512;
    }
}

// The SHAKE output size: a whole number of bytes, as bits.
int xofBitsFrom(const QString& byteCount)
{
    // Empty text and text with a fraction such as "12.5" both fail toLongLong, so they take the
    // first error.
    bool isNumber = false;
    const qlonglong bytes = byteCount.toLongLong(&isNumber);
    if (!isNumber)
        throw std::invalid_argument("'" + byteCount.toStdString() + "' is not a valid integer value");
    // Checking before the multiplication keeps bytes * 8 inside int. 268435455 bytes passes and
    // gives 2147483640 bits; 268435456 is refused.
    if (bytes > std::numeric_limits<int>::max() / BitsPerByte || bytes < std::numeric_limits<int>::min() / BitsPerByte)
        throw std::invalid_argument("'" + byteCount.toStdString() + "' is not a usable number of bytes");
    return static_cast<int>(bytes) * BitsPerByte;
}

TConvertType aesFormatAt(int position)
{
    switch (position) {
    case 0: return TConvertType::base32;
    case 1: return TConvertType::base64;
    case 2: return TConvertType::base64url;
    default: return TConvertType::hexa;
    }
}

// SPECK and Salsa pair their format entries with other encodings than the
// entries name ("base32" gives base64); stored settings and peers rely on it.
TConvertType speckFormatAt(int position)
{
    switch (position) {
    case 0: return TConvertType::hexa;
    case 1: return TConvertType::base64;
    case 2: return TConvertType::base64url;
    default: return TConvertType::base32;
    }
}

TConvertType rsaFormatAt(int position)
{
    switch (position) {
    case 0: return TConvertType::hexa;
    case 1: return TConvertType::base64;
    case 2: return TConvertType::base64url;
    default: return TConvertType::base32;
    }
}

void setGcmSettings(const AesPanelSettings& panel, TAESGCM& engine)
{
    // Each set-up fixes the tag at 128 bits, replacing the 16 that EngineSet's constructor gives
    // the engine.
    engine.setTagSizeBits(GcmTagBits);
    engine.setKeyLength(gcmKeyLengthAt(panel.keyLength));
    engine.setOutputFormat(aesFormatAt(panel.format));
}

} // namespace

namespace EngineSetup {

void SetAESEngine(const AesPanelSettings& panel, bool keepKey, TAESEncryption& engine)
{
    engine.setAType(aesModeAt(panel.mode));
    engine.setOutputFormat(aesFormatAt(panel.format));
    engine.setKeyLength(aesKeyLengthAt(panel.keyLength));
    // When keepKey is set, applyKey is skipped and the engine keeps the key it already holds, such
    // as a package key the caller is keeping there.
    if (!keepKey)
        applyKey(engine, panel.key);
}

void SetAESGCMEngine(const AesPanelSettings& panel, bool keepKey, TAESGCM& engine, TConvert& convert)
{
    setGcmSettings(panel, engine);
    convert.setAType(aesFormatAt(panel.format));
    if (!keepKey)
        applyKey(engine, panel.key);
}

void SetAESGCMEngineForDecryption(const AesPanelSettings& panel, TAESGCM& engine)
{
    setGcmSettings(panel, engine);
    applyKey(engine, panel.key);
}

void SetSPECKEngine(const SpeckPanelSettings& panel, TSPECKEncryption& engine)
{
    engine.setAType(speckModeAt(panel.mode));
    engine.setOutputFormat(speckFormatAt(panel.format));
    const SpeckShape shape = speckShapeAt(panel.keyLength);
    engine.setWordSizeBits(shape.wordSize);
    engine.setKeySizeWords(shape.keyWords);
    applyKey(engine, panel.key);
}

void SetSalsaEngine(const SalsaPanelSettings& panel, TSalsaEncryption& engine)
{
    // Position 0 gives a 128-bit key; every other position, including -1, gives 256. The encoding
    // comes from the SPECK table.
    engine.setKeyLength(panel.keyLength == 0 ? TSalsaKeyLength::skl128 : TSalsaKeyLength::skl256);
    engine.setOutputFormat(speckFormatAt(panel.format));
    applyKey(engine, panel.key);
}

void SetRSAEngine(const RsaPanelSettings& panel, TRSAEncSign& engine, TConvert& convert)
{
    engine.setKeyLength(rsaKeyLengthAt(panel.keyLength));
    const TConvertType format = rsaFormatAt(panel.format);
    engine.setOutputFormat(format);
    convert.setAType(format);
}

void SetSHA3Engine(const Sha3PanelSettings& panel, TSHA3Hash& engine)
{
    // Type 0 is fixed-size SHA3, sized from the length list. Any other type is the extendable
    // output, sized from the byte-count text: "64" gives 512 bits. Version is 256 for size 0 and
    // 512 for every other size.
    const TSHA3Type type = panel.type == 0 ? TSHA3Type::tsha : TSHA3Type::txof;
    engine.setAType(type);
    engine.setOutputFormat(rsaFormatAt(panel.format)); // SHA3's format entries pair as RSA's do
    engine.setHashSizeBits(type == TSHA3Type::tsha ? sha3DigestBitsAt(panel.length) : xofBitsFrom(panel.outputBytes));
    engine.setVersion(panel.size == 0 ? 256 : 512);
}

} // namespace EngineSetup
