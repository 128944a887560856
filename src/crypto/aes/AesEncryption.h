#pragma once

#include "AesKeyProperty.h"

#include "crypto/ByteStream.h"
#include "crypto/CipherOptions.h"
#include "crypto/CryptEngine.h"
#include "crypto/TextForm.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace cryvault {

enum class TAESType { atECB, atCBC, atOFB, atCTR };

// AES (FIPS 197) with 128-, 192- or 256-bit keys in ECB, CBC, OFB or CTR
// (SP 800-38A), PKCS7 padding or none, on texts, streams and files. The
// text and stream forms produce the same bytes:
//
//   [IV, 16 bytes: not ECB and IVMode rand] [the enciphered (padded) text]
//
// with no header or integrity check. Malformed cipher input is refused with
// -212 (shorter than its carried IV), -207 (not whole blocks, or a CTR text
// with PKCS7 that is not whole blocks) or -208 (bad or missing padding).
class TAESEncryption : public TCryptEngine {
public:
    static constexpr std::size_t ChunkSize = 160000;
    static constexpr std::size_t IVSize = 16;

    TAESEncryption() = default;
    TAESEncryption(TAESKeyLength keyLength, std::u16string_view key, TAESType mode, TPaddingMode padding,
                   TConvertType outputFormat, TUnicode uni);
    TAESEncryption(TAESKeyLength keyLength, std::u16string_view key, TAESType mode, TPaddingMode padding,
                   TConvertType outputFormat, TUnicode uni, std::u16string_view iv);

    TAESKeyLength keyLength() const { return m_key.keyLength(); }
    void setKeyLength(TAESKeyLength length) { m_key.setKeyLength(length); }
    int keyBits() const { return m_key.keyBits(); }
    std::u16string key() const { return m_key.key(); }
    void setKey(std::u16string_view key) { m_key.setKey(key); }
    TAESType AType() const { return m_mode; }
    void setAType(TAESType mode) { m_mode = mode; }
    TConvertType outputFormat() const { return m_format; }
    void setOutputFormat(TConvertType format) { m_format = format; }
    TIVMode IVMode() const { return m_ivMode; }
    void setIVMode(TIVMode mode) { m_ivMode = mode; }
    std::u16string IV() const { return m_iv; }
    // An empty text is ignored; another length than 16 is refused.
    void setIV(std::u16string_view iv);
    TPaddingMode paddingMode() const { return m_padding; }
    void setPaddingMode(TPaddingMode padding) { m_padding = padding; }
    TUnicode Unicode() const { return m_unicode; }
    void setUnicode(TUnicode uni) { m_unicode = uni; }

    std::u16string Encrypt(std::u16string_view s);
    // Raises ECryptoPack for every failure.
    std::u16string Decrypt(std::u16string_view s);
    // Returns the failure code instead (0 on success); o is then empty.
    int Decrypt(std::u16string_view s, std::u16string& o);

    void EncryptStream(ByteStream& s, ByteStream& o);
    // Returns 0, or -208 when the final padding is bad (that block is then
    // not written); other failures raise.
    int DecryptStream(ByteStream& s, ByteStream& o);
    void EncryptFileW(const std::filesystem::path& s, const std::filesystem::path& o);
    int DecryptFileW(const std::filesystem::path& s, const std::filesystem::path& o);

private:
    bool carriesIV() const { return m_mode != TAESType::atECB && m_ivMode == TIVMode::rand; }
    ByteBuffer ivForEncryption() const;
    ByteBuffer userIV() const;
    int decryptBytes(const ByteBuffer& cipher, ByteBuffer& plain) const;

    AesKeyProperty m_key;
    TAESType m_mode = TAESType::atCBC;
    TConvertType m_format = TConvertType::hexa;
    TIVMode m_ivMode = TIVMode::rand;
    std::u16string m_iv;
    TPaddingMode m_padding = TPaddingMode::PKCS7;
    TUnicode m_unicode = TUnicode::yesUni;
};

} // namespace cryvault
