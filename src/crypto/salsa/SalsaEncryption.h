#pragma once

#include "crypto/ByteStream.h"
#include "crypto/CryptEngine.h"
#include "crypto/TextForm.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace cryvault {

enum class TSalsaKeyLength { skl128, skl256 };

// Salsa20/20 encryption of texts, streams and files under a 16- or 32-byte key
// and a fresh random 8-byte nonce in front of the cipher text. The constant
// words are those for 16-byte keys ("expand 16-byte k") with both key lengths.
//
// Keystream block j uses block counter j, so texts and files made with the
// same key and nonce hold the same bytes. legacyCounters selects the counter
// sequences of earlier versions, which repeated keystream blocks; it is only
// there to decrypt what those versions made, and encryption refuses it.
class TSalsaEncryption : public TCryptEngine {
public:
    static constexpr std::size_t NonceBytes = 8;
    static constexpr std::size_t ChunkSize = 64 * 1024;

    TSalsaEncryption() = default;
    TSalsaEncryption(TSalsaKeyLength keyLength, std::u16string_view key, TConvertType outputFormat, TUnicode uni);
    ~TSalsaEncryption() override;
    TSalsaEncryption(const TSalsaEncryption&) = delete;
    TSalsaEncryption& operator=(const TSalsaEncryption&) = delete;
    TSalsaEncryption(TSalsaEncryption&&) = default;

    TSalsaKeyLength keyLength() const noexcept { return m_keyLength; }
    void setKeyLength(TSalsaKeyLength value) noexcept;
    // Exactly 16 or 32 characters (by keyLength), one key byte each; "" keeps the key.
    const std::u16string& key() const noexcept { return m_key; }
    void setKey(std::u16string_view key);
    TConvertType outputFormat() const noexcept { return m_outputFormat; }
    void setOutputFormat(TConvertType form) noexcept { m_outputFormat = form; }
    TUnicode Unicode() const noexcept { return m_unicode; }
    void setUnicode(TUnicode u) noexcept { m_unicode = u; }
    bool legacyCounters() const noexcept { return m_legacyCounters; }
    void setLegacyCounters(bool legacy) noexcept { m_legacyCounters = legacy; }

    std::u16string Encrypt(std::u16string_view s);
    std::u16string Decrypt(std::u16string_view s);
    void EncryptStream(ByteStream& s, ByteStream& o);
    void DecryptStream(ByteStream& s, ByteStream& o);
    void EncryptFile(const std::filesystem::path& s, const std::filesystem::path& o);
    void DecryptFile(const std::filesystem::path& s, const std::filesystem::path& o);

    // Which counter sequence a form uses.
    enum class Counters { standard, legacyText, legacyStream };
    // The block counter (x8 low, x9 high) of keystream block j.
    static std::uint64_t counterOf(Counters form, std::uint64_t j);

private:
    std::size_t keyBytes() const noexcept { return m_keyLength == TSalsaKeyLength::skl128 ? 16 : 32; }
    void requireKey() const;
    void refuseLegacyEncryption() const;
    void crypt(std::span<const std::uint8_t, NonceBytes> nonce, Counters form, std::uint64_t firstBlock,
               const std::uint8_t* in, std::uint8_t* out, std::size_t n) const;
    void cryptStream(ByteStream& in, ByteStream& out, bool encrypting);

    TSalsaKeyLength m_keyLength = TSalsaKeyLength::skl128;
    std::u16string m_key;
    TConvertType m_outputFormat = TConvertType::hexa;
    TUnicode m_unicode = TUnicode::yesUni;
    bool m_legacyCounters = false;
};

} // namespace cryvault
