#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace lan {

// The three messages two managers exchange in the clear before the TLS
// handshake, in which they run CPace (PairingKey.h); PairingProtocol.md
// describes the exchange. Every message is a header (the magic "CVLP", the
// sender's protocol version, the message type, the payload length as 2 bytes
// big endian) and its payload.
enum class PairingMessageType : quint8 {
    Offer = 1,  // initiator: its session id and manager identifier
    Answer = 2, // listener: its session id, identifier, CPace share and manager text
    Finish = 3, // initiator: its CPace share and manager text
};

constexpr int PairingHeaderBytes = 8;
constexpr int MaxPairingPayload = 4096;
constexpr int SessionIdBytes = 16;
constexpr int ShareBytes = 32;

struct PairingHeader {
    quint8 version = 0;
    PairingMessageType type = PairingMessageType::Offer;
    quint16 length = 0;
};

// nullopt when the magic or the type is wrong or the length over the limit;
// the version is the caller's to check.
std::optional<PairingHeader> parsePairingHeader(QByteArrayView header);
QByteArray pairingMessage(PairingMessageType type, QByteArrayView payload, quint8 version);
// Earlier versions start with TLS at once: a record begins with its content
// type (22 a handshake, 21 an alert), never with the magic.
bool isTlsRecordStart(char firstByte);
// A TLS alert that says "protocol version", for a peer of version 2 or
// earlier, whose TLS library then reports that.
QByteArray tlsProtocolVersionAlert();

struct PairingOffer {
    QByteArray sessionId;
    QString identifier;
    QByteArray encode() const;
    static std::optional<PairingOffer> decode(QByteArrayView payload);
};

struct PairingAnswer {
    QByteArray sessionId;
    QString identifier;
    QByteArray share;
    QString text;
    QByteArray encode() const;
    static std::optional<PairingAnswer> decode(QByteArrayView payload);
};

struct PairingFinish {
    QByteArray share;
    QString text;
    QByteArray encode() const;
    static std::optional<PairingFinish> decode(QByteArrayView payload);
};

} // namespace lan
