/*
 * Builds and checks the messages of the instance channel. encode drops paths that cannot be sent
 * and groups the rest into parts, each within MaxMessageBytes and MaxPaths. frame then writes each
 * part with its header and length prefix. decode takes a body without its prefix and walks it
 * field by field, rejecting the whole message at the first rule it breaks.
 */
#include "InstanceMessage.h"

#include <QDir>
#include <QStringDecoder>
#include <QtEndian>

namespace InstanceMessage {
namespace {

constexpr char Magic[4] = {'C', 'V', 'O', 'P'};
constexpr quint8 EncryptFlag = 0x01;
constexpr quint8 PartFlag = 0x02;
// Magic, version, flags and path count come to 8 bytes before the first path.
constexpr qsizetype HeaderBytes = 4 + 1 + 1 + 2;

// Writes the value big-endian, so the format does not depend on the host's byte order.
template<typename T>
void append(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToBigEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// Callers make sure that at plus sizeof(T) lies within bytes before calling.
template<typename T>
T read(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<T>(bytes.constData() + at);
}

QByteArray frame(const QList<QByteArray>& paths, quint8 flags)
{
    QByteArray body(Magic, sizeof(Magic));
    append<quint8>(body, Version);
    append<quint8>(body, flags);
    // The count and the sizes fit in quint16 because encode keeps parts to MaxPaths paths and
    // paths to MaxPathBytes bytes, both 4096.
    append<quint16>(body, quint16(paths.size()));
    for (const QByteArray& path : paths) {
        append<quint16>(body, quint16(path.size()));
        body += path;
    }
    QByteArray message;
    // The length prefix counts only the body, not its own four bytes.
    append<quint32>(message, quint32(body.size()));
    return message + body;
}

} // namespace

QList<QByteArray> encode(const OpenRequest& request)
{
    QList<QByteArray> encoded;
    for (const QString& path : request.paths) {
        const QByteArray bytes = path.toUtf8();
        // Empty, overlong and NUL-containing paths are dropped one by one, since decode would
        // reject a whole message carrying any of them.
        if (!bytes.isEmpty() && bytes.size() <= MaxPathBytes && !bytes.contains('\0'))
            encoded << bytes;
    }
    // Split where the next path would break a bound.
    QList<QList<QByteArray>> parts(1);
    qsizetype size = HeaderBytes;
    for (const QByteArray& path : encoded) {
        const qsizetype entry = 2 + path.size();
        // For example, with 4094-byte paths (4096-byte entries), 63 fit in a part: 8 + 63·4096 =
        // 258,056. The 64th would reach 262,152, over MaxMessageBytes, so it opens a new part.
        if (size + entry > MaxMessageBytes || parts.back().size() == MaxPaths) {
            parts.append(QList<QByteArray>());
            size = HeaderBytes;
        }
        parts.back() << path;
        size += entry;
    }
    quint8 flags = request.encrypt ? EncryptFlag : 0;
    // Every part of a split request carries PartFlag. A single message carries it too when the
    // caller marks the request partial.
    if (parts.size() > 1 || request.partial)
        flags |= PartFlag;
    QList<QByteArray> messages;
    for (const QList<QByteArray>& part : parts)
        messages << frame(part, flags);
    return messages;
}

std::optional<OpenRequest> decode(const QByteArray& body)
{
    // The size is checked before any read, so the header fields at offsets 4 to 7 are in range.
    if (body.size() < HeaderBytes || body.size() > MaxMessageBytes || !body.startsWith(QByteArrayView(Magic, 4)))
        return std::nullopt;
    const quint8 version = read<quint8>(body, 4);
    const quint8 flags = read<quint8>(body, 5);
    const quint16 count = read<quint16>(body, 6);
    // Any flag bit beyond the two known ones makes the message invalid.
    if (version != Version || (flags & ~(EncryptFlag | PartFlag)) != 0 || count > MaxPaths)
        return std::nullopt;
    OpenRequest request;
    request.encrypt = flags & EncryptFlag;
    request.partial = flags & PartFlag;
    qsizetype at = HeaderBytes;
    for (int n = 0; n < count; ++n) {
        // Each path needs its two size bytes before its data.
        if (body.size() - at < 2)
            return std::nullopt;
        const quint16 size = read<quint16>(body, at);
        at += 2;
        if (size == 0 || size > MaxPathBytes || body.size() - at < size)
            return std::nullopt;
        const QByteArray bytes = body.mid(at, size);
        at += size;
        // A new decoder for each path keeps hasError about that path alone.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString path = utf8.decode(bytes);
        // hasError catches invalid UTF-8. The NUL check is on the raw bytes.
        if (utf8.hasError() || bytes.contains('\0') || !QDir::isAbsolutePath(path))
            return std::nullopt;
        request.paths << path;
    }
    // Bytes left over after the last announced path make the whole message invalid.
    if (at != body.size())
        return std::nullopt;
    return request;
}

} // namespace InstanceMessage
