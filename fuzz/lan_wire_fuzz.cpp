// What a peer can send: frame headers, Hello and ResourceBegin payloads,
// the pairing messages before TLS, discovery datagrams and resource descriptions. Nothing crashes, decoded
// messages encode back to what decodes the same, and received file names
// stay plain names.
#include "FuzzSupport.h"

#include "lan/DiscoveryDatagram.h"
#include "lan/PairingMessages.h"
#include "lan/ResourceDescription.h"
#include "lan/WireFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace {

void checkPlainName(const QString& name)
{
    if (name.isEmpty())
        return; // refused: nothing usable was left
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'));
    FUZZ_CHECK(name.trimmed() == name);
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto header = lan::parseFrameHeader(bytes); header && size >= lan::FrameHeaderBytes)
        FUZZ_CHECK(header->length <= *lan::maxPayloadOf(static_cast<quint8>(header->type)));

    if (const auto hello = lan::Hello::decode(bytes)) {
        // Our own greeting keeps each text to a quarter of the limit, so that
        // any UTF-16 text fits; a peer's may use the whole limit.
        constexpr qsizetype Kept = lan::MaxTextBytes / 4;
        const auto again = lan::Hello::decode(hello->encode());
        FUZZ_CHECK(again && again->managerIdentifier == hello->managerIdentifier.left(Kept)
                   && again->managerText == hello->managerText.left(Kept)
                   && again->profileTexts.size() == hello->profileTexts.size());
        for (qsizetype i = 0; i < hello->profileTexts.size(); ++i)
            FUZZ_CHECK(again->profileTexts[i] == hello->profileTexts[i].left(Kept));
    }
    if (const auto begin = lan::ResourceBegin::decode(bytes)) {
        const auto again = lan::ResourceBegin::decode(begin->encode());
        FUZZ_CHECK(again && again->transfer == begin->transfer && again->description == begin->description
                   && again->profileText == begin->profileText && again->size == begin->size);
    }
    if (const auto header = lan::parsePairingHeader(bytes))
        FUZZ_CHECK(header->length <= lan::MaxPairingPayload);
    if (const auto offer = lan::PairingOffer::decode(bytes)) {
        FUZZ_CHECK(offer->sessionId.size() == lan::SessionIdBytes && !offer->identifier.isEmpty());
        FUZZ_CHECK(lan::PairingOffer::decode(offer->encode()).has_value());
    }
    if (const auto answer = lan::PairingAnswer::decode(bytes)) {
        FUZZ_CHECK(answer->share.size() == lan::ShareBytes && answer->sessionId.size() == lan::SessionIdBytes);
        const auto again = lan::PairingAnswer::decode(answer->encode());
        FUZZ_CHECK(again && again->share == answer->share);
    }
    if (const auto finish = lan::PairingFinish::decode(bytes))
        FUZZ_CHECK(finish->share.size() == lan::ShareBytes);
    (void)lan::DiscoveryDatagram::isQuestion(bytes);
    if (const auto answer = lan::DiscoveryDatagram::parseAnswer(bytes)) {
        const auto again = lan::DiscoveryDatagram::parseAnswer(lan::DiscoveryDatagram::answer(*answer));
        FUZZ_CHECK(again && again->identifier == answer->identifier && again->managerText == answer->managerText
                   && again->listenPort == answer->listenPort);
    }
    const QString text = QString::fromUtf8(bytes);
    const lan::ResourceDescription description(text);
    (void)description.tag();
    checkPlainName(lan::ResourceDescription::plainFileName(text));
    checkPlainName(lan::ResourceDescription::plainFileName(description.fileName()));
    return 0;
}
