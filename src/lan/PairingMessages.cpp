/*
 * Encodes and decodes the pairing messages. pairingMessage() writes the 8-byte header followed by
 * the payload, and parsePairingHeader() reads such a header back. Each message struct writes its
 * fields in a fixed order, and its decode() reads them in the same order, rejecting any payload
 * with bytes left over. Texts are cut to MaxUnits UTF-16 units before writing, so their UTF-8 form
 * fits a short text.
 */
#include "PairingMessages.h"

#include "WireFormat.h"

#include <QtEndian>

namespace lan {
namespace {

const QByteArray Magic = QByteArrayLiteral("CVLP");
constexpr qsizetype MaxUnits = MaxTextBytes / 4; // always fits a short text as UTF-8

} // namespace

std::optional<PairingHeader> parsePairingHeader(QByteArrayView header)
{
    // Byte 4 is the version, byte 5 the type, and bytes 6 and 7 the big-endian payload length:
    // bytes 0x01 0x00 there give a length of 256.
    if (header.size() < PairingHeaderBytes || header.first(4) != Magic)
        return std::nullopt;
    const auto type = quint8(header[5]);
    const quint16 length = qFromBigEndian<quint16>(header.data() + 6);
    // The version is returned whatever its value, so a peer of another version still parses and
    // can be answered.
    if (type < quint8(PairingMessageType::Offer) || type > quint8(PairingMessageType::Finish)
        || length > MaxPairingPayload)
        return std::nullopt;
    return PairingHeader{quint8(header[4]), PairingMessageType(type), length};
}

QByteArray pairingMessage(PairingMessageType type, QByteArrayView payload, quint8 version)
{
    PayloadWriter writer;
    writer.block(Magic).u8(version).u8(quint8(type)).u16(quint16(payload.size())).block(payload);
    return writer.bytes();
}

bool isTlsRecordStart(char firstByte)
{
    return firstByte == 22 || firstByte == 21;
}

QByteArray tlsProtocolVersionAlert()
{
    // Record: alert, TLS 1.0 framing, 2 bytes; alert: fatal (2), protocol_version (70).
    return QByteArray::fromHex("15030100020246");
}

QByteArray PairingOffer::encode() const
{
    PayloadWriter writer;
    writer.block(sessionId);
    writer.shortText(identifier.left(MaxUnits));
    return writer.bytes();
}

std::optional<PairingOffer> PairingOffer::decode(QByteArrayView payload)
{
    PayloadReader reader(payload);
    PairingOffer offer;
    offer.sessionId = reader.block(SessionIdBytes);
    offer.identifier = reader.shortText();
    // An Offer with trailing bytes or without an identifier is refused; the Answer below keeps the
    // same rule.
    if (!reader.atEnd() || offer.identifier.isEmpty())
        return std::nullopt;
    return offer;
}

QByteArray PairingAnswer::encode() const
{
    PayloadWriter writer;
    writer.block(sessionId);
    writer.shortText(identifier.left(MaxUnits));
    writer.block(share);
    writer.shortText(text.left(MaxUnits));
    return writer.bytes();
}

std::optional<PairingAnswer> PairingAnswer::decode(QByteArrayView payload)
{
    PayloadReader reader(payload);
    PairingAnswer answer;
    answer.sessionId = reader.block(SessionIdBytes);
    answer.identifier = reader.shortText();
    answer.share = reader.block(ShareBytes);
    answer.text = reader.shortText();
    if (!reader.atEnd() || answer.identifier.isEmpty())
        return std::nullopt;
    return answer;
}

QByteArray PairingFinish::encode() const
{
    PayloadWriter writer;
    writer.block(share);
    writer.shortText(text.left(MaxUnits));
    return writer.bytes();
}

std::optional<PairingFinish> PairingFinish::decode(QByteArrayView payload)
{
    PayloadReader reader(payload);
    PairingFinish finish;
    finish.share = reader.block(ShareBytes);
    finish.text = reader.shortText();
    // Unlike Offer and Answer, a Finish may carry an empty text; only leftover bytes make it
    // malformed.
    if (!reader.atEnd())
        return std::nullopt;
    return finish;
}

} // namespace lan
