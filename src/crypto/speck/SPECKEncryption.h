#pragma once

#include "crypto/ByteStream.h"
#include "crypto/CipherOptions.h"
#include "crypto/CryptEngine.h"
#include "crypto/TextForm.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace cryvault {

class SpeckCipher;

enum class TSPECKWordSizeBits { wsb16, wsb24, wsb32, wsb48, wsb64 };
enum class TSPECKKeySizeWords { ksw2, ksw3, ksw4 };
enum class TSPECKType { stECB, stCBC, stOFB };
using TSPECKIVMode = TIVMode;
using TSPECKPaddingMode = TPaddingMode;

// SPECK encryption of texts, streams and files in ECB, CBC or OFB with PKCS#7
// padding or none. With a random IV (CBC and OFB) the IV goes in front of the
// cipher text; text, stream and file forms hold the same bytes.
//
// Set wordSizeBits, then keySizeWords, then key: each is checked against the
// settings in force when it is assigned.
class TSPECKEncryption : public TCryptEngine {
public:
    static constexpr std::size_t ChunkBlocks = 10000;

    TSPECKEncryption() = default;
    TSPECKEncryption(TSPECKWordSizeBits wordSizeBits, TSPECKKeySizeWords keySizeWords, std::u16string_view key,
                     TSPECKType type, TConvertType outputFormat, TSPECKPaddingMode paddingMode, TUnicode uni);
    TSPECKEncryption(TSPECKWordSizeBits wordSizeBits, TSPECKKeySizeWords keySizeWords, std::u16string_view key,
                     TSPECKType type, TConvertType outputFormat, TSPECKPaddingMode paddingMode, TUnicode uni,
                     std::u16string_view iv);
    ~TSPECKEncryption() override;
    TSPECKEncryption(const TSPECKEncryption&) = delete;
    TSPECKEncryption& operator=(const TSPECKEncryption&) = delete;
    TSPECKEncryption(TSPECKEncryption&&) = default;

    TSPECKWordSizeBits wordSizeBits() const noexcept { return m_wordSizeBits; }
    void setWordSizeBits(TSPECKWordSizeBits value) noexcept;
    // Stored first, then checked: a refused value stays visible here while the
    // word count in use keeps its former value.
    TSPECKKeySizeWords keySizeWords() const noexcept { return m_keySizeWords; }
    void setKeySizeWords(TSPECKKeySizeWords value);
    // Exactly n*m/8 characters, one key byte each; "" keeps the key.
    const std::u16string& key() const noexcept { return m_key; }
    void setKey(std::u16string_view key);
    TSPECKType AType() const noexcept { return m_type; }
    void setAType(TSPECKType type) noexcept { m_type = type; }
    TConvertType OutputFormat() const noexcept { return m_outputFormat; }
    void setOutputFormat(TConvertType form) noexcept { m_outputFormat = form; }
    TSPECKIVMode IVMode() const noexcept { return m_ivMode; }
    void setIVMode(TSPECKIVMode mode) noexcept { m_ivMode = mode; }
    // Exactly one block (n/4 characters); "" keeps the IV.
    const std::u16string& IV() const noexcept { return m_iv; }
    void setIV(std::u16string_view iv);
    TSPECKPaddingMode paddingMode() const noexcept { return m_paddingMode; }
    void setPaddingMode(TSPECKPaddingMode mode) noexcept { m_paddingMode = mode; }
    TUnicode Unicode() const noexcept { return m_unicode; }
    void setUnicode(TUnicode u) noexcept { m_unicode = u; }

    int wordBits() const noexcept { return m_wordBits; }
    int keyWords() const noexcept { return m_keyWords; }
    std::size_t blockBytes() const noexcept { return static_cast<std::size_t>(m_wordBits / 4); }

    std::u16string Encrypt(std::u16string_view s);
    std::u16string Decrypt(std::u16string_view s);
    void EncryptStream(ByteStream& s, ByteStream& o);
    void DecryptStream(ByteStream& s, ByteStream& o);
    void EncryptFileW(const std::filesystem::path& s, const std::filesystem::path& o);
    void DecryptFileW(const std::filesystem::path& s, const std::filesystem::path& o);

private:
    struct Session;
    Session open() const;
    void encrypt(ByteStream& in, ByteStream& out, bool withProgress);
    void decrypt(ByteStream& in, ByteStream& out, bool withProgress);
    void progress(bool withProgress, std::uint64_t done, std::uint64_t total);

    TSPECKWordSizeBits m_wordSizeBits = TSPECKWordSizeBits::wsb32;
    TSPECKKeySizeWords m_keySizeWords = TSPECKKeySizeWords::ksw4;
    int m_wordBits = 32;
    int m_keyWords = 4;
    std::u16string m_key;
    TSPECKType m_type = TSPECKType::stCBC;
    TConvertType m_outputFormat = TConvertType::hexa;
    TSPECKIVMode m_ivMode = TSPECKIVMode::rand;
    std::u16string m_iv;
    TSPECKPaddingMode m_paddingMode = TSPECKPaddingMode::PKCS7;
    TUnicode m_unicode = TUnicode::yesUni;
};

} // namespace cryvault
