/*
 * Builds and parses the line-based encryption information texts that carry one Encrypt-tab panel's
 * settings. Writers append selector entry texts, the key, memo lines and file fields, and put a
 * line count before each memo whose length is not fixed by its position. Readers wrap the received
 * lines in Lines, whose accessors throw Unreadable on a missing line or a count that is no number.
 * Each reader catches that once and returns its own message, leaving whatever it had filled. File
 * lines are cut to their name part and placed in the caller's folder, and the plain-file field is
 * derived from the encrypted one.
 */
#include "InfoTexts.h"

#include "workbench/Algorithm.h"
#include "workbench/PanelLookups.h"
#include "workbench/SelectorEntries.h"

#include <stdexcept>

namespace {

// A text that ends before the reader is done, or a count that is no number.
struct Unreadable : std::runtime_error {
    // Only this type is caught by the readers, so any other exception thrown while reading passes
    // through them.
    Unreadable()
        : std::runtime_error("unreadable information text")
    {
    }
};

// Lines by their 1-based number, as the layouts count them.
class Lines {
public:
    // Keeps a reference to the list, so a Lines must not outlive it; every reader builds one from
    // its own parameter inside its try block.
    explicit Lines(const QStringList& lines)
        : m_lines(lines)
    {
    }
    qsizetype count() const { return m_lines.size(); }
    const QString& at(qsizetype number) const
    {
        // Number 0, a negative number, or one past the count all throw, which is how a text that
        // ends too early stops a reader.
        if (number < 1 || number > m_lines.size())
            throw Unreadable();
        return m_lines[number - 1];
    }
    qsizetype countAt(qsizetype number) const
    {
        const QString& text = at(number);
        bool ok = false;
        // Blanks around the count are ignored, so " 3 " reads as 3, while "3a" or an empty line
        // throws.
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            throw Unreadable();
        return value;
    }

private:
    const QStringList& m_lines;
};

// QStringList::value gives an empty string for -1 or any position past the end, so an unselected
// selector writes an empty line instead of failing.
QString entryText(const QStringList& entries, int position)
{
    return entries.value(position);
}

void appendCounted(QStringList& out, const QStringList& memo)
{
    // A memo of lines "a" and "b" becomes the three lines "2", "a", "b".
    out << QString::number(memo.size());
    out << memo;
}

// Appends the memo lines after a count line and returns the number of the
// line after them.
qsizetype readCounted(const Lines& lines, qsizetype countLine, QStringList& memo)
{
    // A negative count reads no lines, and the returned line number then treats it as zero.
    const qsizetype count = lines.countAt(countLine);
    for (qsizetype i = 1; i <= count; ++i)
        memo << lines.at(countLine + i);
    return countLine + std::max<qsizetype>(count, 0) + 1;
}

void writeUncounted(Algorithm algorithm, const SymmetricInfo& p, QStringList& out)
{
    out << entryText(SelectorEntries::modes(algorithm), p.mode);
    out << entryText(SelectorEntries::formats(algorithm), p.format);
    out << entryText(SelectorEntries::keyLengths(algorithm), p.keyLength);
    out << p.key;
    out << p.encryptedText;
    out << p.encryptedFile;
}

QString readUncounted(Algorithm algorithm, const QStringList& text, const QString& folder, SymmetricInfo& p,
                      bool clearsPlainText, const QString& message)
{
    const QString name = algorithmName(algorithm);
    try {
        const Lines lines(text);
        // Only the AES reader passes true; SPECK and Salsa keep the panel's plain text.
        if (clearsPlainText)
            p.plainText.clear();
        p.encryptedText.clear();
        p.mode = FindModeIndex(lines.at(2), name);
        p.format = FindFormatIndex(lines.at(3), name);
        p.keyLength = FindKeyLengthIndex(lines.at(4), name);
        p.key = lines.at(5);
        const qsizetype n = lines.count();
        for (qsizetype i = 6; i <= n - 1; ++i)
            p.encryptedText << lines.at(i);
        p.encryptedFile = InfoTexts::fileField(lines.at(std::max<qsizetype>(n, 6)), folder);
        p.plainFile = InfoTexts::plainFileField(p.encryptedFile);
    } catch (const Unreadable&) {
        return message;
    }
    return {};
}

bool isPathSeparator(QChar c)
{
    // The colon counts as a separator so a drive prefix such as "C:name" leaves just "name".
    return c == u'\\' || c == u'/' || c == u':';
}

} // namespace

namespace InfoTexts {

QString fileField(const QString& line, const QString& folder)
{
    // Stays -1 when the line has no separator, so mid(0) keeps the whole line as the name.
    qsizetype cut = -1;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (isPathSeparator(line[i]))
            cut = i;
    QString name = line.mid(cut + 1);
    // Blanks and control characters at either end.
    qsizetype from = 0, to = name.size();
    // Code units up to 0x20 cover the space and every ASCII control character, tabs and line ends
    // among them.
    while (from < to && name[from].unicode() <= 0x20)
        ++from;
    while (to > from && name[to - 1].unicode() <= 0x20)
        --to;
    name = name.mid(from, to - from);
    if (name == u"." || name == u"..")
        name.clear();
    // An empty name leaves just the folder, which is what a missing or cleared name yields.
    return folder + name;
}

QString plainFileField(const QString& encryptedFileField)
{
    // Only the file name loses its extension: a dot in the folder (a name
    // with none, or no name at all) must not cut the field outside it.
    qsizetype nameStart = 0;
    // nameStart ends just past the last separator, or stays 0 when there is none.
    for (qsizetype i = 0; i < encryptedFileField.size(); ++i)
        if (isPathSeparator(encryptedFileField[i]))
            nameStart = i + 1;
    const qsizetype dot = encryptedFileField.lastIndexOf(u'.');
    // Also covers no dot at all (-1): "/save.d/file" keeps its dot in the folder and comes back
    // unchanged.
    if (dot < nameStart)
        return encryptedFileField;
    qsizetype end = dot;
    // "/save/a .enc" ends at "/save/a", the blank before the dot dropped.
    while (end > nameStart && encryptedFileField[end - 1].isSpace())
        --end;
    // "..." or ". .enc" would leave "." or "..": no name, as in fileField.
    const QStringView name = QStringView(encryptedFileField).mid(nameStart, end - nameStart);
    // For "/save/...", the last dot leaves the name "..", so end moves back to the name's start
    // and the result is "/save/".
    if (name == u"." || name == u"..")
        end = nameStart;
    return encryptedFileField.left(end);
}

} // namespace InfoTexts

void WriteAESInfo(const SymmetricInfo& panel, QStringList& memo4)
{
    // The three uncounted writers differ only in whose selector entries turn the positions into
    // text.
    writeUncounted(Algorithm::AES, panel, memo4);
}

void WriteSPECKInfo(const SymmetricInfo& panel, QStringList& memo4)
{
    writeUncounted(Algorithm::SPECK, panel, memo4);
}

void WriteSalsaInfo(const SymmetricInfo& panel, QStringList& memo4)
{
    writeUncounted(Algorithm::Salsa, panel, memo4);
}

void WriteAESGCMInfo(const SymmetricInfo& p, QStringList& out)
{
    out << entryText(SelectorEntries::modes(Algorithm::AESGCM), p.mode);
    out << entryText(SelectorEntries::formats(Algorithm::AESGCM), p.format);
    out << entryText(SelectorEntries::keyLengths(Algorithm::AESGCM), p.keyLength);
    out << p.key;
    // Both memos are counted here, unlike the uncounted layout, because two of them precede the
    // two file lines.
    appendCounted(out, p.encryptedText);
    appendCounted(out, p.tagText);
    // The encrypted-file and tag-file lines go last, which is where ReadAESGCMInfo looks for them.
    out << p.encryptedFile << p.tagFile;
}

void WriteRSAInfo(const RsaInfo& p, QStringList& out)
{
    // Key length comes before format and type here, the reverse of the symmetric layouts, and
    // ReadRSAInfo reads in this order.
    out << entryText(SelectorEntries::keyLengths(Algorithm::RSA), p.keyLength);
    out << entryText(SelectorEntries::formats(Algorithm::RSA), p.format);
    out << entryText(SelectorEntries::modes(Algorithm::RSA), p.type);
    out << p.modulus << p.privateKey << p.publicExponent;
    appendCounted(out, p.encryptedText);
    appendCounted(out, p.textToSign);
    appendCounted(out, p.signature);
    out << p.keyFile;
}

void WriteSHA3Info(const Sha3Info& p, QStringList& out)
{
    const QStringList types = SelectorEntries::modes(Algorithm::SHA3);
    // The SHAKE size and output byte count apply only to the Extended type.
    const bool extended = entryText(types, p.type) == u"Extended";
    out << entryText(types, p.type);
    out << entryText(SelectorEntries::formats(Algorithm::SHA3), p.format);
    out << entryText(SelectorEntries::keyLengths(Algorithm::SHA3), p.length);
    out << (extended ? entryText(SelectorEntries::shakeSizes(), p.size) : QStringLiteral(" "));
    out << (extended ? p.outputBytes : QStringLiteral(" "));
    appendCounted(out, p.text);
    appendCounted(out, p.textHash);
    appendCounted(out, p.fileHash);
    out << p.file;
}

QString ReadAESInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel)
{
    return readUncounted(Algorithm::AES, memo3, folder, panel, true,
                         QStringLiteral("AES Specification Text Not Received from Device."));
}

QString ReadSPECKInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel)
{
    return readUncounted(Algorithm::SPECK, memo3, folder, panel, false,
                         QStringLiteral("SPECK Specification Text Not Received from Device."));
}

QString ReadSalsaInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel)
{
    return readUncounted(Algorithm::Salsa, memo3, folder, panel, false,
                         QStringLiteral("Salsa Specification Text Not Received from Device."));
}

QString ReadAESGCMInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& p)
{
    const QString name = algorithmName(Algorithm::AESGCM);
    try {
        const Lines lines(memo3);
        p.encryptedText.clear();
        p.tagText.clear();
        p.mode = FindModeIndex(lines.at(2), name);
        p.format = FindFormatIndex(lines.at(3), name);
        p.keyLength = FindKeyLengthIndex(lines.at(4), name);
        p.key = lines.at(5);
        // The line after the encrypted memo holds the tag memo's count.
        const qsizetype next = readCounted(lines, 6, p.encryptedText);
        readCounted(lines, next, p.tagText);
        const qsizetype n = lines.count();
        p.encryptedFile = InfoTexts::fileField(lines.at(n - 1), folder);
        p.plainFile = InfoTexts::plainFileField(p.encryptedFile);
        // The tag file is the very last line, the encrypted file the line before it.
        p.tagFile = InfoTexts::fileField(lines.at(n), folder);
    } catch (const Unreadable&) {
        return QStringLiteral("AES GCM Specification Text Not Received from Device.");
    }
    return {};
}

QString ReadRSAInfo(const QStringList& memo3, const QString& folder, RsaInfo& p)
{
    const QString name = algorithmName(Algorithm::RSA);
    try {
        const Lines lines(memo3);
        p.encryptedText.clear();
        p.textToSign.clear();
        p.signature.clear();
        // The selector's entries read "2048 bits", the lookup compares the
        // bare number that other stores keep.
        p.keyLength = FindKeyLengthIndex(lines.at(2).left(4), name);
        p.format = FindFormatIndex(lines.at(3), name);
        p.type = FindModeIndex(lines.at(4), name);
        p.modulus = lines.at(5);
        p.privateKey = lines.at(6);
        p.publicExponent = lines.at(7);
        // The three counted memos follow the seven fixed lines, each count line found from the end
        // of the memo before it.
        qsizetype next = readCounted(lines, 8, p.encryptedText);
        next = readCounted(lines, next, p.textToSign);
        readCounted(lines, next, p.signature);
        // The key file is always read from the last line of the text.
        p.keyFile = InfoTexts::fileField(lines.at(lines.count()), folder);
    } catch (const Unreadable&) {
        return QStringLiteral("RSA Specification Text Not Received from Device.");
    }
    return {};
}

QString ReadSHA3Info(const QStringList& memo3, const QString& folder, Sha3Info& p)
{
    const QString name = algorithmName(Algorithm::SHA3);
    try {
        const Lines lines(memo3);
        p.text.clear();
        p.textHash.clear();
        p.fileHash.clear();
        p.type = FindModeIndex(lines.at(2), name);
        p.format = FindFormatIndex(lines.at(3), name);
        p.length = FindKeyLengthIndex(lines.at(4), name);
        // The size is not among the lines this reader takes; an Extended
        // text names it on line 5, so that is used when it matches.
        const int size = SelectorEntries::shakeSizes().indexOf(lines.at(5));
        // A line that matches no size, such as the blank written for other types, selects the
        // first size.
        p.size = size >= 0 ? size : 0;
        // Texts of other types carry a blank here, which becomes the output bytes field as it
        // stands.
        p.outputBytes = lines.at(6);
        qsizetype next = readCounted(lines, 7, p.text);
        next = readCounted(lines, next, p.textHash);
        readCounted(lines, next, p.fileHash);
        p.file = InfoTexts::fileField(lines.at(lines.count()), folder);
    } catch (const Unreadable&) {
        return QStringLiteral("Text Not Received from Device.");
    }
    return {};
}
