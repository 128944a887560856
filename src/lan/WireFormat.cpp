/*
 * Encodes and decodes the framed messages sent inside the TLS stream. Each frame is a 5-byte
 * header made by frameHeader and checked by parseFrameHeader against the per-type limit from
 * maxPayloadOf, followed by a payload. PayloadWriter builds payloads and PayloadReader reads them
 * field by field. Hello and ResourceBegin turn their fields into such payloads and back, and their
 * decoders reject a payload that has unread bytes left over or a failed read.
 */
#include "WireFormat.h"

#include <QtEndian>

namespace lan {

std::optional<quint32> maxPayloadOf(quint8 type)
{
    switch (static_cast<FrameType>(type)) {
    case FrameType::Hello:
    case FrameType::ResourceBegin: return MaxControlPayload;
    case FrameType::ResourceData: return static_cast<quint32>(BlockBytes);
    case FrameType::ResourceAck:
    case FrameType::ResourceCancelled: return 4;
    // A transfer number (4 bytes), a text byte count (2) and at most MaxTextBytes of text: 4 + 2 +
    // 1024 = 1030 bytes.
    case FrameType::ResourceRefused: return 4 + 2 + MaxTextBytes;
    case FrameType::Ping:
    case FrameType::Bye: return 0;
    }
    // A byte that matches no case falls through to here, so parseFrameHeader refuses unknown
    // types.
    return std::nullopt;
}

std::optional<FrameHeader> parseFrameHeader(QByteArrayView header)
{
    if (header.size() < FrameHeaderBytes)
        return std::nullopt;
    const auto type = static_cast<quint8>(header[0]);
    // Bytes 1 to 4 hold the length big endian. For example, 03 00 10 00 00 reads as ResourceData
    // with length 1048576, exactly BlockBytes, so it is accepted; 03 00 10 00 01 is refused.
    const quint32 length = qFromBigEndian<quint32>(header.data() + 1);
    const std::optional<quint32> limit = maxPayloadOf(type);
    if (!limit || length > *limit)
        return std::nullopt;
    return FrameHeader{static_cast<FrameType>(type), length};
}

QByteArray frameHeader(FrameType type, quint32 length)
{
    PayloadWriter header;
    header.u8(static_cast<quint8>(type)).u32(length);
    return header.bytes();
}

QByteArray frame(FrameType type, QByteArrayView payload)
{
    // frameHeader writes one type byte plus four length bytes, which matches FrameHeaderBytes.
    QByteArray bytes = frameHeader(type, static_cast<quint32>(payload.size()));
    bytes.append(payload);
    return bytes;
}

PayloadWriter& PayloadWriter::u8(quint8 value)
{
    m_bytes.append(static_cast<char>(value));
    return *this;
}

PayloadWriter& PayloadWriter::u16(quint16 value)
{
    char raw[2];
    qToBigEndian(value, raw);
    m_bytes.append(raw, 2);
    return *this;
}

PayloadWriter& PayloadWriter::u32(quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    m_bytes.append(raw, 4);
    return *this;
}

PayloadWriter& PayloadWriter::u64(quint64 value)
{
    char raw[8];
    qToBigEndian(value, raw);
    m_bytes.append(raw, 8);
    return *this;
}

PayloadWriter& PayloadWriter::block(QByteArrayView bytes)
{
    m_bytes.append(bytes);
    return *this;
}

bool PayloadWriter::shortText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > MaxTextBytes)
        return false;
    // The cast cannot truncate, because the check above keeps the count at or below 1024.
    u16(static_cast<quint16>(utf8.size()));
    m_bytes.append(utf8);
    return true;
}

bool PayloadWriter::longText(const QString& text, int maxBytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > maxBytes)
        return false;
    u32(static_cast<quint32>(utf8.size()));
    m_bytes.append(utf8);
    return true;
}

QByteArrayView PayloadReader::take(qsizetype count)
{
    // Comparing with the bytes left, rather than adding count to the position, cannot overflow for
    // huge counts. Once m_ok is false, every later take returns empty.
    if (!m_ok || count < 0 || count > m_bytes.size() - m_position) {
        m_ok = false;
        return {};
    }
    const QByteArrayView part = m_bytes.sliced(m_position, count);
    m_position += count;
    return part;
}

quint8 PayloadReader::u8()
{
    const QByteArrayView raw = take(1);
    // A failed read yields 0, so a decoder can read on and check once at the end.
    return m_ok ? static_cast<quint8>(raw[0]) : 0;
}

quint16 PayloadReader::u16()
{
    const QByteArrayView raw = take(2);
    return m_ok ? qFromBigEndian<quint16>(raw.data()) : 0;
}

quint32 PayloadReader::u32()
{
    const QByteArrayView raw = take(4);
    return m_ok ? qFromBigEndian<quint32>(raw.data()) : 0;
}

quint64 PayloadReader::u64()
{
    const QByteArrayView raw = take(8);
    return m_ok ? qFromBigEndian<quint64>(raw.data()) : 0;
}

QByteArray PayloadReader::block(qsizetype count)
{
    const QByteArrayView bytes = take(count);
    return m_ok ? bytes.toByteArray() : QByteArray();
}

QString PayloadReader::shortText()
{
    const quint16 length = u16();
    // There is no early return here: take then sees m_ok false and fails as well.
    if (length > MaxTextBytes)
        m_ok = false;
    const QByteArrayView raw = take(length);
    return m_ok ? QString::fromUtf8(raw) : QString();
}

QString PayloadReader::longText(int maxBytes)
{
    const quint32 length = u32();
    if (length > static_cast<quint32>(maxBytes))
        m_ok = false;
    const QByteArrayView raw = take(static_cast<qsizetype>(length));
    return m_ok ? QString::fromUtf8(raw) : QString();
}

QByteArray Hello::encode() const
{
    PayloadWriter writer;
    writer.u8(ProtocolVersion);
    // A UTF-16 unit takes at most 3 bytes of UTF-8, so these always fit.
    constexpr qsizetype MaxUnits = MaxTextBytes / 4;
    // 256 UTF-16 units come to at most 768 bytes, so the cut alone guarantees a fit and the result
    // of shortText is not checked.
    writer.shortText(managerIdentifier.left(MaxUnits));
    writer.shortText(managerText.left(MaxUnits));
    // Profiles past MaxProfiles are dropped silently. With 64 profiles the greeting stays at most
    // 1 + 2×770 + 2 + 64×770 = 50823 bytes, well under MaxControlPayload.
    const auto count = static_cast<quint16>(std::min<qsizetype>(profileTexts.size(), MaxProfiles));
    writer.u16(count);
    for (qsizetype i = 0; i < count; ++i)
        writer.shortText(profileTexts[i].left(MaxUnits));
    return writer.bytes();
}

std::optional<Hello> Hello::decode(QByteArrayView payload)
{
    PayloadReader reader(payload);
    Hello hello;
    // The version is checked first, so the other fields of a greeting from another version are
    // never parsed.
    if (reader.u8() != ProtocolVersion)
        return std::nullopt;
    hello.managerIdentifier = reader.shortText();
    hello.managerText = reader.shortText();
    const quint16 count = reader.u16();
    if (count > MaxProfiles)
        return std::nullopt;
    // The loop stops early once a read fails; that failure then shows up in atEnd below.
    for (quint16 i = 0; i < count && reader.ok(); ++i)
        hello.profileTexts.append(reader.shortText());
    // atEnd is false after any failed read as well as when bytes are left over.
    if (!reader.atEnd() || hello.managerIdentifier.isEmpty())
        return std::nullopt;
    return hello;
}

quint8 Hello::versionOf(QByteArrayView payload)
{
    // This works even when decode refuses the payload, so a caller can still tell which version
    // the other side speaks.
    return payload.isEmpty() ? 0 : quint8(payload.front());
}

QByteArray ResourceBegin::encode() const
{
    PayloadWriter writer;
    writer.u32(transfer);
    // The transfer number already written is thrown away together with the writer.
    if (!writer.shortText(profileText) || !writer.longText(description, MaxDescriptionBytes))
        return {};
    writer.u64(size);
    return writer.bytes();
}

std::optional<ResourceBegin> ResourceBegin::decode(QByteArrayView payload)
{
    PayloadReader reader(payload);
    ResourceBegin begin;
    begin.transfer = reader.u32();
    begin.profileText = reader.shortText();
    begin.description = reader.longText(MaxDescriptionBytes);
    begin.size = reader.u64();
    // One check covers every read above: a failed read and leftover bytes both make atEnd false.
    if (!reader.atEnd())
        return std::nullopt;
    return begin;
}

} // namespace lan
