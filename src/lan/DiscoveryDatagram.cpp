/*
 * Builds and parses discovery datagrams. Each one starts with the same magic bytes. A question is
 * the magic plus kind byte 1. An answer is the magic plus a PayloadWriter payload: kind 2, two
 * short texts and the listen port.
 */
#include "DiscoveryDatagram.h"

#include "WireFormat.h"

namespace lan {
namespace {

const QByteArray Magic = QByteArrayLiteral("CRYVLAN1");
constexpr quint8 QuestionKind = 1;
constexpr quint8 AnswerKind = 2;

} // namespace

QByteArray DiscoveryDatagram::question()
{
    return Magic + char(QuestionKind);
}

bool DiscoveryDatagram::isQuestion(const QByteArray& datagram)
{
    // An exact comparison: a question followed by any extra byte is not recognised.
    return datagram == question();
}

QByteArray DiscoveryDatagram::answer(const Answer& answer)
{
    PayloadWriter writer;
    writer.u8(AnswerKind);
    // Both texts are cut to a quarter of MaxTextBytes in characters before they are written.
    writer.shortText(answer.identifier.left(MaxTextBytes / 4));
    writer.shortText(answer.managerText.left(MaxTextBytes / 4));
    writer.u16(answer.listenPort);
    return Magic + writer.bytes();
}

std::optional<DiscoveryDatagram::Answer> DiscoveryDatagram::parseAnswer(const QByteArray& datagram)
{
    if (!datagram.startsWith(Magic))
        return std::nullopt;
    PayloadReader reader(QByteArrayView(datagram).sliced(Magic.size()));
    if (reader.u8() != AnswerKind)
        return std::nullopt;
    Answer answer;
    answer.identifier = reader.shortText();
    answer.managerText = reader.shortText();
    answer.listenPort = reader.u16();
    // Trailing bytes, an empty identifier or port 0 reject the whole answer.
    if (!reader.atEnd() || answer.identifier.isEmpty() || answer.listenPort == 0)
        return std::nullopt;
    return answer;
}

} // namespace lan
