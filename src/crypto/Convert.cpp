/*
 * Implements TConvert, which moves data between UTF-16 text, bytes and the text forms that
 * textform encodes. Text becomes bytes in one of two ways: as UTF-8 through utf8Buffer (yesUni),
 * or as one byte per code unit with Windows-1252 for units above 255 through noUniBuffer (noUni).
 * CharToFormat then encodes those bytes in the current form, and decoding runs the same steps
 * backwards. All the form-to-form helpers go through ConvertForm, which rewrites m_type while it
 * runs and relies on FormSwitch to restore it.
 */
#include "Convert.h"

#include "Base58.h"
#include "Charset.h"
#include "CryptoError.h"
#include "RandomSource.h"

#include <algorithm>

namespace cryvault {
namespace {

// Sets a converter's form for one scope and restores the old one on leaving,
// also by an exception.
class FormSwitch {
public:
    explicit FormSwitch(TConvert& convert)
        : m_convert(convert),
          m_saved(convert.AType())
    {
    }
    ~FormSwitch() { m_convert.setAType(m_saved); }
    FormSwitch(const FormSwitch&) = delete;
    FormSwitch& operator=(const FormSwitch&) = delete;

private:
    TConvert& m_convert;
    TConvertType m_saved;
};

ByteBuffer utf8Buffer(std::u16string_view str)
{
    // The UTF-8 copy holds the text outside the ByteBuffer, so it is wiped once copied, before the
    // string releases its storage.
    std::string utf8 = charset::toUtf8(str);
    ByteBuffer buffer(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
    secureWipe(utf8.data(), utf8.size());
    return buffer;
}

ByteBuffer noUniBuffer(std::u16string_view str)
{
    // Same mapping as charset::toNoUni, but built in a WipingAllocator vector instead of a plain
    // one before the copy into the ByteBuffer.
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> bytes(str.size());
    for (std::size_t i = 0; i < str.size(); ++i)
        bytes[i] = str[i] < 0x100 ? static_cast<std::uint8_t>(str[i]) : charset::toWindows1252(str[i]);
    return ByteBuffer(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

} // namespace

std::u16string TConvert::CharToFormat(std::span<const std::uint8_t> bytes) const
{
    return textform::encode(m_type, bytes);
}

std::u16string TConvert::CharToFormat(const std::uint8_t* charstring, std::size_t charlen) const
{
    // An empty input may come with a null pointer; only a null pointer with a non-zero length is
    // refused.
    if (charlen == 0)
        return CharToFormat(std::span<const std::uint8_t>());
    if (charstring == nullptr)
        throw ECryptoPack(ErrorCode::NullPointer);
    return CharToFormat(std::span(charstring, charlen));
}

ByteBuffer TConvert::FormatToChar(std::u16string_view str) const
{
    return textform::decode(m_type, str);
}

std::size_t TConvert::CharLength(std::u16string_view charstring) const
{
    return textform::decodedLength(m_type, charstring);
}

std::size_t TConvert::OutputFormatLength(std::size_t charlen) const
{
    return textform::encodedLength(m_type, charlen) + 1;
}

ByteBuffer TConvert::StringToBuffer(std::u16string_view str, TUnicode u, std::size_t& msgLen) const
{
    // msgLen is the byte count, so it depends on the encoding: U+00E9 gives 2 bytes with yesUni
    // and 1 with noUni.
    ByteBuffer buffer = u == TUnicode::yesUni ? utf8Buffer(str) : noUniBuffer(str);
    msgLen = buffer.size();
    return buffer;
}

ByteBuffer TConvert::StringToBufferA(std::u16string_view str, TUnicode u) const
{
    std::size_t ignored = 0;
    return StringToBuffer(str, u, ignored);
}

ByteBuffer TConvert::StringToPAnsiChar(std::u16string_view str) const
{
    return noUniBuffer(str);
}

ByteBuffer TConvert::UnicodeToPAnsiChar(std::u16string_view str) const
{
    return utf8Buffer(str);
}

std::size_t TConvert::PAnsiCharFromUnicodeLength(std::u16string_view str) const
{
    return charset::utf8Length(str);
}

std::vector<std::uint8_t> TConvert::StringToByteArray(std::u16string_view str) const
{
    return charset::toNoUni(str);
}

int TConvert::TestUnicode(std::u16string_view str) const
{
    // Any unit above 0xFF counts, surrogates included, so every character outside the first 256
    // code points gives 1.
    return std::any_of(str.begin(), str.end(), [](char16_t c) { return c > 0xFF; }) ? 1 : 0;
}

std::u16string TConvert::StringToUnicode(std::u16string_view str) const
{
    // Takes the noUni bytes of the units and decodes them as UTF-8. Units 0xC3 0xA9 give U+00E9,
    // and malformed sequences become U+FFFD.
    const ByteBuffer bytes = noUniBuffer(str);
    return charset::fromUtf8(bytes.bytes());
}

std::u16string TConvert::StringToFormat(std::u16string_view charstring) const
{
    return CharToFormat(noUniBuffer(charstring).bytes());
}

std::u16string TConvert::FormatToString(std::u16string_view str) const
{
    // Raw text is returned unchanged, without any byte step.
    if (m_type == TConvertType::raw)
        return std::u16string(str);
    // Each decoded byte becomes one code unit of the same value.
    return charset::bytesToUnits(FormatToChar(str).bytes());
}

std::u16string TConvert::UnicodeStringToFormat(std::u16string_view str) const
{
    return CharToFormat(utf8Buffer(str).bytes());
}

std::u16string TConvert::FormatToUnicodeString(std::u16string_view str) const
{
    // The inverse of UnicodeStringToFormat: decodes the form to byte-valued units, then reads
    // those as UTF-8.
    return StringToUnicode(FormatToString(str));
}

std::u16string TConvert::ConvertForm(std::u16string_view str, TConvertType from, TConvertType to)
{
    // The guard exists before m_type changes, so even a decode failure in FormatToChar leaves the
    // caller's form in place.
    FormSwitch restore(*this);
    m_type = from;
    const ByteBuffer bytes = FormatToChar(str);
    m_type = to;
    // For example, Base64ToHexa decodes the base64 text to bytes such as 01 02 and encodes those
    // two bytes in hexa.
    return CharToFormat(bytes.bytes());
}

std::u16string TConvert::Base64ToHexa(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base64, TConvertType::hexa);
}
std::u16string TConvert::HexaToBase64(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::hexa, TConvertType::base64);
}
std::u16string TConvert::Base64ToBase64url(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base64, TConvertType::base64url);
}
std::u16string TConvert::Base64urlToBase64(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base64url, TConvertType::base64);
}
std::u16string TConvert::Base64urlToHexa(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base64url, TConvertType::hexa);
}
std::u16string TConvert::HexaToBase64url(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::hexa, TConvertType::base64url);
}
std::u16string TConvert::Base32ToHexa(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base32, TConvertType::hexa);
}
std::u16string TConvert::HexaToBase32(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::hexa, TConvertType::base32);
}
std::u16string TConvert::Base32ToBase64url(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base32, TConvertType::base64url);
}
std::u16string TConvert::Base64urlToBase32(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base64url, TConvertType::base32);
}
std::u16string TConvert::Base32ToBase64(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base32, TConvertType::base64);
}
std::u16string TConvert::Base64ToBase32(std::u16string_view s)
{
    return ConvertForm(s, TConvertType::base64, TConvertType::base32);
}

std::u16string TConvert::KeyRSAOpenSSLToKeyTRSAEncSign(std::u16string_view strKey)
{
    // Raw has no byte encoding to reverse, so the result is empty and nothing is decoded.
    if (m_type == TConvertType::raw)
        return {};
    // Through bytes, which is what reversing the hexa digit pairs amounts to.
    const ByteBuffer bytes = FormatToChar(strKey);
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> reversed(bytes.begin(), bytes.end());
    // Bytes 01 02 03 become 03 02 01. Reversing twice restores the input, so one body serves both
    // directions.
    std::reverse(reversed.begin(), reversed.end());
    return CharToFormat(std::span<const std::uint8_t>(reversed.data(), reversed.size()));
}

std::u16string TConvert::KeyTRSAEncSignToKeyRSAOpenSSL(std::u16string_view strKey)
{
    return KeyRSAOpenSSLToKeyTRSAEncSign(strKey);
}

std::u16string TConvert::Base58Encode(std::uint64_t value)
{
    return base58::encode(value);
}
std::uint64_t TConvert::Base58Decode(std::u16string_view encoded)
{
    return base58::decode(encoded);
}

std::u16string TConvert::TBytesToString(std::span<const std::uint8_t> t)
{
    return charset::bytesToUnits(t);
}

std::vector<std::uint8_t> TConvert::StringToTBytes(std::u16string_view str)
{
    // The UTF-8 length exceeds the unit count exactly when some unit is 0x80 or above. Lone
    // surrogates count too, since they are measured as U+FFFD. For example, "aé" gives 3 > 2 and
    // throws.
    if (charset::utf8Length(str) > str.size())
        throw ECryptoPack("Misuse of this function: Unicode characters are not accepted!");
    std::vector<std::uint8_t> bytes(str.size());
    // After the check every unit is below 0x80, so narrowing keeps its value.
    std::transform(str.begin(), str.end(), bytes.begin(), [](char16_t c) { return static_cast<std::uint8_t>(c); });
    return bytes;
}

std::u16string TConvert::RandomString(std::size_t len) const
{
    ByteBuffer bytes(len);
    // A non-zero status from the generator is thrown as the error code itself.
    const std::int32_t status = RandomBytes(bytes.data(), len);
    if (status != 0)
        throw ECryptoPack(status);
    // len counts random bytes before encoding, not characters of the result.
    return CharToFormat(bytes.bytes());
}

} // namespace cryvault
