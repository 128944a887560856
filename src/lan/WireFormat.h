#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace lan {

// Inside the TLS stream every message is one frame: a type byte, the payload
// length as 4 bytes big endian, then the payload. The limits below are
// checked on the header, before anything is allocated for the payload.
enum class FrameType : quint8 {
    Hello = 1,           // version, manager identifier and text, profile texts
    ResourceBegin = 2,   // transfer number, target profile, description, size
    ResourceData = 3,    // the next bytes of the current resource
    ResourceAck = 4,     // transfer number: the whole resource has arrived
    ResourceRefused = 5, // transfer number, reason
    Ping = 6,
    Bye = 7,               // the manager is shutting down
    ResourceCancelled = 8, // transfer number: the sender stopped; the rest is not coming
};

// Version 1: only the side that paired sent resources. Version 2: once
// paired, both sides send over the same connection. Version 3: the TLS key
// comes from a CPace exchange before the handshake (PairingMessages.h,
// PairingProtocol.md), no longer from the password itself. Peers of
// different versions do not pair; each side says which version the other
// speaks.
constexpr quint8 ProtocolVersion = 3;
constexpr int FrameHeaderBytes = 5;
constexpr qint64 BlockBytes = 1 << 20; // streams travel and are stored in 1 MiB blocks
constexpr int MaxTextBytes = 1024;     // identifiers, manager and profile texts
constexpr int MaxDescriptionBytes = 64 * 1024;
constexpr int MaxProfiles = 64;
constexpr int MaxControlPayload = 128 * 1024;

// The payload limit of a frame type; nullopt for an unknown type.
std::optional<quint32> maxPayloadOf(quint8 type);

struct FrameHeader {
    FrameType type;
    quint32 length;
};

// Reads a header from at least FrameHeaderBytes bytes; nullopt when the type
// is unknown or the length exceeds that type's limit.
std::optional<FrameHeader> parseFrameHeader(QByteArrayView header);

QByteArray frame(FrameType type, QByteArrayView payload = {});
QByteArray frameHeader(FrameType type, quint32 length);

// Builds a payload: fixed-size numbers big endian, texts as UTF-8 after their
// byte count (2 bytes for short texts, 4 for descriptions).
class PayloadWriter {
public:
    PayloadWriter& u8(quint8 value);
    PayloadWriter& u16(quint16 value);
    PayloadWriter& u32(quint32 value);
    PayloadWriter& u64(quint64 value);
    PayloadWriter& block(QByteArrayView bytes);
    // Texts longer than the limit are refused: false, nothing written.
    bool shortText(const QString& text);
    bool longText(const QString& text, int maxBytes);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads a payload; the first read past the end or over a limit makes every
// later read fail too, so a parser checks ok() once at the end.
class PayloadReader {
public:
    explicit PayloadReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    quint8 u8();
    quint16 u16();
    quint32 u32();
    quint64 u64();
    // Exactly count bytes (fixed-size fields such as keys).
    QByteArray block(qsizetype count);
    QString shortText();
    QString longText(int maxBytes);
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_position == m_bytes.size(); }

private:
    QByteArrayView take(qsizetype count);

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    bool m_ok = true;
};

// The greeting both ends send once the handshake is done.
struct Hello {
    QString managerIdentifier;
    QString managerText;
    QStringList profileTexts;

    QByteArray encode() const;
    static std::optional<Hello> decode(QByteArrayView payload);
    // The version a greeting announces (its first byte); 0 when empty.
    static quint8 versionOf(QByteArrayView payload);
};

struct ResourceBegin {
    quint32 transfer = 0;
    QString profileText;
    QString description;
    quint64 size = 0;

    // Empty when a text is over its limit.
    QByteArray encode() const;
    static std::optional<ResourceBegin> decode(QByteArrayView payload);
};

} // namespace lan
