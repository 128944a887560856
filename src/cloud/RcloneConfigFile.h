#pragma once

#include <QString>
#include <QStringList>

namespace cloud {

// An rclone configuration file (ini form: "[section]" lines and
// "key = value" lines), edited line by line so that whatever rclone wrote
// there, such as refreshed tokens of other sections, is kept as it was.
// The file holds access tokens: it is always written owner-only.
class RcloneConfigFile {
public:
    explicit RcloneConfigFile(QString path);

    // Reads the file; a missing file reads as empty. False when it exists
    // but cannot be read.
    bool load();

    const QString& path() const { return m_path; }
    bool hasSection(const QString& section) const;
    QString value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeValue(const QString& section, const QString& key);

    // Replaces the file in one step, readable and writable by the owner only.
    bool save(QString* error = nullptr) const;

    // Narrows an existing file to owner-only access.
    static bool restrictToOwner(const QString& path);

private:
    qsizetype sectionStart(const QString& section) const; // index after the header, -1 if absent
    qsizetype sectionEnd(qsizetype start) const;
    qsizetype keyLine(const QString& section, const QString& key) const;

    QString m_path;
    QStringList m_lines;
};

} // namespace cloud
