#pragma once

#include <QByteArray>
#include <QString>

// How a text file's bytes become the text the viewer shows: UTF-8 or UTF-16
// when the file says so by its byte-order mark, UTF-8 when the bytes are
// valid UTF-8, otherwise Windows-1252, the 8-bit code page the application's
// texts are stored in. Line ends (CR LF, CR, LF) become line breaks; nothing
// else in a line is changed.
namespace TextFileContent {

QString decode(const QByteArray& bytes);

} // namespace TextFileContent
