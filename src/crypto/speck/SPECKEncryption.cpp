/*
 * Encrypts and decrypts with SPECK in ECB, CBC or OFB mode over streams, texts and files. Each
 * setter checks its value against the settings in force when it is called. Every operation calls
 * open, which checks all the settings again and builds a Session that holds the key schedule and
 * the chain block for that call only. encrypt and decrypt stream the data in chunks of ChunkBlocks
 * blocks. A random IV can go in front of the cipher text, and PKCS7 can pad the last block.
 * Encrypt and Decrypt wrap them over memory streams and text forms, and the file methods wrap them
 * over an output that is committed only after success.
 */
#include "SPECKEncryption.h"

#include "SpeckCipher.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/Charset.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/Pkcs7.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"

#include <algorithm>
#include <vector>

namespace cryvault {
namespace {

using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

int bitsOf(TSPECKWordSizeBits value)
{
    // The enumerator's position indexes this table, so the enumerators must stay in the order 16,
    // 24, 32, 48, 64.
    constexpr int Bits[] = {16, 24, 32, 48, 64};
    return Bits[static_cast<int>(value)];
}

void wipe(std::u16string& text)
{
    secureWipe(text.data(), text.size() * sizeof(char16_t));
}

SecretBytes noUniBytes(std::u16string_view text)
{
    // Key and IV text always use the noUni conversion, whatever m_unicode says.
    const ByteBuffer buffer = TConvert().StringToBufferA(text, TUnicode::noUni);
    return SecretBytes(buffer.begin(), buffer.end());
}

} // namespace

// What one operation works with: the key schedule, the mode and the chain.
struct TSPECKEncryption::Session {
    std::unique_ptr<SpeckCipher> cipher;
    std::size_t bs = 0;
    bool chained = false;   // CBC or OFB
    bool ivInFront = false; // chained with a random IV
    // The running chain value passed to CBC and OFB; ECB calls never read it.
    SecretBytes chain;

    void encrypt(TSPECKType type, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
    {
        switch (type) {
        case TSPECKType::stECB: return cipher->encryptEcb(in, out, blocks);
        case TSPECKType::stCBC: return cipher->encryptCbc(in, out, blocks, chain.data());
        case TSPECKType::stOFB: return cipher->ofb(in, out, blocks, chain.data());
        }
    }
    void decrypt(TSPECKType type, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks)
    {
        switch (type) {
        case TSPECKType::stECB: return cipher->decryptEcb(in, out, blocks);
        case TSPECKType::stCBC: return cipher->decryptCbc(in, out, blocks, chain.data());
        case TSPECKType::stOFB: return cipher->ofb(in, out, blocks, chain.data());
        }
    }
};

TSPECKEncryption::TSPECKEncryption(TSPECKWordSizeBits wordSizeBits, TSPECKKeySizeWords keySizeWords,
                                   std::u16string_view key, TSPECKType type, TConvertType outputFormat,
                                   TSPECKPaddingMode paddingMode, TUnicode uni)
{
    // The word size is set first because setKeySizeWords and setKey both read m_wordBits.
    setWordSizeBits(wordSizeBits);
    setKeySizeWords(keySizeWords);
    setKey(key);
    m_type = type;
    m_outputFormat = outputFormat;
    m_paddingMode = paddingMode;
    m_unicode = uni;
    m_ivMode = TSPECKIVMode::rand;
}

TSPECKEncryption::TSPECKEncryption(TSPECKWordSizeBits wordSizeBits, TSPECKKeySizeWords keySizeWords,
                                   std::u16string_view key, TSPECKType type, TConvertType outputFormat,
                                   TSPECKPaddingMode paddingMode, TUnicode uni, std::u16string_view iv)
    : TSPECKEncryption(wordSizeBits, keySizeWords, key, type, outputFormat, paddingMode, uni)
{
    m_ivMode = TSPECKIVMode::userdefined;
    setIV(iv);
}

TSPECKEncryption::~TSPECKEncryption()
{
    wipe(m_key);
    wipe(m_iv);
}

void TSPECKEncryption::setWordSizeBits(TSPECKWordSizeBits value) noexcept
{
    m_wordSizeBits = value;
    m_wordBits = bitsOf(value);
}

void TSPECKEncryption::setKeySizeWords(TSPECKKeySizeWords value)
{
    m_keySizeWords = value;
    // The enumerator's index plus 2 is the word count. speckRounds returns 0 for a pair it does
    // not support, for example 2 words of 16 bits.
    const int words = static_cast<int>(value) + 2;
    if (speckRounds(m_wordBits, words) == 0) {
        switch (value) {
        case TSPECKKeySizeWords::ksw2:
            throw ECryptoPack("KeySizeWords = 2 can be used only with wordSizeBits = 48 or wordSizeBits = 64");
        case TSPECKKeySizeWords::ksw3:
            throw ECryptoPack("KeySizeWords = 3 can be used only with wordSizeBits = 24 or wordSizeBits = 32 or "
                              "wordSizeBits = 48 or wordSizeBits = 64");
        case TSPECKKeySizeWords::ksw4:
            throw ECryptoPack("KeySizeWords = 4 can be used only with wordSizeBits = 16 or wordSizeBits = 24 or "
                              "wordSizeBits = 32 or wordSizeBits = 64");
        }
    }
    m_keyWords = words;
}

void TSPECKEncryption::setKey(std::u16string_view key)
{
    // An empty key leaves the current key in place, so a constructor can take an empty key and the
    // key can be set later.
    if (key.empty())
        return;
    // For example, 32-bit words and 4 words need 32 * 4 / 8 = 16 characters.
    const auto required = static_cast<std::size_t>(m_wordBits * m_keyWords / 8);
    if (key.size() != required)
        throw keyLengthIncorrect(required);
    wipe(m_key);
    m_key.assign(key);
}

void TSPECKEncryption::setIV(std::u16string_view iv)
{
    if (iv.empty())
        return;
    if (iv.size() != blockBytes())
        throw ivLengthIncorrect(blockBytes());
    wipe(m_iv);
    m_iv.assign(iv);
}

TSPECKEncryption::Session TSPECKEncryption::open() const
{
    if (speckRounds(m_wordBits, m_keyWords) == 0)
        throw ECryptoPack(ErrorCode::SpeckUnsupportedVariant);
    if (m_type != TSPECKType::stECB && m_type != TSPECKType::stCBC && m_type != TSPECKType::stOFB)
        throw ECryptoPack(ErrorCode::SpeckBadMode);
    Session session;
    session.bs = blockBytes();
    // The length is checked again because the word size and key size can change after setKey: a
    // 16-character key no longer fits once the word size goes from 32 to 64 bits.
    if (m_key.size() != static_cast<std::size_t>(m_wordBits * m_keyWords / 8))
        throw ECryptoPack(ErrorCode::KeyNotSet,
                          "The key is not set or its length does not fit wordSizeBits and keySizeWords");
    session.cipher = SpeckCipher::create(m_wordBits, m_keyWords, noUniBytes(m_key));
    session.chained = m_type != TSPECKType::stECB;
    // A random IV is made for each encryption and written first. A user-defined IV is never
    // written out, so decryption needs the same IV set.
    session.ivInFront = session.chained && m_ivMode == TSPECKIVMode::rand;
    if (session.chained && m_ivMode == TSPECKIVMode::userdefined) {
        if (m_iv.size() != session.bs)
            throw ECryptoPack(ErrorCode::IvNotSet, "The IV is not set or its length does not fit wordSizeBits");
        session.chain = noUniBytes(m_iv);
    }
    return session;
}

void TSPECKEncryption::progress(bool withProgress, std::uint64_t done, std::uint64_t total)
{
    if (withProgress)
        reportProgress(done, total);
}

void TSPECKEncryption::encrypt(ByteStream& in, ByteStream& out, bool withProgress)
{
    in.seek(0);
    out.seek(0);
    if (withProgress)
        setProgress(0);
    Session session = open();
    const std::size_t bs = session.bs;
    const std::uint64_t size = in.size();
    // Without padding, no block could hold a partial tail, so the input must be whole blocks.
    if (m_paddingMode == TSPECKPaddingMode::nopadding && size % bs != 0)
        throw ECryptoPack(ErrorCode::SpeckPlainNotWholeBlocks);
    if (session.ivInFront) {
        session.chain.resize(bs);
        if (RandomBytes(session.chain.data(), bs) != 0)
            throw ECryptoPack(ErrorCode::RandomFailed);
        out.write(session.chain.data(), bs);
    }

    const std::size_t chunk = bs * ChunkBlocks;
    // Short inputs (texts) need no full-size chunk buffers.
    const std::size_t reads = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size));
    // reads caps every read; the extra block of room lets PKCS7 add its padding after a partial
    // read.
    SecretBytes plain(reads + bs), cipher(reads + bs);
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t got = in.read(plain.data(), reads);
        done += got;
        // Only a full chunk continues; anything shorter, including zero bytes, is the final piece.
        // If the size is a multiple of the chunk, the last read returns 0 and PKCS7 writes one
        // whole block of padding. An input shorter than a chunk never matches and finishes in one
        // pass.
        if (got == chunk) {
            session.encrypt(m_type, plain.data(), cipher.data(), ChunkBlocks);
            out.write(cipher.data(), chunk);
            progress(withProgress, done, size);
            continue;
        }
        std::size_t length = got;
        if (m_paddingMode == TSPECKPaddingMode::PKCS7) {
            // The padding is always 1 to bs bytes: with bs 8, 13 bytes get 3 bytes of value 3 to
            // make 16, and 16 bytes get a whole block of 8s.
            const std::size_t pad = bs - got % bs;
            std::fill_n(plain.data() + got, pad, static_cast<std::uint8_t>(pad));
            length += pad;
        }
        session.encrypt(m_type, plain.data(), cipher.data(), length / bs);
        out.write(cipher.data(), length);
        progress(withProgress, done, size);
        break;
    }
    if (withProgress)
        setProgress(100);
}

void TSPECKEncryption::decrypt(ByteStream& in, ByteStream& out, bool withProgress)
{
    in.seek(0);
    out.seek(0);
    if (withProgress)
        setProgress(0);
    Session session = open();
    const std::size_t bs = session.bs;
    const std::uint64_t size = in.size();
    // Whole blocks are required with padding too: a cut-off cipher text
    // cannot be deciphered.
    if (size % bs != 0)
        throw ECryptoPack(ErrorCode::SpeckCipherNotWholeBlocks);
    // A cipher text without its IV, or with padding but no block to hold
    // it, was cut off or never made here: refused, as AES refuses it.
    const bool ivInFront = session.ivInFront;
    if (ivInFront) {
        session.chain.resize(bs);
        // The IV is the first block of the cipher text; an empty stream cannot supply it and is
        // refused.
        if (in.read(session.chain.data(), bs) != bs)
            throw ECryptoPack(ErrorCode::SpeckBlocksMissing);
    }
    const std::uint64_t total = size - (ivInFront ? bs : 0);
    // Padded cipher text always has at least one block, so an empty body cannot hold valid
    // padding.
    if (total == 0 && m_paddingMode == TSPECKPaddingMode::PKCS7)
        throw ECryptoPack(ErrorCode::SpeckBadPadding);

    const std::size_t chunk = bs * ChunkBlocks;
    // With no padding and an empty body, the buffers are empty and the loop never runs, so the
    // output is empty.
    const auto buffer = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total));
    SecretBytes cipher(buffer), plain(buffer);
    std::uint64_t done = 0;
    while (done < total) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
        if (in.read(cipher.data(), wanted) != wanted)
            throw ECryptoPack(ErrorCode::SpeckCipherNotWholeBlocks);
        done += wanted;
        session.decrypt(m_type, cipher.data(), plain.data(), wanted / bs);
        // The final block is held back until its padding is known.
        if (done == total && m_paddingMode == TSPECKPaddingMode::PKCS7) {
            // All blocks but the last are written now; progress leaves out that block until its
            // padding is checked.
            out.write(plain.data(), wanted - bs);
            progress(withProgress, done - bs, size);
            // A result of 0 is refused before any of the last block is written. For example, a
            // block ending in 03 03 03 gives 3, and bs - 3 bytes are written.
            const std::size_t pad = pkcs7::padLength(plain.data() + wanted - bs, bs);
            if (pad == 0)
                throw ECryptoPack(ErrorCode::SpeckBadPadding);
            out.write(plain.data() + wanted - bs, bs - pad);
        } else {
            out.write(plain.data(), wanted);
            progress(withProgress, done, size);
        }
    }
    if (withProgress)
        setProgress(100);
}

std::u16string TSPECKEncryption::Encrypt(std::u16string_view s)
{
    const ByteBuffer plain = TConvert().StringToBufferA(s, m_unicode);
    MemoryStream in(std::vector<std::uint8_t>(plain.begin(), plain.end()));
    MemoryStream out;
    encrypt(in, out, false);
    std::vector<std::uint8_t> bytes = out.bytes();
    std::u16string text = TConvert(m_outputFormat).CharToFormat(bytes);
    secureWipe(bytes.data(), bytes.size());
    return text;
}

std::u16string TSPECKEncryption::Decrypt(std::u16string_view s)
{
    // The cipher text is read in outputFormat, the same form Encrypt returns.
    const ByteBuffer cipher = TConvert(m_outputFormat).FormatToChar(s);
    MemoryStream in(std::vector<std::uint8_t>(cipher.begin(), cipher.end()));
    MemoryStream out;
    decrypt(in, out, false);
    std::vector<std::uint8_t> plain = out.bytes();
    // With yesUni the plain bytes are decoded as UTF-8; otherwise charset::bytesToUnits turns them
    // back into text.
    std::u16string text = m_unicode == TUnicode::yesUni ? charset::fromUtf8(plain) : charset::bytesToUnits(plain);
    secureWipe(plain.data(), plain.size());
    return text;
}

void TSPECKEncryption::EncryptStream(ByteStream& s, ByteStream& o)
{
    encrypt(s, o, true);
}

void TSPECKEncryption::DecryptStream(ByteStream& s, ByteStream& o)
{
    decrypt(s, o, true);
}

void TSPECKEncryption::EncryptFileW(const std::filesystem::path& s, const std::filesystem::path& o)
{
    const auto in = openInputFile(s);
    // Input and output must be distinct files; this is checked before the output object is
    // created.
    checkDistinctFiles({{"input", s}, {"output", o}});
    AtomicOutputFile out(o, s);
    EncryptStream(*in, out.stream());
    // commit is reached only if EncryptStream returned without throwing.
    out.commit();
}

void TSPECKEncryption::DecryptFileW(const std::filesystem::path& s, const std::filesystem::path& o)
{
    const auto in = openInputFile(s);
    checkDistinctFiles({{"input", s}, {"output", o}});
    AtomicOutputFile out(o, s);
    DecryptStream(*in, out.stream());
    out.commit();
}

} // namespace cryvault
