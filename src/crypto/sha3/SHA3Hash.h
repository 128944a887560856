#pragma once

#include "crypto/ByteStream.h"
#include "crypto/CryptEngine.h"
#include "crypto/TextForm.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cryvault {

class HashFunction;

enum class TSHA3Type { tsha, txof };

// SHA-3 digests (SHA3-224 to SHA3-512) and SHAKE128/256 output of any whole
// number of bytes over texts, files and streams, returned in a text form;
// also cSHAKE, KMAC and TupleHash (SP 800-185) and HMAC.
//
// Set AType before hashSizeBits: the size is validated against the AType in
// force when it is assigned.
class TSHA3Hash : public TCryptEngine {
public:
    static constexpr std::size_t ChunkSize = 31824; // lcm of the four SHA-3 rates

    TSHA3Hash() = default;
    TSHA3Hash(int hashSizeBits, TConvertType outputFormat, TUnicode uni);
    TSHA3Hash(int hashSizeBits, TConvertType outputFormat, TUnicode uni, int version);

    TSHA3Type AType() const noexcept { return m_type; }
    void setAType(TSHA3Type type) noexcept { m_type = type; }
    // tsha: 224, 256, 384 or 512. txof: output bits, a multiple of 8.
    int hashSizeBits() const noexcept { return m_hashSizeBits; }
    void setHashSizeBits(int bits);
    // txof only: 256 selects SHAKE128, 512 SHAKE256 (the capacity in bits).
    int version() const noexcept { return m_version; }
    void setVersion(int version);
    TConvertType outputFormat() const noexcept { return m_outputFormat; }
    void setOutputFormat(TConvertType form) noexcept { m_outputFormat = form; }
    TUnicode Unicode() const noexcept { return m_unicode; }
    void setUnicode(TUnicode u) noexcept { m_unicode = u; }

    std::u16string Hash(std::u16string_view s);
    std::u16string HashFile(const std::filesystem::path& s);
    std::u16string HashStream(ByteStream& s);

    // txof only.
    std::u16string cSHAKEHash(std::u16string_view s, std::u16string_view salt);
    std::u16string KMACHash(std::u16string_view k, std::u16string_view s, std::u16string_view salt);
    std::u16string TupleHash(const std::vector<std::u16string>& s, std::u16string_view salt);

    // The key always becomes bytes by the noUni conversion.
    std::u16string HMAC(std::u16string_view s, std::u16string_view k);
    // 0 when h (in outputFormat) is the HMAC of s under k, -1007 when not.
    std::int32_t VerifyHMAC(std::u16string_view s, std::u16string_view k, std::u16string_view h);

private:
    std::unique_ptr<HashFunction> selectedFunction() const;
    std::vector<std::uint8_t> hmacBytes(std::u16string_view s, std::u16string_view k) const;
    std::size_t xofRate() const;
    void requireXof() const;
    std::size_t outputBytes() const { return static_cast<std::size_t>(m_hashSizeBits / 8); }
    std::u16string format(const std::vector<std::uint8_t>& digest) const;

    TSHA3Type m_type = TSHA3Type::tsha;
    int m_hashSizeBits = 256;
    int m_version = 256;
    TConvertType m_outputFormat = TConvertType::hexa;
    TUnicode m_unicode = TUnicode::yesUni;
};

} // namespace cryvault
