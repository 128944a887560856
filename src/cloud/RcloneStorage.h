#pragma once

#include "cloud/CloudServices.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudStorage.h"
#include "cloud/RcloneConfigFile.h"
#include "cloud/SecretRedactor.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>

namespace cloud {

class RcloneRun;

// A cloud storage client that drives rclone, one child process per request.
// The token file is an rclone configuration whose section "TOKENS" is the
// account's remote; rclone refreshes the tokens in it as they expire.
//
// A remote of the user's own rclone configuration (WebDAV, S3, SFTP, ...)
// is reached the same way, but rclone reads that configuration where the
// user keeps it (RCLONE_CONFIG or rclone's default file): nothing of it is
// copied into a token file of ours, and its sign-in is the user's business.
class RcloneStorage : public CloudStorage {
    Q_OBJECT
public:
    static inline const QString RemoteName = QStringLiteral("TOKENS");

    RcloneStorage(const ServiceProfile& profile, const QString& startFolder, CloudSettings settings,
                  QObject* parent = nullptr);
    // The remote named userRemote in the user's own rclone configuration.
    RcloneStorage(const QString& userRemote, CloudSettings settings, QObject* parent = nullptr);
    ~RcloneStorage() override;

    bool isUserRemote() const { return m_userRemote; }
    // The rclone configuration a user remote is read from: RCLONE_CONFIG,
    // else rclone's default file.
    static QString userConfigPath();

    const ServiceProfile& profile() const { return m_profile; }
    const CloudSettings& settings() const { return m_settings; }
    void setSettings(const CloudSettings& settings) { m_settings = settings; }

    QString serviceName() const override { return m_userRemote ? m_remoteName : m_profile.displayName; }
    QString tokenFilePath() const override { return m_userRemote ? QString() : m_config.path(); }
    QString location() const override;

    bool loadTokens() override;
    bool hasAccessToken() const override;
    bool saveTokens() override;
    bool clearTokens() override;

    RequestId testTokens() override;
    RequestId refreshAccess() override;
    RequestId signIn() override;
    void cancelSignIn() override;

    RequestId readDriveInfo() override;
    RequestId listItems(const QString& folder = {}) override;
    RequestId readItemInfo(const QString& path) override;
    RequestId requestShareLink(const QString& path) override;
    RequestId createFolder(const QString& parentFolder, const QString& name) override;
    RequestId upload(const QString& localFile, const QString& folder) override;
    RequestId download(const QString& path, const QString& localFile) override;
    RequestId downloadInto(const CloudItem& item, const QString& folder) override;
    RequestId deleteItem(const CloudItem& item) override;

    void cancelAll() override;

private:
    enum class Kind {
        TestTokens,
        SignIn,
        DriveInfo,
        List,
        ItemInfo,
        ShareLink,
        CreateFolder,
        Upload,
        Download,
        Delete
    };

    struct Operation {
        RequestId id = 0;
        Kind kind = Kind::TestTokens;
        QStringList arguments;                     // the rclone command and its own options and operands
        QString path;                              // the remote folder or item the request is about
        QString progressName;                      // the file name progress events carry
        QString localTarget;                       // download: where the finished file goes
        std::shared_ptr<QTemporaryDir> partFolder; // download: where it is written first
        QString refusal;                           // set when the request fails before rclone runs
        qint64 lastPosition = -1;
    };

    RequestId enqueue(Operation operation);
    RequestId refuse(Kind kind, const QString& reason);
    void startNext();
    void onErrorLine(const QByteArray& line);
    void onEnded(bool success);
    void complete(const Operation& operation, const QByteArray& output);
    void fail(const Operation& operation, const QString& reason);
    bool needsAccount(Kind kind) const;

    QString remote(const QString& path) const;
    QStringList globalArguments(Kind kind) const;
    QProcessEnvironment environment() const;
    SecretRedactor redactor() const;
    bool ensureRemoteSection(QString* error);

    ServiceProfile m_profile;
    CloudSettings m_settings;
    RcloneConfigFile m_config;
    QString m_remoteName = RemoteName;
    bool m_userRemote = false;
    std::deque<Operation> m_waiting;
    std::optional<Operation> m_current;
    RcloneRun* m_run = nullptr;
    RequestId m_nextId = 1;
    bool m_startScheduled = false;
};

} // namespace cloud
