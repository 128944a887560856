/*
 * Keeps an rclone configuration file as a list of its lines and edits it in place. load splits the
 * file into lines. The lookups find a section by its header and a key among the lines up to the
 * next header. setValue and removeValue change single lines, and save writes the list back through
 * QSaveFile with owner-only permissions. Untouched lines are written back as read, apart from
 * carriage returns and trailing blank lines. Every lookup rescans the lines, so no index is kept
 * across an edit.
 */
#include "cloud/RcloneConfigFile.h"

#include <QFile>
#include <QSaveFile>

namespace cloud {
namespace {

// Read and write for the owner, nothing for group or others: the mode every saved file gets.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A line counts as a header only when, once trimmed, it both starts with "[" and ends with "]";
// "[drive" alone is an ordinary line.
bool isSectionHeader(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

// Called only on lines isSectionHeader accepted: drops the first and last characters and trims, so
// "[ drive ]" names "drive".
QString sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

// The key of a "key = value" line, or empty for comments and blank lines.
QString keyOf(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
        return {};
    // A line without "=" has no key; in "token = {"a":"b=c"}" the first "=" splits it, so the key
    // is "token" and every later "=" stays in the value.
    const qsizetype equals = trimmed.indexOf(u'=');
    return equals < 0 ? QString() : trimmed.left(equals).trimmed();
}

} // namespace

RcloneConfigFile::RcloneConfigFile(QString path)
    : m_path(std::move(path))
{
}

bool RcloneConfigFile::load()
{
    // Clearing first means the object never mixes the lines of two reads.
    m_lines.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    // Splitting on "\n" and chopping a trailing "\r" reads both line-end styles; save writes "\n"
    // only.
    m_lines = text.split(u'\n');
    for (QString& line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Trailing empty lines are dropped so that save, which adds one final newline, does not grow
    // the file by a blank line on each round trip.
    while (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool RcloneConfigFile::hasSection(const QString& section) const
{
    return sectionStart(section) >= 0;
}

QString RcloneConfigFile::value(const QString& section, const QString& key) const
{
    const qsizetype line = keyLine(section, key);
    if (line < 0)
        return {};
    const QString& text = m_lines[line];
    // The value is everything after the first "=", trimmed; keyLine only returns lines keyOf found
    // a key in, so the line holds one.
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

void RcloneConfigFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // Always written with " = " spacing, whatever spacing the replaced line had.
    const QString line = key + QStringLiteral(" = ") + value;
    const qsizetype existing = keyLine(section, key);
    if (existing >= 0) {
        m_lines[existing] = line;
        return;
    }
    qsizetype start = sectionStart(section);
    // A new section goes at the end, after one blank separator line unless the list is empty or
    // already ends blank; start then equals the list's size, an empty section just past the new
    // header.
    if (start < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        start = m_lines.size();
    }
    qsizetype end = sectionEnd(start);
    // Backing over trailing blank lines puts the new key right after the section's last line,
    // keeping the blank line before the next header.
    while (end > start && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

void RcloneConfigFile::removeValue(const QString& section, const QString& key)
{
    const qsizetype line = keyLine(section, key);
    // Only the first matching line of the section is removed.
    if (line >= 0)
        m_lines.removeAt(line);
}

bool RcloneConfigFile::save(QString* error) const
{
    QSaveFile file(m_path);
    // Permissions are set right after opening, before any line is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write((m_lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The mode is set once more on the final path after commit; failing to do so fails the save
    // although the new contents are in place.
    return restrictToOwner(m_path);
}

bool RcloneConfigFile::restrictToOwner(const QString& path)
{
    return QFile::setPermissions(path, OwnerOnly);
}

// Only the first header of a given name is found, so with two sections of one name, only the first
// is ever read or changed.
qsizetype RcloneConfigFile::sectionStart(const QString& section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (isSectionHeader(m_lines[i]) && sectionName(m_lines[i]) == section)
            return i + 1;
    }
    return -1;
}

// A section runs from start up to the next header or the end of the list; comments and blank lines
// inside it belong to it.
qsizetype RcloneConfigFile::sectionEnd(qsizetype start) const
{
    qsizetype end = start;
    while (end < m_lines.size() && !isSectionHeader(m_lines[end]))
        ++end;
    return end;
}

// Only the named section's keys are searched: with "[a] token=1" and "[b] token=2", keyLine("b",
// "token") is the line of "token=2".
qsizetype RcloneConfigFile::keyLine(const QString& section, const QString& key) const
{
    const qsizetype start = sectionStart(section);
    if (start < 0)
        return -1;
    const qsizetype end = sectionEnd(start);
    for (qsizetype i = start; i < end; ++i) {
        if (keyOf(m_lines[i]) == key)
            return i;
    }
    return -1;
}

} // namespace cloud
