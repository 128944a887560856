/*
 * Turns what rclone prints into the program's values. Each reader takes bytes from stdout or one
 * stderr line, parses them as JSON through Qt, and answers with an empty optional or empty text
 * when the input is not the expected shape; none of them throws. itemFrom and integer serve both
 * the listing and the stat reader, and parseTime makes every time stamp a UTC QDateTime.
 */
#include "cloud/RcloneOutput.h"

#include "cloud/CloudNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace cloud::RcloneOutput {
namespace {

std::optional<QJsonObject> jsonObject(const QByteArray& text)
{
    // Anything that does not parse or is not a JSON object, such as a plain-text log line or an
    // array, gives nullopt.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A whole number as rclone prints it. The JSON reader keeps numbers that fit
// in 64 bits exactly; toInteger gives those and refuses fractions and what
// does not fit (casting such a double would be undefined).
qint64 integer(const QJsonValue& value, qint64 fallback)
{
    // Missing keys, strings and null give the fallback, so callers choose -1 for "unknown" and 0
    // for "nothing yet".
    return value.isDouble() ? value.toInteger(fallback) : fallback;
}

CloudItem itemFrom(const QJsonObject& entry, const QString& path)
{
    CloudItem item;
    item.path = path;
    item.name = entry.value("Name").toString();
    item.id = entry.value("ID").toString();
    item.isFolder = entry.value("IsDir").toBool();
    // Folders always get size 0; a file whose size is missing or not a number gets -1.
    item.size = item.isFolder ? 0 : integer(entry.value("Size"), -1);
    item.modified = parseTime(entry.value("ModTime").toString());
    // The creation time comes from the metadata's "btime"; without it the time stays invalid.
    item.created = parseTime(entry.value("Metadata").toObject().value("btime").toString());
    return item;
}

} // namespace

std::optional<TransferStats> parseStatsLine(const QByteArray& line)
{
    // Only JSON log lines that carry a "stats" object are read.
    const auto log = jsonObject(line);
    if (!log || !log->value("stats").isObject())
        return std::nullopt;
    const QJsonObject stats = log->value("stats").toObject();
    const QJsonArray transferring = stats.value("transferring").toArray();
    if (!transferring.isEmpty()) {
        // Only the first running transfer is reported; a missing "bytes" gives position 0 and a
        // missing "size" total -1.
        const QJsonObject current = transferring.first().toObject();
        return TransferStats{integer(current.value("bytes"), 0), integer(current.value("size"), -1)};
    }
    // The closing line of a finished transfer lists nothing as running.
    if (integer(stats.value("transfers"), 0) > 0 && integer(stats.value("errors"), 0) == 0)
        return TransferStats{integer(stats.value("bytes"), 0), integer(stats.value("totalBytes"), 0)};
    return std::nullopt;
}

std::optional<QUrl> parseSignInUrl(const QByteArray& line)
{
    // Only a loopback address with a port and an "auth?state=" of letters, digits, "_" and "-",
    // right after "following link: ", is accepted; any other address in the line is ignored.
    static const QRegularExpression link(
        QString::fromLatin1(R"re(following link: (http://127\.0\.0\.1:\d+/auth\?state=[A-Za-z0-9_\-]+))re"));
    const QRegularExpressionMatch match = link.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return std::nullopt;
    return QUrl(match.captured(1));
}

QString failureMessage(const QList<QByteArray>& stderrLines)
{
    // Takes the text after the date-and-time prefix of rclone's plain-text log lines; lines
    // without that prefix are used whole.
    static const QRegularExpression plainLog(QString::fromLatin1(R"re(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (.*)$)re"));
    QString lastError;
    QString lastLine;
    for (const QByteArray& raw : stderrLines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        // A JSON line can only set the last error message: it never becomes the last line and
        // never ends the search, even when its message starts with "Failed to".
        if (const auto log = jsonObject(raw)) {
            if (log->value("level").toString() == u"error")
                lastError = log->value("msg").toString().trimmed();
            continue;
        }
        const QRegularExpressionMatch match = plainLog.match(line);
        const QString text = match.hasMatch() ? match.captured(1) : line;
        // The first plain line beginning "Failed to" is returned at once, ahead of any error seen
        // before or after it.
        if (text.startsWith(u"Failed to"))
            return text;
        lastLine = text;
    }
    // Example: a JSON error line with msg "quota exceeded" followed by the plain line "done" gives
    // "quota exceeded".
    return !lastError.isEmpty() ? lastError : lastLine;
}

std::optional<QList<CloudItem>> parseListing(const QByteArray& json, const QString& folder)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // An empty array gives an empty list; an object or broken JSON gives nullopt.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<CloudItem> items;
    for (const QJsonValue& value : document.array()) {
        // An entry that is not an object still becomes an item, with empty name and id and size
        // -1.
        const QJsonObject entry = value.toObject();
        items.append(itemFrom(entry, joinRemotePath(folder, entry.value("Path").toString())));
    }
    return items;
}

std::optional<CloudItem> parseStat(const QByteArray& json, const QString& path)
{
    const auto entry = jsonObject(json);
    if (!entry)
        return std::nullopt;
    // The item's path is the caller's, normalised; any "Path" in the object is not used.
    return itemFrom(*entry, normalisedRemotePath(path));
}

std::optional<CloudDriveInfo> parseAbout(const QByteArray& json)
{
    const auto about = jsonObject(json);
    if (!about)
        return std::nullopt;
    CloudDriveInfo info;
    // Each missing or non-numeric figure stays -1, so a caller can tell unknown from zero.
    info.total = integer(about->value("total"), -1);
    info.used = integer(about->value("used"), -1);
    info.free = integer(about->value("free"), -1);
    info.trashed = integer(about->value("trashed"), -1);
    info.objects = integer(about->value("objects"), -1);
    return info;
}

QDateTime parseTime(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Qt reads at most milliseconds; rclone gives up to nanoseconds.
    static const QRegularExpression fraction(QString::fromLatin1(R"re((\.\d{3})\d+)re"));
    QString trimmed = text;
    // Keeps three fraction digits and drops the rest: ".123456789Z" becomes ".123Z"; shorter
    // fractions are left as they are.
    trimmed.replace(fraction, QStringLiteral("\\1"));
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // Converted to UTC, so "+02:00" stamps and "Z" stamps of one instant compare equal.
    return time.toUTC();
}

QStringList parseRemoteNames(const QByteArray& output)
{
    QStringList names;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Lines shorter than two characters or not ending in ":" are skipped, so a lone ":" is
        // never taken as a name.
        if (line.size() < 2 || !line.endsWith(u':'))
            continue;
        const QString name = line.chopped(1);
        // rclone's remote names never hold a colon, a slash or a space at
        // either end; anything else is not a name it printed.
        if (name.contains(u':') || name.contains(u'/') || name != name.trimmed() || names.contains(name))
            continue;
        // Duplicates were skipped above, so each name appears once, at its first place in rclone's
        // order.
        names.append(name);
    }
    return names;
}

} // namespace cloud::RcloneOutput
