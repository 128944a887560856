/*
 * Turns the program's arguments into an OpenRequest, supplies the usage text and decides where a
 * request's files go. fromArguments reads options until "--" and makes every other non-empty
 * argument absolute against the working folder. decide then splits the paths into existing and
 * missing ones, and only a whole request naming one existing regular file gets a target: its
 * history entry when the lookup finds one, otherwise the plain-file field.
 */
#include "OpenRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace OpenRequests {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OpenRequests", text);
}

QString absolutePath(const QString& path, const QString& workingFolder)
{
    // absoluteFilePath keeps an absolute argument as it is, and cleanPath folds "." and "..": from
    // folder /home/a, "../b.txt" becomes /home/b.txt.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path)));
}

} // namespace

Parsed fromArguments(const QStringList& arguments, const QString& workingFolder)
{
    Parsed parsed;
    // Cleared by "--": after it, "-x" is taken as a file name.
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument == QLatin1String("--encrypt")) {
            parsed.request.encrypt = true;
        } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            parsed.help = true;
        } else if (options && argument.startsWith(u'-') && argument.size() > 1) {
            parsed.error = tr("Unknown option %1: see cryvault --help.").arg(argument);
            return parsed;
        } else if (!argument.isEmpty()) {
            parsed.request.paths << absolutePath(argument, workingFolder);
        }
    }
    return parsed;
}

QString usage()
{
    const QStringList lines{
        tr("Usage: cryvault [--encrypt] [FILE...]"),
        tr("Opens Cryvault in the current folder with the files in its list of selected files."),
        tr("A single encrypted file the history knows opens its history entry, ready to decrypt."),
        tr("When Cryvault already runs in this folder, its window receives the files."),
        QStringLiteral("  --encrypt  ") + tr("show the files on the Encrypt tab, ready to encrypt"),
        QStringLiteral("  --help     ") + tr("show this text"),
    };
    return lines.join(u'\n') + u'\n';
}

Decision decide(const OpenRequest& request, const HistoryLookup& lookup)
{
    Decision decision;
    for (const QString& path : request.paths) {
        if (QFileInfo::exists(path))
            decision.listPaths << path;
        else
            decision.missing << path;
    }
    // Counting both lists matters: two paths with one missing leave one listPath, but the request
    // stays ListOnly.
    if (request.partial || decision.listPaths.size() != 1 || request.paths.size() != 1)
        return decision;
    const QString& file = decision.listPaths.front();
    // A folder only joins the list.
    if (!QFileInfo(file).isFile())
        return decision;
    decision.file = file;
    // With "--encrypt", or with no lookup given, the file goes to the plain-file field.
    if (!request.encrypt && lookup) {
        if (const std::optional<qint64> id = lookup(file)) {
            decision.target = Decision::Target::HistoryEntry;
            decision.historyId = *id;
            return decision;
        }
    }
    decision.target = Decision::Target::PlainField;
    return decision;
}

} // namespace OpenRequests
