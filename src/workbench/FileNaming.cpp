#include "FileNaming.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace FileNaming {

namespace {
// Shown in the status line or the error report: in the user's language.
QString tr(const char* text)
{
    return QCoreApplication::translate("FileNaming", text);
}
} // namespace

QString missingFileMessage(const QString& path)
{
    if (path.trimmed().isEmpty())
        return tr("Choose a file first: double-click the file field to locate it.");
    return tr("The file %1 does not exist: double-click the file field to choose another.").arg(path);
}

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString dialogFolderOf(const QString& fieldText)
{
    // Both separators count: a field can hold a path written on another
    // system (a reopened history entry, a received information text).
    const qsizetype last = std::max(fieldText.lastIndexOf(u'/'), fieldText.lastIndexOf(u'\\'));
    return last < 0 ? fieldText : fieldText.left(last + 1);
}

QString keepBothName(const QString& path)
{
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot inside a folder's name or leading the file's name starts no extension.
    const bool extension = dot > separator + 1;
    const QString stem = extension ? path.left(dot) : path;
    const QString suffix = extension ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

namespace {

Step aesEncryption(const Fields& fields, bool useEncExtension)
{
    Step step;
    step.now = fields;
    QString destination = fields.destination.trimmed().isEmpty() ? fields.source : fields.destination;
    // Appended also to a name the user typed: the option says every
    // encrypted file carries it.
    if (useEncExtension)
        destination += QStringLiteral(".enc");
    step.now.destination = destination;
    step.done = step.now;
    step.input = fields.source;
    step.output = destination;
    step.skip = !fileExists(fields.source);
    return step;
}

Step gcmEncryption(const Fields& fields, bool useEncExtension)
{
    const QString& source = fields.source;
    const QString& destination = fields.destination;
    if (!fileExists(source))
        throw Refused(missingFileMessage(source));
    Step step;
    step.now = fields;
    step.input = source;
    if (!destination.isEmpty()) {
        if (fileExists(destination) && source == destination)
            throw Refused(tr("The encrypted file must be different from the plain text file"));
        step.output = destination;
    } else {
        step.output = source + (useEncExtension ? QStringLiteral(".enc") : QStringLiteral("@"));
    }
    if (fields.tag.isEmpty()) {
        step.tag = source + QStringLiteral(".tag");
        step.now.tag = step.tag;
    } else {
        step.tag = fields.tag;
    }
    step.done = step.now;
    step.done.destination = step.output;
    return step;
}

Step streamEncryption(const Fields& fields)
{
    const QString& source = fields.source;
    const QString& destination = fields.destination;
    if (!fileExists(source))
        throw Refused(missingFileMessage(source));
    if (fileExists(destination) && source == destination)
        throw Refused(tr("Impossible to encrypt the file in the same file"));
    Step step;
    step.now = fields;
    step.input = source;
    // These ciphers always name their output ".enc", whatever the option says.
    step.output = destination.isEmpty() ? source + QStringLiteral(".enc") : destination;
    step.done = step.now;
    step.done.destination = step.output;
    return step;
}

// The decryptions other than AES: the plain field names the output, or the
// encrypted file's name with ".dec" when it is empty.
Step derivedDecryption(const Fields& fields, const QString& sameFileMessage)
{
    Step step;
    step.now = fields;
    step.input = fields.destination;
    if (fileExists(fields.source) && fields.source == fields.destination)
        throw Refused(sameFileMessage);
    step.output = fields.source.isEmpty() ? fields.destination + QStringLiteral(".dec") : fields.source;
    step.tag = fields.tag;
    step.done = step.now;
    step.done.source = step.output;
    return step;
}

} // namespace

Step encryptionStep(Cipher cipher, const Fields& fields, bool useEncExtension)
{
    switch (cipher) {
    case Cipher::AES: return aesEncryption(fields, useEncExtension);
    case Cipher::AESGCM: return gcmEncryption(fields, useEncExtension);
    case Cipher::SPECK:
    case Cipher::Salsa: return streamEncryption(fields);
    }
    return {};
}

Step decryptionStep(Cipher cipher, const Fields& fields)
{
    switch (cipher) {
    case Cipher::AES: {
        // A missing file is skipped (a batch goes on with the next); like
        // the other panels, an empty plain field takes the ".dec" name.
        Step step = derivedDecryption(fields, tr("Impossible to decrypt the file in the same file"));
        step.skip = !fileExists(fields.destination);
        return step;
    }
    case Cipher::AESGCM:
        if (!fileExists(fields.destination))
            throw Refused(missingFileMessage(fields.destination));
        if (fields.tag.trimmed().isEmpty())
            throw Refused(tr("Enter the tag file made with %1 in the tag field.").arg(fields.destination));
        if (!fileExists(fields.tag))
            throw Refused(
                tr("The tag file %1 does not exist: enter the tag file made with the encrypted file.").arg(fields.tag));
        return derivedDecryption(fields, tr("The decrypted file must be different from the encrypted file"));
    case Cipher::SPECK:
        if (!fileExists(fields.destination))
            throw Refused(missingFileMessage(fields.destination));
        return derivedDecryption(fields, tr("Impossible to decrypt the file in the same file"));
    case Cipher::Salsa:
        if (!fileExists(fields.destination))
            throw Refused(missingFileMessage(fields.destination));
        return derivedDecryption(fields, tr("Impossible to encrypt the file in the same file"));
    }
    return {};
}

} // namespace FileNaming
