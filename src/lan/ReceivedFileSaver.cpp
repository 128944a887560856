#include "ReceivedFileSaver.h"

#include "ForeignNames.h"
#include "ReceiveTemporaries.h"
#include "ResourceDescription.h"
#include "WireFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace lan {
namespace {

constexpr int MaxNumber = 9999;

QString tr(const char* text)
{
    return QCoreApplication::translate("ReceivedFileSaver", text);
}

// Whether anything at all has the name: QFileInfo::exists() follows a
// symbolic link and calls a dangling one absent.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// name cut to at most maxBytes of UTF-8, never inside a character.
QString cutToBytes(const QString& name, qsizetype maxBytes)
{
    QString cut = name;
    while (!cut.isEmpty() && cut.toUtf8().size() > maxBytes) {
        cut.chop(1);
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut;
}

// The last extension of name when it is a short one, else nothing.
QString shortExtension(const QString& name)
{
    constexpr int MaxExtensionBytes = 16;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    const QString extension = name.mid(dot);
    return extension.toUtf8().size() <= MaxExtensionBytes ? extension : QString();
}

} // namespace

QString ReceivedFileSaver::savedName(const QString& name)
{
    const QString plain =
        withUnsafeCharactersReplaced(withoutLeadingDots(ResourceDescription::plainFileName(name))).trimmed();
    if (plain.toUtf8().size() <= MaxNameBytes)
        return plain;
    // Shortened before its extensions ("report.pdf.enc" keeps ".pdf.enc"
    // when they are short, else only the last one), the way numbers are
    // added, so the kind of file is still known.
    const qsizetype dot = plain.indexOf(u'.');
    QString extension = dot > 0 ? plain.mid(dot) : QString();
    if (extension.toUtf8().size() > MaxNameBytes / 4)
        extension = shortExtension(plain);
    const QString stem = plain.left(plain.size() - extension.size());
    return cutToBytes(stem, MaxNameBytes - extension.toUtf8().size()).trimmed() + extension;
}

QString ReceivedFileSaver::fallbackName(const QString& savedName)
{
    return tr("Received file") + shortExtension(savedName);
}

bool ReceivedFileSaver::writeWhole(QFileDevice& file, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QString ReceivedFileSaver::writeFailure(const QFileDevice& file)
{
    if (file.error() == QFileDevice::ResourceError)
        return tr("the disk is full");
    return file.errorString();
}

QString ReceivedFileSaver::numberedName(const QString& savedName, int number)
{
    const qsizetype dot = savedName.indexOf(u'.');
    const QString mark = QStringLiteral(" (%1)").arg(number);
    return dot < 0 ? savedName + mark : savedName.left(dot) + mark + savedName.mid(dot);
}

namespace {

enum class Placed { Saved, NameTaken, NameRefused, Failed };

// Writes the stream from its start under a name of its own (created
// exclusively, so a link planted under it is not followed), then gives it
// the name at path without replacing anything.
Placed writeAndPlace(QIODevice& stream, const QDir& dir, const QString& path,
                     const ReceivedFileSaver::Progress& progress, ReceivedFileSaver::Result& result)
{
    QTemporaryFile file(ReceiveTemporaries::savingTemplate(dir.path()));
    if (!file.open()) {
        result.error = file.errorString();
        return Placed::Failed;
    }
    const QString temporary = file.fileName();
    if (!stream.seek(0)) {
        result.error = stream.errorString();
        return Placed::Failed;
    }
    const qint64 total = stream.size();
    qint64 done = 0;
    while (!stream.atEnd()) {
        const QByteArray block = stream.read(BlockBytes);
        if (block.isEmpty()) {
            result.error = stream.errorString();
            return Placed::Failed;
        }
        if (!ReceivedFileSaver::writeWhole(file, block)) {
            result.error = ReceivedFileSaver::writeFailure(file);
            return Placed::Failed;
        }
        done += block.size();
        if (progress && !progress(done, total)) {
            result.cancelled = true;
            return Placed::Failed;
        }
    }
    if (!file.flush()) {
        result.error = ReceivedFileSaver::writeFailure(file);
        return Placed::Failed;
    }
    if (file.rename(path)) {
        file.setAutoRemove(false);
        result.path = path;
        return Placed::Saved;
    }
    // A rename that failed has closed the temporary and forgotten its name.
    result.error = file.errorString();
    QFile::remove(temporary);
    return taken(path) ? Placed::NameTaken : Placed::NameRefused;
}

} // namespace

ReceivedFileSaver::Result ReceivedFileSaver::save(QIODevice& stream, const QString& folder, const QString& name,
                                                  const Progress& progress)
{
    Result result;
    const QString plain = savedName(name);
    if (plain.isEmpty()) {
        result.error = tr("the name \"%1\" cannot be used for a file").arg(name);
        return result;
    }
    const QDir dir(folder);
    if (!dir.exists()) {
        result.error = tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    QString base = plain;
    for (int number = 0; number <= MaxNumber; ++number) {
        const QString path = dir.filePath(number == 0 ? base : numberedName(base, number));
        if (taken(path))
            continue;
        switch (writeAndPlace(stream, dir, path, progress, result)) {
        case Placed::Saved:
        case Placed::Failed: return result;
        case Placed::NameTaken: // someone took the name meanwhile: the next number
            result.error.clear();
            continue;
        case Placed::NameRefused: break;
        }
        // The file system refuses the name itself.
        const QString fallback = fallbackName(plain);
        if (base == fallback)
            return result;
        result.error.clear();
        base = fallback;
        number = -1;
    }
    result.error = tr("every numbered name for %1 is in use").arg(plain);
    return result;
}

} // namespace lan
