/*
 * Encrypts and decrypts with AES in ECB, CBC, OFB or CTR, on in-memory texts and on streams; the
 * file forms run the stream forms into an output that is committed only on success. ModeRunner
 * keeps the key schedule and the chain or counter, so a stream fed to it chunk by chunk gives the
 * same bytes as one pass over the whole text. Encryption picks an IV, writes it first when
 * carriesIV() holds, pads if asked and enciphers in place. Decryption checks lengths, takes the IV
 * back from the text or the setting, deciphers, then checks and strips the padding.
 */
#include "AesEncryption.h"

#include "AesModes.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/Pkcs7.h"
#include "crypto/RandomSource.h"

#include <cstring>
#include <system_error>

namespace cryvault {
namespace {

constexpr std::size_t Block = aes::BlockSize;

// One pass of a mode over consecutive pieces of a text, carrying the chain
// or counter from piece to piece.
class ModeRunner {
public:
    ModeRunner(const ByteBuffer& key, TAESType mode, const std::uint8_t* iv)
        : m_schedule(key.data(), key.size()),
          m_mode(mode)
    {
        if (iv)
            std::memcpy(m_chain, iv, Block);
    }
    ~ModeRunner() { secureWipe(m_chain, sizeof m_chain); }

    // Whole blocks, except a final partial one in CTR.
    void run(bool encrypt, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
    {
        // ECB and CBC are handed bytes / 16 blocks, so nothing past the last whole block is
        // touched; every caller has already required whole blocks for them.
        const std::size_t blocks = bytes / Block;
        switch (m_mode) {
        case TAESType::atECB:
            encrypt ? aes::ecbEncrypt(m_schedule, in, out, blocks) : aes::ecbDecrypt(m_schedule, in, out, blocks);
            break;
        case TAESType::atCBC:
            encrypt ? aes::cbcEncrypt(m_schedule, m_chain, in, out, blocks)
                    : aes::cbcDecrypt(m_schedule, m_chain, in, out, blocks);
            break;
        case TAESType::atOFB: aes::ofb(m_schedule, m_chain, in, out, bytes); break;
        case TAESType::atCTR: aes::ctr(m_schedule, m_chain, in, out, bytes); break;
        default: throw ECryptoPack(ErrorCode::AesBadMode);
        }
    }

private:
    aes::KeySchedule m_schedule;
    TAESType m_mode;
    std::uint8_t m_chain[Block] = {};
};

std::size_t padLength(std::size_t n)
{
    // Always 1 to 16: 20 bytes get 12, and 32 bytes, already whole, get a full block of 16, so a
    // padded text always ends in padding.
    return Block - n % Block;
}

void requireWholeBlocks(std::size_t n)
{
    if (n % Block != 0)
        throw ECryptoPack(ErrorCode::AesPlainNotWholeBlocks);
}

using ChunkBuffer = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

} // namespace

TAESEncryption::TAESEncryption(TAESKeyLength keyLength, std::u16string_view key, TAESType mode, TPaddingMode padding,
                               TConvertType outputFormat, TUnicode uni)
    : m_mode(mode),
      m_format(outputFormat),
      m_padding(padding),
      m_unicode(uni)
{
    setKeyLength(keyLength);
    setKey(key);
}

TAESEncryption::TAESEncryption(TAESKeyLength keyLength, std::u16string_view key, TAESType mode, TPaddingMode padding,
                               TConvertType outputFormat, TUnicode uni, std::u16string_view iv)
    : TAESEncryption(keyLength, key, mode, padding, outputFormat, uni)
{
    m_ivMode = TIVMode::userdefined;
    setIV(iv);
}

void TAESEncryption::setIV(std::u16string_view iv)
{
    if (iv.empty())
        return;
    if (iv.size() != IVSize)
        throw ivLengthIncorrect(IVSize);
    m_iv.assign(iv.begin(), iv.end());
}

ByteBuffer TAESEncryption::userIV() const
{
    if (m_iv.size() != IVSize)
        throw ivLengthIncorrect(IVSize);
    return TConvert().StringToPAnsiChar(m_iv);
}

ByteBuffer TAESEncryption::ivForEncryption() const
{
    // ECB ignores the chain, so a zeroed 16-byte buffer is enough.
    if (m_mode == TAESType::atECB)
        return ByteBuffer(IVSize);
    // A user-defined IV is not written to the output; decryption takes it from the setting again.
    if (m_ivMode == TIVMode::userdefined)
        return userIV();
    ByteBuffer iv(IVSize);
    if (const int status = RandomBytes(iv.data(), IVSize))
        throw ECryptoPack(status);
    return iv;
}

std::u16string TAESEncryption::Encrypt(std::u16string_view s)
{
    const ByteBuffer key = m_key.keyBytesForUse();
    TConvert convert(m_format);
    std::size_t n = 0;
    const ByteBuffer plain = convert.StringToBuffer(s, m_unicode, n);
    const bool pad = m_padding == TPaddingMode::PKCS7;
    // Without padding every mode needs whole blocks here, CTR and OFB included.
    if (!pad)
        requireWholeBlocks(n);

    const ByteBuffer iv = ivForEncryption();
    const std::size_t head = carriesIV() ? IVSize : 0;
    // With a carried IV and a 20-byte text: head is 16, padding is 12 and body is 32, so cipher is
    // 48 bytes before conversion.
    const std::size_t body = pad ? n + padLength(n) : n;
    ByteBuffer cipher(head + body);
    // With head 0 this copies nothing, which is how ECB and a user IV keep the IV out of the
    // output.
    std::memcpy(cipher.data(), iv.data(), head);
    std::memcpy(cipher.data() + head, plain.data(), n);
    if (pad)
        std::memset(cipher.data() + head + n, static_cast<int>(padLength(n)), padLength(n));

    ModeRunner(key, m_mode, iv.data()).run(true, cipher.data() + head, cipher.data() + head, body);
    return convert.CharToFormat(cipher.bytes());
}

int TAESEncryption::decryptBytes(const ByteBuffer& cipher, ByteBuffer& plain) const
{
    const ByteBuffer key = m_key.keyBytesForUse();
    const bool pad = m_padding == TPaddingMode::PKCS7;
    const bool ctr = m_mode == TAESType::atCTR;
    if (carriesIV() && cipher.size() < IVSize)
        return ErrorCode::AesIvMissing;
    const std::size_t head = carriesIV() ? IVSize : 0;
    const std::size_t body = cipher.size() - head;
    // Only a CTR text without padding may end in a partial block; every other case must be whole
    // blocks.
    if ((!ctr || pad) && body % Block != 0)
        return ErrorCode::AesCipherNotWholeBlocks;
    // A padded text always has at least one block of padding, so an empty body cannot be valid.
    if (pad && body == 0)
        return ErrorCode::AesBadPadding;

    const ByteBuffer iv = m_mode == TAESType::atECB ? ByteBuffer(IVSize)
        : carriesIV()                               ? ByteBuffer(cipher.bytes().subspan(0, IVSize))
                                                    : userIV();
    ByteBuffer out(body);
    ModeRunner(key, m_mode, iv.data()).run(false, cipher.data() + head, out.data(), body);

    std::size_t length = body;
    if (pad) {
        // Only the last deciphered block is checked; a result of 0 means the padding is malformed.
        const std::size_t p = pkcs7::padLength(out.data() + body - Block, Block);
        if (p == 0)
            return ErrorCode::AesBadPadding;
        length -= p;
    }
    plain = ByteBuffer(out.bytes().subspan(0, length));
    return 0;
}

int TAESEncryption::Decrypt(std::u16string_view s, std::u16string& o)
{
    o.clear();
    // Errors from conversion, the key or the IV arrive as ECryptoPack and are turned here into
    // return codes like those of decryptBytes.
    try {
        const TConvert convert(m_format);
        ByteBuffer plain;
        if (const int code = decryptBytes(convert.FormatToChar(s), plain))
            return code;
        const std::u16string text = convert.TBytesToString(plain.bytes());
        o = m_unicode == TUnicode::yesUni ? convert.StringToUnicode(text) : text;
        return 0;
    } catch (const ECryptoPack& e) {
        if (ErrorCode::isSettingError(e.FCode)) // a setting at fault, not the cipher text
            throw;
        return e.FCode;
    }
}

std::u16string TAESEncryption::Decrypt(std::u16string_view s)
{
    const TConvert convert(m_format);
    ByteBuffer plain;
    if (const int code = decryptBytes(convert.FormatToChar(s), plain))
        throw ECryptoPack(code);
    const std::u16string text = convert.TBytesToString(plain.bytes());
    return m_unicode == TUnicode::yesUni ? convert.StringToUnicode(text) : text;
}

void TAESEncryption::EncryptStream(ByteStream& s, ByteStream& o)
{
    // Both streams are rewound, so the whole input is encrypted from its start and the output is
    // written from its beginning.
    s.seek(0);
    o.seek(0);
    setProgress(0);
    const ByteBuffer key = m_key.keyBytesForUse();
    const std::uint64_t size = s.size();
    const bool pad = m_padding == TPaddingMode::PKCS7;
    if (!pad && size % Block != 0)
        throw ECryptoPack(ErrorCode::AesPlainNotWholeBlocks);

    const ByteBuffer iv = ivForEncryption();
    if (carriesIV())
        o.write(iv.data(), IVSize);
    ModeRunner runner(key, m_mode, iv.data());

    // One extra block of room lets up to 16 padding bytes follow a short final chunk. ChunkSize is
    // 10000 blocks, so full chunks keep the CBC chain and the CTR counter in step from run to run.
    ChunkBuffer chunk(ChunkSize + Block);
    std::uint64_t read = 0;
    for (;;) {
        const std::size_t got = s.read(chunk.data(), ChunkSize);
        read += got;
        // Only a short read ends the loop. An input of exactly 320000 bytes reads two full chunks
        // and then 0 bytes, and that empty chunk becomes one whole block of padding.
        if (got == ChunkSize) {
            runner.run(true, chunk.data(), chunk.data(), got);
            o.write(chunk.data(), got);
            reportProgress(read, size);
            continue;
        }
        std::size_t length = got;
        if (pad) {
            std::memset(chunk.data() + got, static_cast<int>(padLength(got)), padLength(got));
            length += padLength(got);
        }
        runner.run(true, chunk.data(), chunk.data(), length);
        o.write(chunk.data(), length);
        reportProgress(read, size);
        break;
    }
    o.flush();
    if (pad)
        setProgress(100);
}

int TAESEncryption::DecryptStream(ByteStream& s, ByteStream& o)
{
    s.seek(0);
    o.seek(0);
    setProgress(0);
    const ByteBuffer key = m_key.keyBytesForUse();
    const std::uint64_t size = s.size();
    const bool pad = m_padding == TPaddingMode::PKCS7;
    const bool ctr = m_mode == TAESType::atCTR;
    if (!pad && !ctr && size % Block != 0)
        throw ECryptoPack(ErrorCode::AesPlainNotWholeBlocks);

    ByteBuffer iv(IVSize);
    if (carriesIV()) {
        if (s.read(iv.data(), IVSize) != IVSize)
            throw ECryptoPack(ErrorCode::AesIvMissing);
    } else if (m_mode != TAESType::atECB) {
        iv = userIV();
    }
    // After a carried IV is read the position is 16, so body is what follows the IV; for ECB or a
    // user IV it is the whole size.
    const std::uint64_t body = size - s.position();
    if (pad && body % Block != 0)
        throw ECryptoPack(ErrorCode::AesCipherNotWholeBlocks);
    if (pad && body == 0)
        return ErrorCode::AesBadPadding;
    ModeRunner runner(key, m_mode, iv.data());

    // With padding the final block is held back until its padding is checked.
    const std::uint64_t streamed = pad ? body - Block : body;
    // Chunks are whole multiples of 16, so runner carries its chain or counter from chunk to chunk
    // and on into the held-back block.
    ChunkBuffer chunk(ChunkSize);
    std::uint64_t done = 0;
    while (done < streamed) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, streamed - done));
        // Fewer bytes than s.size() promised are an error here, not an end of input.
        if (s.read(chunk.data(), want) != want)
            throw EFileError("Cannot read the cipher text: it ended early");
        runner.run(false, chunk.data(), chunk.data(), want);
        o.write(chunk.data(), want);
        done += want;
        reportProgress(done, size);
    }
    // On bad padding nothing of the last block is written, yet the output is still flushed and the
    // code returned; DecryptFileW then does not commit it.
    int result = 0;
    if (pad) {
        std::uint8_t last[Block];
        if (s.read(last, Block) != Block)
            throw EFileError("Cannot read the cipher text: it ended early");
        runner.run(false, last, last, Block);
        const std::size_t p = pkcs7::padLength(last, Block);
        if (p == 0)
            result = ErrorCode::AesBadPadding;
        else
            o.write(last, Block - p);
        // The deciphered last block holds plain text on the stack and is wiped before returning.
        secureWipe(last, sizeof last);
        setProgress(100);
    }
    o.flush();
    return result;
}

void TAESEncryption::EncryptFileW(const std::filesystem::path& s, const std::filesystem::path& o)
{
    const auto input = openInputFile(s);
    checkDistinctFiles({{"input", s}, {"output", o}});
    AtomicOutputFile output(o, s);
    EncryptStream(*input, output.stream());
    // Commit is reached only if EncryptStream returns; a raised error leaves the output
    // uncommitted.
    output.commit();
}

int TAESEncryption::DecryptFileW(const std::filesystem::path& s, const std::filesystem::path& o)
{
    const auto input = openInputFile(s);
    checkDistinctFiles({{"input", s}, {"output", o}});
    AtomicOutputFile output(o, s);
    const int result = DecryptStream(*input, output.stream());
    if (result == 0)
        output.commit(); // a plain text that failed its padding check is not kept
    return result;
}

} // namespace cryvault
