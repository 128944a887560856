#pragma once

#include "ByteBuffer.h"
#include "CryptBase.h"
#include "TextForm.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cryvault {

// Converter between bytes and the five text forms, between text and bytes
// (noUni and yesUni), and between the text forms themselves. Texts are UTF-16
// code units; every operation works in the current AType unless its name says
// otherwise. Not to be shared between concurrent callers: the form-to-form
// conversions switch AType while they run.
class TConvert : public TCryptBase {
public:
    TConvert() = default;
    explicit TConvert(TConvertType type)
        : m_type(type)
    {
    }

    TConvertType AType() const noexcept { return m_type; }
    void setAType(TConvertType type) noexcept { m_type = type; }

    // Bytes and text forms.
    std::u16string CharToFormat(std::span<const std::uint8_t> bytes) const;
    std::u16string CharToFormat(const std::uint8_t* charstring, std::size_t charlen) const;
    ByteBuffer FormatToChar(std::u16string_view str) const;
    std::size_t CharLength(std::u16string_view charstring) const;
    // Length of the encoded text of charlen bytes, plus one.
    std::size_t OutputFormatLength(std::size_t charlen) const;

    // Text to bytes.
    ByteBuffer StringToBuffer(std::u16string_view str, TUnicode u, std::size_t& msgLen) const;
    ByteBuffer StringToBufferA(std::u16string_view str, TUnicode u) const;
    ByteBuffer StringToPAnsiChar(std::u16string_view str) const;
    ByteBuffer UnicodeToPAnsiChar(std::u16string_view str) const;
    std::size_t PAnsiCharFromUnicodeLength(std::u16string_view str) const;
    std::vector<std::uint8_t> StringToByteArray(std::u16string_view str) const;
    // 1 when some code unit is above 255, else 0.
    int TestUnicode(std::u16string_view str) const;

    // Text to text.
    std::u16string StringToUnicode(std::u16string_view str) const;
    std::u16string StringToFormat(std::u16string_view charstring) const;
    std::u16string FormatToString(std::u16string_view str) const;
    std::u16string UnicodeStringToFormat(std::u16string_view str) const;
    std::u16string FormatToUnicodeString(std::u16string_view str) const;

    // Form to form; AType is restored afterwards, also when decoding fails.
    std::u16string ConvertForm(std::u16string_view str, TConvertType from, TConvertType to);
    std::u16string Base64ToHexa(std::u16string_view str);
    std::u16string HexaToBase64(std::u16string_view str);
    std::u16string Base64ToBase64url(std::u16string_view str);
    std::u16string Base64urlToBase64(std::u16string_view str);
    std::u16string Base64urlToHexa(std::u16string_view str);
    std::u16string HexaToBase64url(std::u16string_view str);
    std::u16string Base32ToHexa(std::u16string_view str);
    std::u16string HexaToBase32(std::u16string_view str);
    std::u16string Base32ToBase64url(std::u16string_view str);
    std::u16string Base64urlToBase32(std::u16string_view str);
    std::u16string Base32ToBase64(std::u16string_view str);
    std::u16string Base64ToBase32(std::u16string_view str);

    // Reverse the byte order of the number held in strKey: RSA numbers in
    // the engine's order (least significant byte first) and in the usual
    // order of OpenSSL keys. Both names do the same; raw gives "".
    std::u16string KeyRSAOpenSSLToKeyTRSAEncSign(std::u16string_view strKey);
    std::u16string KeyTRSAEncSignToKeyRSAOpenSSL(std::u16string_view strKey);

    static std::u16string Base58Encode(std::uint64_t value);
    static std::uint64_t Base58Decode(std::u16string_view encoded);

    static std::u16string TBytesToString(std::span<const std::uint8_t> t);
    // Throws for any code unit of 0x80 or above.
    static std::vector<std::uint8_t> StringToTBytes(std::u16string_view str);

    // len random bytes from the OS generator, encoded in AType; throws
    // ECryptoPack(ErrorCode::RandomFailed) when the generator fails.
    std::u16string RandomString(std::size_t len) const;

private:
    TConvertType m_type = TConvertType::hexa;
};

} // namespace cryvault
