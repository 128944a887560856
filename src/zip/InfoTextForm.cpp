#include "InfoTextForm.h"

#include "crypto/Charset.h"

#include <QStringDecoder>

namespace InfoTextForm {
namespace {

constexpr char16_t CrPicture = u'\u240D';
constexpr char16_t LfPicture = u'\u240A';
const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

bool fitsCodePage(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit == u'\r' || unit == u'\n')
        return false;
    const std::uint8_t byte = cryvault::charset::toWindows1252(unit);
    return cryvault::charset::fromWindows1252(byte) == unit;
}

bool allFitCodePage(const QStringList& lines)
{
    for (const QString& line : lines)
        for (QChar c : line)
            if (!fitsCodePage(c))
                return false;
    return true;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// A UTF-16 text from elsewhere may hold a half of a surrogate pair on its
// own; no stored form can carry that, so it reads as the replacement
// character, and the text stays the same when it is stored again.
void replaceLoneSurrogates(QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
}

bool startsWithByteOrderMark(const QByteArray& bytes)
{
    return bytes.startsWith(Utf8Bom) || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

} // namespace

QByteArray encode(const QStringList& lines)
{
    QByteArray out;
    if (allFitCodePage(lines)) {
        for (const QString& line : lines) {
            for (QChar c : line)
                out.append(static_cast<char>(cryvault::charset::toWindows1252(c.unicode())));
            out.append("\r\n");
        }
        // A text that begins with "\u00FF\u00FE", "\u00FE\u00FF" or "\u00EF\u00BB\u00BF"
        // would read back as a byte-order mark, so it is stored as UTF-8.
        if (!startsWithByteOrderMark(out))
            return out;
    }
    out = Utf8Bom;
    for (QString line : lines) {
        line.replace(QChar(u'\r'), QChar(CrPicture)).replace(QChar(u'\n'), QChar(LfPicture));
        out.append(line.toUtf8());
        out.append("\r\n");
    }
    return out;
}

QStringList decode(const QByteArray& bytes)
{
    if (startsWithByteOrderMark(bytes)) {
        auto encoding = QStringConverter::encodingForData(bytes);
        // Only the one mark that selects the encoding goes; a second U+FEFF
        // is a character of the text.
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        replaceLoneSurrogates(text);
        QStringList lines = splitLines(text);
        for (QString& line : lines)
            line.replace(QChar(CrPicture), QChar(u'\r')).replace(QChar(LfPicture), QChar(u'\n'));
        return lines;
    }
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += QChar(cryvault::charset::fromWindows1252(static_cast<std::uint8_t>(byte)));
    return splitLines(text);
}

QStringList memoLines(const QString& memoText)
{
    if (memoText.isEmpty())
        return {};
    return splitLines(memoText);
}

} // namespace InfoTextForm
