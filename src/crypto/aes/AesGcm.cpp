/*
 * Implements the TAESGCM engine on top of GcmCore and one AES key schedule built per call. Text
 * methods convert input through TConvert and feed GcmCore the IV, then the AAD, then the data,
 * taking the tag last. Stream methods do the same in ChunkSize pieces, writing a random IV ahead
 * of the cipher text and the tag to its own stream. File methods open the files, check that the
 * four roles are distinct, and stage output through AtomicOutputFile. Too short input or a wrong
 * tag is returned as ErrorCode::GcmTagMismatch instead of being thrown.
 */
#include "AesGcm.h"

#include "AesEncryption.h"
#include "GcmCore.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/ConstantTime.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/RandomSource.h"

#include <cstring>
#include <memory>
#include <optional>

namespace cryvault {
namespace {

// Buffers receiving GcmCore's tag are one full block; only the first tagBytes() of it are kept or
// compared.
constexpr std::size_t FullTag = aes::BlockSize;
using ChunkBuffer = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// Feeds the whole AAD stream to GCM from its start, reusing the caller's chunk buffer. A short
// read ends the loop, so a length that is a multiple of the chunk size ends with one zero-byte
// read; for example, 320000 bytes are read as 160000, 160000 and 0.
void absorbAad(aes::GcmCore& gcm, ByteStream* aad, ChunkBuffer& chunk)
{
    if (!aad)
        return;
    aad->seek(0);
    for (;;) {
        const std::size_t got = aad->read(chunk.data(), chunk.size());
        gcm.aad(chunk.data(), got);
        if (got < chunk.size())
            break;
    }
}

void checkFileRoles(const std::filesystem::path& input, const std::filesystem::path& output,
                    const std::filesystem::path& aad, const std::filesystem::path& tag)
{
    checkDistinctFiles({{"input", input}, {"output", output}, {"tag", tag}, {"additional data", aad}});
}

// An AAD path that names no file means no additional data.
std::unique_ptr<ByteStream> openAad(const std::filesystem::path& path)
{
    std::error_code error;
    // A missing path or a directory gives null, the no-AAD case, instead of an error; the
    // error_code overloads keep exists and is_directory from throwing.
    if (path.empty() || !std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error))
        return nullptr;
    return openInputFile(path);
}

} // namespace

TAESGCM::TAESGCM(TAESKeyLength keyLength, std::u16string_view key, int tagSizeBits, TConvertType outputFormat,
                 TUnicode uni)
    : m_format(outputFormat),
      m_unicode(uni)
{
    // The key length goes first because setKey checks the text against keyBytes() of the current
    // length.
    setKeyLength(keyLength);
    setKey(key);
    setTagSizeBits(tagSizeBits);
}

TAESGCM::TAESGCM(TAESKeyLength keyLength, std::u16string_view key, int tagSizeBits, TConvertType outputFormat,
                 TUnicode uni, int ivLength, std::u16string_view iv)
    : TAESGCM(keyLength, key, tagSizeBits, outputFormat, uni)
{
    // The mode is set before the IV length, and the length before setIV, because setIV compares
    // the text against m_ivLength.
    m_ivMode = TIVMode::userdefined;
    setIVLength(ivLength);
    setIV(iv);
}

void TAESGCM::setTagSizeBits(int bits)
{
    if (bits > 128)
        throw ECryptoPack("The length of the tag must be <= 128 bits!");
    if (bits % 8 != 0)
        throw ECryptoPack("The length of the tag must be a multiple of 8!");
    // A tag of no bytes would accept every forgery.
    if (bits <= 0)
        throw ECryptoPack("The length of the tag must be at least 8 bits!");
    // Accepted values are 8, 16, …, 128; for example, 96 bits gives a 12-byte tag.
    m_tagBits = bits;
}

void TAESGCM::setIVLength(int length)
{
    if (length > 16 || length < 0)
        throw ECryptoPack("The length of the IV must be <= 16 bytes!");
    // Zero is accepted here; userIV refuses it when an IV is needed.
    m_ivLength = length;
}

void TAESGCM::setIV(std::u16string_view iv)
{
    if (iv.empty())
        return;
    if (iv.size() != static_cast<std::size_t>(m_ivLength))
        throw ivLengthIncorrect(static_cast<std::size_t>(m_ivLength));
    // The IV is kept as text and only turned into bytes in userIV.
    m_iv.assign(iv.begin(), iv.end());
}

ByteBuffer TAESGCM::userIV() const
{
    // GCM needs at least one IV byte; a length changed after the IV was set
    // would read bytes that are not there.
    if (m_ivLength == 0 || m_iv.size() != static_cast<std::size_t>(m_ivLength))
        throw ivLengthIncorrect(static_cast<std::size_t>(m_ivLength == 0 ? 12 : m_ivLength));
    return TConvert().StringToPAnsiChar(m_iv);
}

ByteBuffer TAESGCM::ivForEncryption() const
{
    if (m_ivMode == TIVMode::userdefined)
        return userIV();
    // Random mode draws RandomIVSize fresh bytes on each call; a nonzero status from RandomBytes
    // is thrown as ECryptoPack.
    ByteBuffer iv(RandomIVSize);
    if (const int status = RandomBytes(iv.data(), RandomIVSize))
        throw ECryptoPack(status);
    return iv;
}

std::size_t TAESGCM::tagTextLength() const
{
    // Hex takes two characters per tag byte, so 96 bits gives 12 bytes and 24 characters; other
    // formats ask TConvert for the encoded length of tagBytes() bytes, less one.
    if (m_format == TConvertType::hexa)
        return static_cast<std::size_t>(m_tagBits / 4);
    return TConvert(m_format).OutputFormatLength(tagBytes()) - 1;
}

std::u16string TAESGCM::EncryptAndGenerate(std::u16string_view s, std::u16string_view a)
{
    std::size_t aadLength = 0;
    const ByteBuffer aad = TConvert(m_format).StringToBuffer(a, m_unicode, aadLength);
    // Only the first aadLength bytes of the converted buffer are used as AAD.
    return EncryptAndGenerate(s, aad.bytes().subspan(0, aadLength));
}

std::u16string TAESGCM::EncryptAndGenerate(std::u16string_view s, std::span<const std::uint8_t> aad)
{
    const ByteBuffer key = m_key.keyBytesForUse();
    const aes::KeySchedule schedule(key.data(), key.size());
    TConvert convert(m_format);
    std::size_t n = 0;
    const ByteBuffer plain = convert.StringToBuffer(s, m_unicode, n);
    const ByteBuffer iv = ivForEncryption();
    // Only a random IV is carried in the output; a user-defined IV must be set again to decrypt.
    const std::size_t head = m_ivMode == TIVMode::rand ? RandomIVSize : 0;

    // IV ‖ C ‖ full tag, of which the first t tag bytes are kept.
    ByteBuffer out(head + n + FullTag);
    std::memcpy(out.data(), iv.data(), head);
    // GcmCore is given the message length up front; the AAD goes in before the data, and the tag
    // is taken after it.
    aes::GcmCore gcm(schedule, iv.data(), iv.size(), n);
    gcm.aad(aad.data(), aad.size());
    gcm.encrypt(plain.data(), out.data() + head, n);
    gcm.tag(out.data() + head + n);

    const auto bytes = out.bytes();
    // Example with a random IV, n = 5 and tagSizeBits 96: out holds 12 + 5 + 16 = 33 bytes. The
    // new form encodes bytes 0..28; the old form encodes tag bytes 17..28, then bytes 0..16
    // separately.
    if (!m_useOldGcm)
        return convert.CharToFormat(bytes.subspan(0, head + n + tagBytes()));
    return convert.CharToFormat(bytes.subspan(head + n, tagBytes())) + convert.CharToFormat(bytes.subspan(0, head + n));
}

int TAESGCM::DecryptAndVerify(std::u16string_view s, std::u16string_view a, std::u16string& o)
{
    std::size_t aadLength = 0;
    const ByteBuffer aad = TConvert(m_format).StringToBuffer(a, m_unicode, aadLength);
    return DecryptAndVerify(s, aad.bytes().subspan(0, aadLength), o);
}

int TAESGCM::DecryptAndVerify(std::u16string_view s, std::span<const std::uint8_t> aad, std::u16string& o)
{
    // o is cleared first, so every early return leaves it empty.
    o.clear();
    const ByteBuffer key = m_key.keyBytesForUse();
    TConvert convert(m_format);
    const std::size_t t = tagBytes();

    ByteBuffer cipher, tag;
    if (m_useOldGcm) {
        // The tag comes first as a text of fixed length tagTextLength(); the rest decodes to IV
        // and cipher text.
        const std::size_t tagChars = tagTextLength();
        if (s.size() < tagChars)
            return ErrorCode::GcmTagMismatch;
        tag = convert.FormatToChar(s.substr(0, tagChars));
        cipher = convert.FormatToChar(s.substr(tagChars));
        // A tag text that decodes to fewer than t bytes is rejected.
        if (tag.size() < t)
            return ErrorCode::GcmTagMismatch;
    } else {
        const ByteBuffer joined = convert.FormatToChar(s);
        if (joined.size() < t)
            return ErrorCode::GcmTagMismatch;
        // The last t bytes are the tag; for example, 29 decoded bytes with t = 12 leave 17 bytes
        // of IV and cipher text.
        cipher = ByteBuffer(joined.bytes().subspan(0, joined.size() - t));
        tag = ByteBuffer(joined.bytes().subspan(joined.size() - t));
    }

    const bool rand = m_ivMode == TIVMode::rand;
    // Random mode needs at least the 12 IV bytes before any cipher text.
    if (rand && cipher.size() < RandomIVSize)
        return ErrorCode::GcmTagMismatch;
    const ByteBuffer iv = rand ? ByteBuffer(cipher.bytes().subspan(0, RandomIVSize)) : userIV();
    const std::size_t head = rand ? RandomIVSize : 0;
    // Continuing the example, 17 − 12 = 5 plain text bytes.
    const std::size_t n = cipher.size() - head;

    const aes::KeySchedule schedule(key.data(), key.size());
    aes::GcmCore gcm(schedule, iv.data(), iv.size(), n);
    gcm.aad(aad.data(), aad.size());
    ByteBuffer plain(n);
    gcm.decrypt(cipher.data() + head, plain.data(), n);
    std::uint8_t computed[FullTag];
    gcm.tag(computed);
    // Only the first t of the 16 computed bytes are compared.
    const bool match = constantTimeEqual(computed, tag.data(), t);

    std::u16string text = convert.TBytesToString(plain.bytes());
    // yesUni text goes through StringToUnicode; trailing zero characters are then removed from the
    // result.
    if (m_unicode == TUnicode::yesUni)
        text = convert.StringToUnicode(text);
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    o = std::move(text);
    // o receives the text whether or not the tag matched.
    return match ? 0 : ErrorCode::GcmTagMismatch;
}

void TAESGCM::EncryptAndGenerateFromStream(ByteStream& inputStream, ByteStream& outputStream, ByteStream* addDataStream,
                                           ByteStream& tagStream)
{
    // All three streams are rewound, so each call works on whole streams from their starts.
    inputStream.seek(0);
    outputStream.seek(0);
    tagStream.seek(0);
    setProgress(0);
    const ByteBuffer key = m_key.keyBytesForUse();
    const aes::KeySchedule schedule(key.data(), key.size());
    const ByteBuffer iv = ivForEncryption();
    // The random IV leads the output; decryption reads it back from there.
    if (m_ivMode == TIVMode::rand)
        outputStream.write(iv.data(), iv.size());

    const std::uint64_t size = inputStream.size();
    // The message length is the input's whole size; the IV written above is not part of it.
    aes::GcmCore gcm(schedule, iv.data(), iv.size(), size);
    ChunkBuffer chunk(ChunkSize);
    absorbAad(gcm, addDataStream, chunk);

    std::uint64_t read = 0;
    for (;;) {
        const std::size_t got = inputStream.read(chunk.data(), ChunkSize);
        read += got;
        // Data is encrypted in place in the chunk buffer; a short or empty read ends the loop
        // after its bytes are written.
        gcm.encrypt(chunk.data(), chunk.data(), got);
        outputStream.write(chunk.data(), got);
        reportProgress(read, size);
        if (got < ChunkSize)
            break;
    }
    std::uint8_t tag[FullTag];
    gcm.tag(tag);
    setProgress(100);
    // Only tagBytes() of the 16 computed bytes are written.
    tagStream.write(tag, tagBytes());
    outputStream.flush();
    tagStream.flush();
}

int TAESGCM::DecryptAndVerifyFromStream(ByteStream& inputStream, ByteStream& outputStream, ByteStream* addDataStream,
                                        ByteStream& tagStream)
{
    inputStream.seek(0);
    outputStream.seek(0);
    tagStream.seek(0);
    setProgress(0);
    const ByteBuffer key = m_key.keyBytesForUse();
    const aes::KeySchedule schedule(key.data(), key.size());
    const std::uint64_t size = inputStream.size();

    ByteBuffer iv;
    if (m_ivMode == TIVMode::rand) {
        iv = ByteBuffer(RandomIVSize);
        // An input shorter than the IV fails before any output is written.
        if (inputStream.read(iv.data(), RandomIVSize) != RandomIVSize) {
            setProgress(100);
            return ErrorCode::GcmTagMismatch;
        }
    } else {
        iv = userIV();
    }

    // The cipher length is what remains after the IV; for example, a 1012-byte input in random
    // mode gives 1000 bytes.
    aes::GcmCore gcm(schedule, iv.data(), iv.size(), size - inputStream.position());
    ChunkBuffer chunk(ChunkSize);
    absorbAad(gcm, addDataStream, chunk);

    std::uint64_t done = 0;
    for (;;) {
        const std::size_t got = inputStream.read(chunk.data(), ChunkSize);
        done += got;
        gcm.decrypt(chunk.data(), chunk.data(), got);
        outputStream.write(chunk.data(), got);
        reportProgress(done, size);
        if (got < ChunkSize)
            break;
    }
    std::uint8_t computed[FullTag], stored[FullTag];
    gcm.tag(computed);
    // A tag stream holding fewer than t bytes fails the check below.
    const std::size_t storedLength = tagStream.read(stored, FullTag);
    setProgress(100);
    outputStream.flush();
    const std::size_t t = tagBytes();
    return storedLength >= t && constantTimeEqual(computed, stored, t) ? 0 : ErrorCode::GcmTagMismatch;
}

void TAESGCM::EncryptAndGenerateFromFile(const std::filesystem::path& inputPath,
                                         const std::filesystem::path& outputPath,
                                         const std::filesystem::path& addDataPath, const std::filesystem::path& tagPath)
{
    const auto input = openInputFile(inputPath);
    // The input is opened before the role check, so a missing input fails first.
    checkFileRoles(inputPath, outputPath, addDataPath, tagPath);
    const auto aad = openAad(addDataPath);
    AtomicOutputFile output(outputPath, inputPath);
    AtomicOutputFile tag(tagPath, inputPath);
    EncryptAndGenerateFromStream(*input, output.stream(), aad.get(), tag.stream());
    // A new cipher text never sits beside an old tag.
    AtomicOutputFile::commitTogether({&output, &tag});
}

int TAESGCM::DecryptAndVerifyFromFile(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                      const std::filesystem::path& addDataPath, const std::filesystem::path& tagPath)
{
    const auto input = openInputFile(inputPath);
    // When decrypting, the tag file is an input and is read in full by the stream method.
    const auto tag = openInputFile(tagPath);
    checkFileRoles(inputPath, outputPath, addDataPath, tagPath);
    const auto aad = openAad(addDataPath);
    AtomicOutputFile output(outputPath, inputPath);
    const int result = DecryptAndVerifyFromStream(*input, output.stream(), aad.get(), *tag);
    if (result == 0)
        output.commit(); // an unauthenticated plain text never appears
    return result;
}

} // namespace cryvault
