#pragma once

#include "OpenRequest.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The one message a second start sends to the window already running in its
// start folder. Whatever arrives on the channel is outside input: the
// message carries paths and one flag, never a command, and is read whole
// within fixed bounds.
//
// Format (integers big-endian):
//   quint32 length        bytes that follow, at most MaxMessageBytes
//   "CVOP"                magic
//   quint8  version       1
//   quint8  flags         bit 0: --encrypt; bit 1: one part of a larger request
//   quint16 count         paths that follow, at most MaxPaths (0: only show the window)
//   count times:
//     quint16 size        UTF-8 bytes of the path, 1 to MaxPathBytes
//     bytes               an absolute path, no NUL
// Nothing may follow the last path. The window answers one byte: Accepted
// when it took the request, Refused otherwise, and closes the connection.
namespace InstanceMessage {

constexpr quint8 Version = 1;
constexpr qsizetype MaxMessageBytes = 256 * 1024;
constexpr int MaxPaths = 4096;
constexpr qsizetype MaxPathBytes = 4096;
constexpr qsizetype LengthBytes = 4;
constexpr char Accepted = '\x06';
constexpr char Refused = '\x15';

// The messages (length prefix included) that carry the request: one when it
// fits, otherwise as many as it takes, each marked as a part. A path longer
// than MaxPathBytes cannot be named on disk and is left out.
QList<QByteArray> encode(const OpenRequest& request);

// The request in one message without its length prefix; nothing when the
// bytes break any rule of the format.
std::optional<OpenRequest> decode(const QByteArray& body);

} // namespace InstanceMessage
