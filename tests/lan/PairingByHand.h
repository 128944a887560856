#pragma once

// The pairing messages spoken by hand over a socket, blocking, for test
// peers that follow the protocol (or bend it) without a manager. Every wait
// is bounded.
#include "lan/PairingKey.h"
#include "lan/PairingMessages.h"
#include "lan/WireFormat.h"

#include <QAbstractSocket>

#include <memory>
#include <optional>

namespace lan::testing {

// Reads exactly one message (nothing after it) within the wait.
inline std::optional<QByteArray> readPairingMessage(QAbstractSocket& socket, PairingHeader& header, int waitMs = 15000)
{
    QByteArray bytes;
    auto readUpTo = [&](qsizetype total) {
        while (bytes.size() < total) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitMs))
                return false;
            bytes.append(socket.read(total - bytes.size()));
        }
        return true;
    };
    if (!readUpTo(PairingHeaderBytes))
        return std::nullopt;
    const std::optional<PairingHeader> parsed = parsePairingHeader(bytes);
    if (!parsed || !readUpTo(PairingHeaderBytes + parsed->length))
        return std::nullopt;
    header = *parsed;
    return bytes.mid(PairingHeaderBytes);
}

inline void writeAll(QAbstractSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    socket.flush();
}

// What a listener saw and sent while pairing.
struct ListenerRecord {
    PairingOffer offer;
    PairingAnswer answer;
    PairingFinish finish;
};

// The initiator's part: Offer, Answer, Finish. Null when the listener does
// not answer as the protocol says.
inline std::unique_ptr<PairingKey> pairAsInitiator(QAbstractSocket& socket, const QString& password,
                                                   const QString& identifier, const QString& text)
{
    const QByteArray sessionId = PairingKey::freshSessionId();
    writeAll(socket,
             pairingMessage(PairingMessageType::Offer, PairingOffer{sessionId, identifier}.encode(), ProtocolVersion));
    PairingHeader header;
    const std::optional<QByteArray> payload = readPairingMessage(socket, header);
    const std::optional<PairingAnswer> answer = payload ? PairingAnswer::decode(*payload) : std::nullopt;
    if (!answer || header.type != PairingMessageType::Answer)
        return nullptr;
    auto key = std::make_unique<PairingKey>(
        PairingKey::Role::Initiator, password,
        PairingKey::Channel{sessionId, answer->sessionId, identifier, answer->identifier}, text);
    if (!key->complete(answer->share, answer->text))
        return nullptr;
    writeAll(socket,
             pairingMessage(PairingMessageType::Finish, PairingFinish{key->share(), text}.encode(), ProtocolVersion));
    return key;
}

// The listener's part, with the scalar the caller chooses (empty: fresh).
inline std::unique_ptr<PairingKey> pairAsListener(QAbstractSocket& socket, const QString& password,
                                                  const QString& identifier, const QString& text,
                                                  QByteArrayView scalar = {}, ListenerRecord* record = nullptr)
{
    PairingHeader header;
    std::optional<QByteArray> payload = readPairingMessage(socket, header);
    const std::optional<PairingOffer> offer = payload ? PairingOffer::decode(*payload) : std::nullopt;
    if (!offer || header.type != PairingMessageType::Offer)
        return nullptr;
    const QByteArray sessionId = PairingKey::freshSessionId();
    auto key = std::make_unique<PairingKey>(
        PairingKey::Role::Listener, password,
        PairingKey::Channel{offer->sessionId, sessionId, offer->identifier, identifier}, text, scalar);
    const PairingAnswer answer{sessionId, identifier, key->share(), text};
    writeAll(socket, pairingMessage(PairingMessageType::Answer, answer.encode(), ProtocolVersion));
    payload = readPairingMessage(socket, header);
    const std::optional<PairingFinish> finish = payload ? PairingFinish::decode(*payload) : std::nullopt;
    if (!finish || header.type != PairingMessageType::Finish)
        return nullptr;
    if (record)
        *record = {*offer, answer, *finish};
    if (!key->complete(finish->share, finish->text))
        return nullptr;
    return key;
}

} // namespace lan::testing
