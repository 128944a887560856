/*
 * Turns names reported by a service into local file names, and keeps remote paths in the clients'
 * slash-separated form.
 */
#include "cloud/CloudNames.h"

#include <QDir>

namespace cloud {

QString plainFileName(const QString& serviceName)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < serviceName.size(); ++i) {
        const QChar c = serviceName[i];
        // The last separator wins: C:\dir\a.txt keeps "a.txt", and "x:y" keeps "y".
        if (c == u'\\' || c == u'/' || c == u':')
            start = i + 1;
    }
    QString name = serviceName.mid(start).trimmed();
    for (const QChar c : std::as_const(name)) {
        // A control character anywhere rejects the whole name rather than being stripped.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    return name;
}

QString localPathFor(const QString& folder, const QString& serviceName)
{
    const QString name = plainFileName(serviceName);
    if (name.isEmpty())
        return {};
    return QDir(folder).absoluteFilePath(name);
}

QString normalisedRemotePath(const QString& path)
{
    QString result = path;
    // For example, "//a/b/" becomes "a/b", and "/" becomes the empty path of the account's top.
    while (result.startsWith(u'/'))
        result.remove(0, 1);
    while (result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString joinRemotePath(const QString& folder, const QString& name)
{
    const QString base = normalisedRemotePath(folder);
    return base.isEmpty() ? name : base + u'/' + name;
}

} // namespace cloud
