#pragma once

#include <QString>
#include <QtGlobal>

// How the media controls write a position or a length: "m:ss", and
// "h:mm:ss" from an hour on. An unknown length (0 or less) is "--:--".
namespace MediaTime {

QString text(qint64 milliseconds);

// "position / length", both written as text() writes them.
QString progress(qint64 position, qint64 length);

} // namespace MediaTime
