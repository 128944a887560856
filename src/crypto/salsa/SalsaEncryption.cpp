/*
 * Implements TSalsaEncryption's text, stream and file encryption on the Salsa20 core. Encrypt
 * turns the text into bytes, draws a fresh 8-byte nonce, XORs in the keystream, and returns the
 * nonce and the cipher text, each encoded separately in the output format. Decrypt splits its
 * input at the encoded width of the nonce. The stream forms write or read the raw nonce first,
 * then process 64 KiB chunks. Every path ends in the private crypt, which builds the input block
 * from the key, the nonce and the counters that counterOf gives, and wipes that block afterwards.
 */
#include "SalsaEncryption.h"

#include "SalsaCore.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/Charset.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cryvault {
namespace {

using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

void wipe(std::u16string& text)
{
    // Overwrites size() * 2 bytes, every UTF-16 unit, in place before the string is reassigned or
    // destroyed.
    secureWipe(text.data(), text.size() * sizeof(char16_t));
}

std::array<std::uint8_t, TSalsaEncryption::NonceBytes> freshNonce()
{
    std::array<std::uint8_t, TSalsaEncryption::NonceBytes> nonce{};
    // A nonzero result from RandomBytes counts as failure. The function throws rather than return
    // the zero-initialised array.
    if (RandomBytes(nonce.data(), nonce.size()) != 0)
        throw ECryptoPack(ErrorCode::RandomFailed);
    return nonce;
}

} // namespace

TSalsaEncryption::TSalsaEncryption(TSalsaKeyLength keyLength, std::u16string_view key, TConvertType outputFormat,
                                   TUnicode uni)
{
    // setKeyLength must run before setKey, because setKey checks the key against keyBytes(). In
    // the other order, a 32-character key would be checked against the default of 16 and throw.
    setKeyLength(keyLength);
    setKey(key);
    m_outputFormat = outputFormat;
    m_unicode = uni;
}

TSalsaEncryption::~TSalsaEncryption()
{
    wipe(m_key);
}

void TSalsaEncryption::setKeyLength(TSalsaKeyLength value) noexcept
{
    m_keyLength = value;
}

void TSalsaEncryption::setKey(std::u16string_view key)
{
    // An empty key keeps the current one. A key of the wrong length throws before the stored key
    // is touched.
    if (key.empty())
        return;
    if (key.size() != keyBytes())
        throw keyLengthIncorrect(keyBytes());
    wipe(m_key);
    m_key.assign(key);
}

// Worked example for legacyText: j = 130 gives m = 129 = 0x81. Byte 0 is at least 128, so carries
// = 0x100, and the result is 0x81 << 32 | 0x100. With j = 2, m = 1 and the result is 1 << 32.
// legacyStream gives 1 << 32 for every j >= 2.
std::uint64_t TSalsaEncryption::counterOf(Counters form, std::uint64_t j)
{
    switch (form) {
    case Counters::standard: return j;
    case Counters::legacyText: {
        // Blocks 0 and 1 use zero; block j >= 2 has m = j - 1 in x9 and, in
        // bytes 1-3 of x8, a 1 for each byte of m below the top one that is
        // 128 or more.
        if (j < 2)
            return 0;
        const auto m = static_cast<std::uint32_t>(j - 1);
        std::uint32_t carries = 0;
        for (int b = 0; b < 3; ++b)
            if (((m >> (8 * b)) & 0xFF) >= 128)
                carries |= 1u << (8 * (b + 1));
        return static_cast<std::uint64_t>(m) << 32 | carries;
    }
    case Counters::legacyStream: return j < 2 ? 0 : std::uint64_t(1) << 32;
    }
    // Reached only for a value outside the three enumerators; it behaves like standard.
    return j;
}

void TSalsaEncryption::refuseLegacyEncryption() const
{
    // Those counters repeat keystream blocks, so anything new encrypted with
    // them would give away the XOR of its plain texts.
    if (m_legacyCounters)
        throw ECryptoPack("The legacy block counters only decrypt what earlier versions made; they never encrypt");
}

void TSalsaEncryption::requireKey() const
{
    // This also fails when setKeyLength changed the length after a key of the other size was set.
    if (m_key.size() != keyBytes())
        throw ECryptoPack(ErrorCode::KeyNotSet, "The key is not set or its length does not fit keyLength");
}

void TSalsaEncryption::crypt(std::span<const std::uint8_t, NonceBytes> nonce, Counters form, std::uint64_t firstBlock,
                             const std::uint8_t* in, std::uint8_t* out, std::size_t n) const
{
    // With noUni, each key character becomes one byte, so a 16- or 32-character key gives 16 or 32
    // bytes.
    const ByteBuffer key = TConvert().StringToBufferA(m_key, TUnicode::noUni);
    if (key.size() != 16 && key.size() != 32)
        throw ECryptoPack(ErrorCode::SalsaBadLength);
    salsa::InputBlock input{};
    salsa::setTauConstants(input);
    salsa::setKey(input, key.bytes());
    salsa::setNonce(input, nonce);
    // The count is ceil(n / 64). For n = 100 there are two counters, for firstBlock and firstBlock
    // + 1. For n = 0 there are none.
    std::vector<std::uint64_t> counters((n + 63) / 64);
    for (std::size_t i = 0; i < counters.size(); ++i)
        counters[i] = counterOf(form, firstBlock + i);
    salsa::crypt(input, counters.data(), in, out, n);
    secureWipe(input, sizeof input);
}

std::u16string TSalsaEncryption::Encrypt(std::u16string_view s)
{
    requireKey();
    // Both checks run before a nonce is drawn, so a refused call consumes no randomness.
    refuseLegacyEncryption();
    const ByteBuffer plain = TConvert().StringToBufferA(s, m_unicode);
    const auto nonce = freshNonce();
    SecretBytes cipher(plain.size());
    crypt(nonce, Counters::standard, 0, plain.data(), cipher.data(), plain.size());
    const TConvert convert(m_outputFormat);
    // Each part is encoded on its own, with its own padding characters.
    return convert.CharToFormat(nonce) + convert.CharToFormat(std::span(cipher.data(), cipher.size()));
}

std::u16string TSalsaEncryption::Decrypt(std::u16string_view s)
{
    requireKey();
    // The encoded nonce has a fixed width for the format, so the split point needs no separator.
    const std::size_t noncePart = textform::encodedLength(m_outputFormat, NonceBytes);
    if (s.size() < noncePart)
        throw ECryptoPack(ErrorCode::SalsaBadLength);
    const TConvert convert(m_outputFormat);
    const ByteBuffer nonce = convert.FormatToChar(s.substr(0, noncePart));
    const ByteBuffer cipher = convert.FormatToChar(s.substr(noncePart));
    // If the leading characters do not decode to exactly 8 bytes, the call throws before any
    // keystream is used.
    if (nonce.size() != NonceBytes)
        throw ECryptoPack(ErrorCode::SalsaBadLength);
    SecretBytes plain(cipher.size());
    crypt(std::span<const std::uint8_t, NonceBytes>(nonce.data(), NonceBytes),
          m_legacyCounters ? Counters::legacyText : Counters::standard, 0, cipher.data(), plain.data(), cipher.size());
    const std::span<const std::uint8_t> bytes(plain.data(), plain.size());
    // With yesUni the bytes are read as UTF-8; otherwise each byte becomes one UTF-16 unit.
    return m_unicode == TUnicode::yesUni ? charset::fromUtf8(bytes) : charset::bytesToUnits(bytes);
}

void TSalsaEncryption::cryptStream(ByteStream& in, ByteStream& out, bool encrypting)
{
    requireKey();
    if (encrypting)
        refuseLegacyEncryption();
    in.seek(0);
    out.seek(0);
    setProgress(0);
    const std::uint64_t size = in.size();
    std::array<std::uint8_t, NonceBytes> nonce{};
    if (encrypting) {
        nonce = freshNonce();
        out.write(nonce.data(), nonce.size());
    } else if (in.read(nonce.data(), nonce.size()) != nonce.size()) {
        throw ECryptoPack(ErrorCode::SalsaBadLength);
    }
    const Counters form = m_legacyCounters ? Counters::legacyStream : Counters::standard;
    // When decrypting, the input size includes the 8-byte nonce, which is excluded from the
    // progress total.
    const std::uint64_t total = encrypting ? size : size - NonceBytes;
    // Whole 64-byte blocks per read, so block numbers continue across chunks.
    SecretBytes data(ChunkSize);
    std::uint64_t done = 0;
    while (std::size_t got = in.read(data.data(), data.size())) {
        // ChunkSize (65536) is a multiple of 64. Every full chunk therefore leaves done on a block
        // boundary, and the second chunk starts at block 1024. Only the last, short chunk can end
        // mid-block.
        crypt(nonce, form, done / 64, data.data(), data.data(), got);
        out.write(data.data(), got);
        done += got;
        reportProgress(done, total);
        // A short read means the end of input, so the loop stops without another read.
        if (got < data.size())
            break;
    }
    setProgress(100);
}

void TSalsaEncryption::EncryptStream(ByteStream& s, ByteStream& o)
{
    cryptStream(s, o, true);
}

void TSalsaEncryption::DecryptStream(ByteStream& s, ByteStream& o)
{
    cryptStream(s, o, false);
}

void TSalsaEncryption::EncryptFile(const std::filesystem::path& s, const std::filesystem::path& o)
{
    const auto in = openInputFile(s);
    checkDistinctFiles({{"input", s}, {"output", o}});
    AtomicOutputFile out(o, s);
    EncryptStream(*in, out.stream());
    // commit runs only after EncryptStream returns, so an exception skips it.
    out.commit();
}

void TSalsaEncryption::DecryptFile(const std::filesystem::path& s, const std::filesystem::path& o)
{
    const auto in = openInputFile(s);
    checkDistinctFiles({{"input", s}, {"output", o}});
    AtomicOutputFile out(o, s);
    DecryptStream(*in, out.stream());
    out.commit();
}

} // namespace cryvault
