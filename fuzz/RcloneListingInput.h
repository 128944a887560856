#pragma once

// Builds an rclone lsjson listing of one file from raw bytes: the first 8
// bytes (big endian) are its size, printed as an unsigned decimal, the rest
// its name. Shared by the fuzz target and the regression test of its findings.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzinput {

inline QByteArray rcloneListing(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t fileSize = 0;
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        fileSize = (fileSize << 8) | data[i];
    const std::size_t used = size < 8 ? size : 8;
    const QString name =
        QString::fromLatin1(reinterpret_cast<const char*>(data + used), static_cast<qsizetype>(size - used));
    QByteArray quotedName = QJsonDocument(QJsonObject{{"n", name}}).toJson(QJsonDocument::Compact);
    quotedName = quotedName.mid(5, quotedName.size() - 6); // the string of {"n":...}
    return "[{\"Path\":" + quotedName + ",\"Name\":" + quotedName
        + ",\"Size\":" + QByteArray::fromStdString(std::to_string(fileSize))
        + ",\"MimeType\":\"application/octet-stream\",\"ModTime\":\"2024-01-02T03:04:05.123456789Z\",\"IsDir\":false}]";
}

} // namespace fuzzinput
