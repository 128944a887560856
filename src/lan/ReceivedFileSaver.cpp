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

} // namespace

QString ReceivedFileSaver::savedName(const QString& name)
{
    return withoutLeadingDots(ResourceDescription::plainFileName(name)).trimmed();
}

QString ReceivedFileSaver::numberedName(const QString& savedName, int number)
{
    const qsizetype dot = savedName.indexOf(u'.');
    const QString mark = QStringLiteral(" (%1)").arg(number);
    return dot < 0 ? savedName + mark : savedName.left(dot) + mark + savedName.mid(dot);
}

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
    // Written under a name of its own first (created exclusively, so a link
    // planted under it is not followed), then given its name without
    // replacing anything.
    QTemporaryFile file(ReceiveTemporaries::savingTemplate(dir.path()));
    if (!file.open()) {
        result.error = file.errorString();
        return result;
    }
    if (!stream.seek(0)) {
        result.error = stream.errorString();
        return result;
    }
    const qint64 total = stream.size();
    qint64 done = 0;
    while (!stream.atEnd()) {
        const QByteArray block = stream.read(BlockBytes);
        if (block.isEmpty()) {
            result.error = stream.errorString();
            return result;
        }
        if (file.write(block) != block.size()) {
            result.error = file.errorString();
            return result;
        }
        done += block.size();
        if (progress && !progress(done, total)) {
            result.cancelled = true;
            return result;
        }
    }
    if (!file.flush()) {
        result.error = file.errorString();
        return result;
    }
    for (int number = 0; number <= MaxNumber; ++number) {
        const QString path = dir.filePath(number == 0 ? plain : numberedName(plain, number));
        if (taken(path))
            continue;
        if (file.rename(path)) {
            file.setAutoRemove(false);
            result.path = path;
            return result;
        }
        if (!taken(path)) {
            result.error = file.errorString();
            return result;
        }
        // Someone took the name meanwhile: try the next number.
    }
    result.error = tr("every numbered name for %1 is in use").arg(plain);
    return result;
}

} // namespace lan
