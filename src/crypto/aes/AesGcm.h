#pragma once

#include "AesKeyProperty.h"

#include "crypto/ByteStream.h"
#include "crypto/CipherOptions.h"
#include "crypto/CryptEngine.h"
#include "crypto/TextForm.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace cryvault {

// AES in Galois/Counter Mode (SP 800-38D) on texts, streams and files.
//
// Text results, encoded in outputFormat (t = tagSizeBits / 8):
//   UseOldGCM false: encode(IV ‖ C ‖ T)         (IV, 12 bytes, only with IVMode rand)
//   UseOldGCM true:  encode(T) then encode(IV ‖ C), each padded on its own
// Streams and files: IV (rand only) and C to the output, T alone to the tag
// output. A tag mismatch is returned as -200, never raised; the decrypted
// text is delivered all the same and the caller decides what to do with it.
class TAESGCM : public TCryptEngine {
public:
    static constexpr std::size_t ChunkSize = 160000;
    static constexpr std::size_t RandomIVSize = 12;

    TAESGCM() = default;
    TAESGCM(TAESKeyLength keyLength, std::u16string_view key, int tagSizeBits, TConvertType outputFormat, TUnicode uni);
    TAESGCM(TAESKeyLength keyLength, std::u16string_view key, int tagSizeBits, TConvertType outputFormat, TUnicode uni,
            int ivLength, std::u16string_view iv);

    TAESKeyLength keyLength() const { return m_key.keyLength(); }
    void setKeyLength(TAESKeyLength length) { m_key.setKeyLength(length); }
    std::u16string key() const { return m_key.key(); }
    void setKey(std::u16string_view key) { m_key.setKey(key); }
    int tagSizeBits() const { return m_tagBits; }
    // A multiple of 8 from 8 to 128.
    void setTagSizeBits(int bits);
    TConvertType outputFormat() const { return m_format; }
    void setOutputFormat(TConvertType format) { m_format = format; }
    TIVMode IVMode() const { return m_ivMode; }
    void setIVMode(TIVMode mode) { m_ivMode = mode; }
    int IVLength() const { return m_ivLength; }
    // From 0 to 16.
    void setIVLength(int length);
    std::u16string IV() const { return m_iv; }
    // An empty text is ignored; another length than IVLength is refused.
    void setIV(std::u16string_view iv);
    TUnicode Unicode() const { return m_unicode; }
    void setUnicode(TUnicode uni) { m_unicode = uni; }
    bool UseOldGCM() const { return m_useOldGcm; }
    void setUseOldGCM(bool old) { m_useOldGcm = old; }

    std::u16string EncryptAndGenerate(std::u16string_view s, std::u16string_view a);
    // 0, or -200 when the tag does not match (o still gets the text).
    int DecryptAndVerify(std::u16string_view s, std::u16string_view a, std::u16string& o);
    // The same with additional data given as bytes, taken as they are (a
    // binary file's bytes would not survive the text conversion).
    std::u16string EncryptAndGenerate(std::u16string_view s, std::span<const std::uint8_t> a);
    int DecryptAndVerify(std::u16string_view s, std::span<const std::uint8_t> a, std::u16string& o);

    // addDataStream may be null: no AAD.
    void EncryptAndGenerateFromStream(ByteStream& inputStream, ByteStream& outputStream, ByteStream* addDataStream,
                                      ByteStream& tagStream);
    int DecryptAndVerifyFromStream(ByteStream& inputStream, ByteStream& outputStream, ByteStream* addDataStream,
                                   ByteStream& tagStream);

    // An empty addDataPath, or one that names no file, means no AAD.
    void EncryptAndGenerateFromFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                    const std::filesystem::path& addDataPath, const std::filesystem::path& tagPath);
    int DecryptAndVerifyFromFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                 const std::filesystem::path& addDataPath, const std::filesystem::path& tagPath);

private:
    std::size_t tagBytes() const { return static_cast<std::size_t>(m_tagBits / 8); }
    ByteBuffer ivForEncryption() const;
    ByteBuffer userIV() const;
    std::size_t tagTextLength() const;

    AesKeyProperty m_key;
    int m_tagBits = 128;
    TConvertType m_format = TConvertType::hexa;
    TIVMode m_ivMode = TIVMode::rand;
    int m_ivLength = 0;
    std::u16string m_iv;
    TUnicode m_unicode = TUnicode::yesUni;
    bool m_useOldGcm = false;
};

} // namespace cryvault
