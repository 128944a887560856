/*
 * Computes SHA-3 and SHAKE digests, the SP 800-185 functions and HMAC for TSHA3Hash. Texts become
 * bytes by the chosen Unicode setting, and results become the chosen text form. Each call builds a
 * fresh HashFunction through selectedFunction, so only the settings fields outlive a call. The
 * type, size and version are checked when set. selectedFunction checks the size again, because a
 * later change of type can leave a size that fits only the other type.
 */
#include "SHA3Hash.h"

#include "Sha3Function.h"
#include "Sp800185.h"

#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/SecureWipe.h"

#include <algorithm>

namespace cryvault {
namespace {

// HMAC over SHAKE keeps a block of 168 bytes whatever the version.
constexpr std::size_t XofHmacBlock = 168;

bool isShaSize(int bits)
{
    return bits == 224 || bits == 256 || bits == 384 || bits == 512;
}

std::vector<std::uint8_t> toVector(const ByteBuffer& buffer)
{
    return buffer.toVector();
}

// Every byte pair is xored into one accumulator, so the loop covers the whole length wherever the
// first difference lies; only a length mismatch returns early.
bool equalInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    if (a.size() != b.size())
        return false;
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

TSHA3Hash::TSHA3Hash(int hashSizeBits, TConvertType outputFormat, TUnicode uni)
{
    setHashSizeBits(hashSizeBits);
    m_outputFormat = outputFormat;
    m_unicode = uni;
}

TSHA3Hash::TSHA3Hash(int hashSizeBits, TConvertType outputFormat, TUnicode uni, int version)
{
    // The type is set before the size, so a size such as 1000 bits is accepted as 125 bytes of
    // SHAKE output instead of being rejected as no SHA-3 size.
    m_type = TSHA3Type::txof;
    setVersion(version);
    setHashSizeBits(hashSizeBits);
    m_outputFormat = outputFormat;
    m_unicode = uni;
}

void TSHA3Hash::setHashSizeBits(int bits)
{
    // The size is checked against the type in force now; a later setAType does not check it again.
    if (m_type == TSHA3Type::tsha) {
        if (!isShaSize(bits))
            throw ECryptoPack("The size of the hash is incorrect, must be 224, 256, 384 or 512");
    } else if (bits % 8 != 0 || bits < 0) {
        throw ECryptoPack("The SHA 3 XOF output length must be a multiple of 8!");
    }
    m_hashSizeBits = bits;
}

void TSHA3Hash::setVersion(int version)
{
    if (version != 256 && version != 512)
        throw ECryptoPack("The version is incorrect, must be 256 or 512");
    m_version = version;
}

std::unique_ptr<HashFunction> TSHA3Hash::selectedFunction() const
{
    if (m_type == TSHA3Type::txof)
        return Sha3Function::shake(m_version / 2, outputBytes());
    // Reachable by switching AType after a txof size was set.
    if (!isShaSize(m_hashSizeBits))
        throw ECryptoPack(ErrorCode::Sha3UnsupportedSize);
    return Sha3Function::sha3(m_hashSizeBits);
}

std::size_t TSHA3Hash::xofRate() const
{
    // The rate is 200 bytes minus version / 8: version 256 gives 200 - 32 = 168, and 512 gives 200
    // - 64 = 136.
    return m_version == 256 ? 168 : 136;
}

void TSHA3Hash::requireXof() const
{
    if (m_type != TSHA3Type::txof)
        throw ECryptoPack("This function can only be used in txof mode");
}

std::u16string TSHA3Hash::format(const std::vector<std::uint8_t>& digest) const
{
    return TConvert(m_outputFormat).CharToFormat(digest);
}

std::u16string TSHA3Hash::Hash(std::u16string_view s)
{
    auto function = selectedFunction();
    function->update(TConvert().StringToBufferA(s, m_unicode).bytes());
    return format(function->final());
}

std::u16string TSHA3Hash::HashFile(const std::filesystem::path& s)
{
    const auto file = openInputFile(s);
    return HashStream(*file);
}

std::u16string TSHA3Hash::HashStream(ByteStream& s)
{
    auto function = selectedFunction();
    s.seek(0);
    setProgress(0);
    const std::uint64_t size = s.size();
    std::vector<std::uint8_t> chunk(ChunkSize);
    std::uint64_t done = 0;
    // The sponge carries its absorbing position from chunk to chunk, so the
    // chunk size need not be a multiple of the rate (SHAKE128's 168 is not).
    while (std::size_t got = s.read(chunk.data(), chunk.size())) {
        function->update(std::span(chunk.data(), got));
        done += got;
        reportProgress(done, size);
        // A short read is taken as the end of the stream; a read of zero bytes also ends the loop
        // through its condition.
        if (got < chunk.size())
            break;
    }
    std::u16string digest = format(function->final());
    setProgress(100);
    secureWipe(chunk.data(), chunk.size());
    return digest;
}

std::u16string TSHA3Hash::cSHAKEHash(std::u16string_view s, std::u16string_view salt)
{
    requireXof();
    const TConvert convert;
    const ByteBuffer data = convert.StringToBufferA(s, m_unicode);
    const ByteBuffer custom = convert.StringToBufferA(salt, m_unicode);
    // The function name is empty, so with an empty salt too, sp800185::cshake falls back to plain
    // SHAKE, and the result equals Hash(s) in txof mode.
    return format(sp800185::cshake(xofRate(), data.bytes(), {}, custom.bytes(), outputBytes()));
}

std::u16string TSHA3Hash::KMACHash(std::u16string_view k, std::u16string_view s, std::u16string_view salt)
{
    requireXof();
    const TConvert convert;
    // The key and the salt use the same Unicode setting as the data, unlike the HMAC key.
    const ByteBuffer key = convert.StringToBufferA(k, m_unicode);
    const ByteBuffer data = convert.StringToBufferA(s, m_unicode);
    const ByteBuffer custom = convert.StringToBufferA(salt, m_unicode);
    return format(sp800185::kmac(xofRate(), key.bytes(), data.bytes(), custom.bytes(), outputBytes()));
}

std::u16string TSHA3Hash::TupleHash(const std::vector<std::u16string>& s, std::u16string_view salt)
{
    requireXof();
    const TConvert convert;
    std::vector<std::vector<std::uint8_t>> tuple;
    for (const std::u16string& element : s)
        tuple.push_back(toVector(convert.StringToBufferA(element, m_unicode)));
    const ByteBuffer custom = convert.StringToBufferA(salt, m_unicode);
    return format(sp800185::tupleHash(xofRate(), tuple, custom.bytes(), outputBytes()));
}

std::vector<std::uint8_t> TSHA3Hash::hmacBytes(std::u16string_view s, std::u16string_view k) const
{
    auto inner = selectedFunction();
    // outer is cloned before any update, so it starts empty, with the same function and output
    // size as inner.
    auto outer = inner->clone();
    // For SHA-3 the block is the sponge rate, for example 136 bytes for SHA3-256. XOF mode uses
    // 168 for both versions, so SHAKE256 HMAC pads to 168 bytes and not to its 136-byte rate.
    const std::size_t block = m_type == TSHA3Type::txof ? XofHmacBlock : inner->blockSize();

    const TConvert convert;
    ByteBuffer paddedKey(block);
    {
        const ByteBuffer key = convert.StringToBufferA(k, TUnicode::noUni);
        // A key longer than the block is first hashed by inner. When digests are longer than the
        // block, as XOF output can be, only the first block bytes are kept. Sha3Function's final
        // resets its sponge, so inner can go on to absorb the padded key.
        if (key.size() > block) {
            inner->update(key.bytes());
            std::vector<std::uint8_t> hashed = inner->final();
            std::copy_n(hashed.begin(), std::min(hashed.size(), block), paddedKey.data());
            secureWipe(hashed.data(), hashed.size());
        } else {
            std::copy(key.begin(), key.end(), paddedKey.data());
        }
    }
    ByteBuffer pad(block);
    for (std::size_t i = 0; i < block; ++i)
        pad[i] = static_cast<std::uint8_t>(paddedKey[i] ^ 0x36);
    inner->update(pad.bytes());
    inner->update(convert.StringToBufferA(s, m_unicode).bytes());
    std::vector<std::uint8_t> innerDigest = inner->final();

    for (std::size_t i = 0; i < block; ++i)
        pad[i] = static_cast<std::uint8_t>(paddedKey[i] ^ 0x5C);
    outer->update(pad.bytes());
    outer->update(innerDigest);
    return outer->final();
}

std::u16string TSHA3Hash::HMAC(std::u16string_view s, std::u16string_view k)
{
    return format(hmacBytes(s, k));
}

std::int32_t TSHA3Hash::VerifyHMAC(std::u16string_view s, std::u16string_view k, std::u16string_view h)
{
    const std::vector<std::uint8_t> computed = hmacBytes(s, k);
    const ByteBuffer expected = textform::decode(m_outputFormat, h);
    // h is decoded from outputFormat, so the text that HMAC returned compares equal; a decoded
    // length that differs counts as a mismatch.
    return equalInConstantTime(computed, expected.bytes()) ? 0 : ErrorCode::Sha3HmacMismatch;
}

} // namespace cryvault
