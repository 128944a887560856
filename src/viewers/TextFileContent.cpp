/*
 * Turns file bytes into display text. A byte-order mark picks the decoder; otherwise strict UTF-8
 * is tried, and on any decoding error every byte is mapped through Windows-1252 instead. CR LF and
 * lone CR then become LF.
 */
#include "TextFileContent.h"

#include "crypto/Charset.h"

#include <QStringDecoder>

namespace TextFileContent {

namespace {

QString windows1252Text(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(cryvault::charset::fromWindows1252(static_cast<std::uint8_t>(byte)));
    return text;
}

QString decodeBytes(const QByteArray& bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return windows1252Text(bytes);
}

} // namespace

QString decode(const QByteArray& bytes)
{
    QString text = decodeBytes(bytes);
    // CR LF is replaced first; replacing lone CRs first would turn each CR LF into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace TextFileContent
