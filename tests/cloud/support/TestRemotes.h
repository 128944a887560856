#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

// rclone must be installed for the cloud tests (scripts/install-deps.sh
// installs it); its absence is a failure, never a skip.
bool rcloneInstalled();
inline constexpr const char* RcloneMissing =
    "rclone is not installed: run scripts/install-deps.sh (Debian package \"rclone\")";

// Writes file name in folder as an rclone configuration whose "TOKENS"
// section holds options.
bool writeTokenFile(const QString& folder, const QString& fileName, const QList<QPair<QString, QString>>& options);

bool writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
QByteArray patternBytes(qsizetype size, char seed);

// `rclone serve webdav` over a folder, on a free loopback port.
class WebDavServer {
public:
    explicit WebDavServer(const QString& root);
    ~WebDavServer();
    WebDavServer(const WebDavServer&) = delete;
    WebDavServer& operator=(const WebDavServer&) = delete;

    bool isRunning() const { return !m_url.isEmpty(); }
    const QString& url() const { return m_url; }
    const QString& startError() const { return m_error; }
    // Ends the server at once, as a server that goes away mid-transfer.
    void kill();

private:
    QProcess m_process;
    QString m_url;
    QString m_error;
};
