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

// `rclone serve webdav` or `rclone serve sftp` (user "tester", password
// ServedRemote::Password) over a folder on a free loopback port. The server
// is killed with this object, and by the kernel if the test process dies
// first, so it never outlives the test (whose run ctest limits in time).
class ServedRemote {
public:
    enum class Kind { WebDav, Sftp };
    static constexpr const char* User = "tester";
    static constexpr const char* Password = "pass-for-tests-0815";

    ServedRemote(Kind kind, const QString& root);
    ~ServedRemote();
    ServedRemote(const ServedRemote&) = delete;
    ServedRemote& operator=(const ServedRemote&) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    const QString& startError() const { return m_error; }
    // The remote's section of an rclone configuration, named name.
    QString configSection(const QString& name) const;

private:
    Kind m_kind;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// `rclone obscure`'s form of a password, as rclone configurations hold them.
QString obscuredPassword(const QString& password);
