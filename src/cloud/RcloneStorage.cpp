/*
 * Drives cloud storage through rclone. Each request becomes an Operation in m_waiting, and
 * startNext runs them one at a time, each as an RcloneRun. A run's stderr lines feed progress and
 * sign-in links; its end leads to complete or fail, then to the next operation. A storage uses
 * either its own token file in the start folder, edited through m_config, or a remote of the
 * user's own rclone configuration, whose tokens rclone alone handles. Requests that cannot start
 * are queued as refusals, so each request number is answered by a signal from the event loop.
 */
#include "cloud/RcloneStorage.h"

#include "cloud/CloudNames.h"
#include "cloud/EncryptedCopy.h"
#include "cloud/RcloneOutput.h"
#include "cloud/RcloneRun.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace cloud {
namespace {

// The keys of the service's section that this class reads or writes; the profile's options and
// rclone's own entries are left as they are.
const QString TokenKey = QStringLiteral("token");
const QString TypeKey = QStringLiteral("type");
const QString ClientIdKey = QStringLiteral("client_id");
const QString ClientSecretKey = QStringLiteral("client_secret");

// An expiry in the past makes rclone trade the refresh token for a new
// access token before its next request.
const QString LongExpired = QStringLiteral("2000-01-01T00:00:00Z");

// Durations as rclone's flags take them: seconds(30) gives "30s".
QString seconds(int value)
{
    return QString::number(value) + u's';
}

} // namespace

// The token file is the profile's file name inside startFolder, so each start folder keeps its own
// account.
RcloneStorage::RcloneStorage(const ServiceProfile& profile, const QString& startFolder, CloudSettings settings,
                             QObject* parent)
    : CloudStorage(parent),
      m_profile(profile),
      m_settings(std::move(settings)),
      m_config(QDir(startFolder).absoluteFilePath(profile.tokenFileName))
{
}

// A user remote has no profile and no token file: m_config gets an empty path, and rclone looks
// the remote up in the user's configuration.
RcloneStorage::RcloneStorage(const QString& userRemote, CloudSettings settings, QObject* parent)
    : CloudStorage(parent),
      m_profile{},
      m_settings(std::move(settings)),
      m_config(QString()),
      m_remoteName(userRemote),
      m_userRemote(true)
{
}

QString RcloneStorage::userConfigPath()
{
    // RCLONE_CONFIG, when set, names the configuration to read; otherwise rclone/rclone.conf in
    // the generic configuration folder.
    const QString chosen = qEnvironmentVariable("RCLONE_CONFIG");
    if (!chosen.isEmpty())
        return chosen;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("rclone/rclone.conf"));
}

QString RcloneStorage::location() const
{
    return m_userRemote ? EncryptedCopy::userRemoteLocation(m_remoteName) : m_profile.commandName;
}

RcloneStorage::~RcloneStorage()
{
    // Operations still waiting are dropped without a failed signal.
    delete m_run; // stops a running rclone without signalling
}

bool RcloneStorage::loadTokens()
{
    // A user remote counts as set up whenever it has a name; whether it exists shows in rclone's
    // first run.
    if (m_userRemote)
        return !m_remoteName.isEmpty();
    // An account exists once the section has a type; one with a type but no token is set up but
    // not signed in, as hasAccessToken tells.
    return m_config.load() && !m_config.value(RemoteName, TypeKey).isEmpty();
}

bool RcloneStorage::hasAccessToken() const
{
    if (m_userRemote)
        return true;
    return !m_config.value(RemoteName, TokenKey).isEmpty();
}

bool RcloneStorage::saveTokens()
{
    if (m_userRemote)
        return true; // nothing of the user's remote is kept by us
    QString error;
    // Reloads first, so a token rclone wrote since the last read is kept by the save.
    return m_config.load() && ensureRemoteSection(&error);
}

bool RcloneStorage::clearTokens()
{
    if (m_userRemote)
        return true;
    if (!m_config.load())
        return false;
    // load succeeds on a missing file; checking here keeps clearing from creating an empty token
    // file.
    if (!QFileInfo::exists(m_config.path()))
        return true;
    // Only the token goes; type, client id and secret stay for the next sign-in.
    m_config.removeValue(RemoteName, TokenKey);
    return m_config.save();
}

CloudStorage::RequestId RcloneStorage::testTokens()
{
    Operation operation;
    operation.kind = Kind::TestTokens;
    // Lists only the top folder's own folders: a small request that still needs an accepted token.
    operation.arguments = {"lsjson", "--max-depth", "1", "--dirs-only", "--", remote({})};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::refreshAccess()
{
    if (m_userRemote)
        return refuse(Kind::TestTokens,
                      QStringLiteral("%1 is set up in your rclone configuration; check it with "
                                     "\"rclone config\"")
                          .arg(m_remoteName));
    // Reloaded so the token edited is the one rclone last wrote.
    if (!m_config.load())
        return refuse(Kind::TestTokens, QStringLiteral("cannot read %1").arg(m_config.path()));
    // The token is rclone's JSON text; text that does not parse reads as an empty object, and so
    // as having no refresh token.
    QJsonObject token = QJsonDocument::fromJson(m_config.value(RemoteName, TokenKey).toUtf8()).object();
    if (token.value("refresh_token").toString().isEmpty())
        return refuse(Kind::TestTokens, QStringLiteral("no refresh token for %1; sign in").arg(serviceName()));
    // Only the expiry changes; the access and refresh tokens stay, and the test run that follows
    // makes rclone refresh them.
    token.insert("expiry", LongExpired);
    m_config.setValue(RemoteName, TokenKey, QString::fromUtf8(QJsonDocument(token).toJson(QJsonDocument::Compact)));
    QString error;
    if (!m_config.save(&error))
        return refuse(Kind::TestTokens, error);
    return testTokens();
}

CloudStorage::RequestId RcloneStorage::signIn()
{
    if (m_userRemote)
        return refuse(Kind::SignIn,
                      QStringLiteral("%1 is set up in your rclone configuration; sign in with "
                                     "\"rclone config reconnect %1:\"")
                          .arg(m_remoteName));
    QString error;
    // Reconnect runs against RemoteName with --config pointing at this file, so the section and
    // its type are written before rclone starts.
    if (!m_config.load() || !ensureRemoteSection(&error))
        return refuse(Kind::SignIn, QStringLiteral("cannot write %1: %2").arg(m_config.path(), error));
    Operation operation;
    operation.kind = Kind::SignIn;
    // --auto-confirm takes rclone's defaults: sign in through the browser on
    // this machine, and no further questions.
    operation.arguments = {"config", "reconnect", RemoteName + u':', "--auto-confirm"};
    return enqueue(std::move(operation));
}

void RcloneStorage::cancelSignIn()
{
    // Waiting sign-ins fail and each reports signInClosed as if it had run; a running one is
    // stopped and reports through onEnded.
    std::deque<Operation> cancelled;
    std::deque<Operation> kept;
    for (Operation& waiting : m_waiting)
        (waiting.kind == Kind::SignIn ? cancelled : kept).push_back(std::move(waiting));
    m_waiting.swap(kept);
    for (const Operation& operation : cancelled) {
        fail(operation, QStringLiteral("sign-in cancelled"));
        emit signInClosed();
    }
    if (m_current && m_current->kind == Kind::SignIn && m_run)
        m_run->stop();
}

CloudStorage::RequestId RcloneStorage::readDriveInfo()
{
    Operation operation;
    operation.kind = Kind::DriveInfo;
    operation.arguments = {"about", "--json", "--", remote({})};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::listItems(const QString& folder)
{
    Operation operation;
    operation.kind = Kind::List;
    operation.path = normalisedRemotePath(folder);
    // --recursive lists the whole tree below the folder in one run, and --metadata adds the
    // "btime" the reader takes creation times from.
    operation.arguments = {"lsjson", "--recursive", "--metadata", "--", remote(operation.path)};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::readItemInfo(const QString& path)
{
    Operation operation;
    operation.kind = Kind::ItemInfo;
    operation.path = normalisedRemotePath(path);
    operation.arguments = {"lsjson", "--stat", "--metadata", "--", remote(operation.path)};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::requestShareLink(const QString& path)
{
    Operation operation;
    operation.kind = Kind::ShareLink;
    operation.path = normalisedRemotePath(path);
    operation.arguments = {"link", "--", remote(operation.path)};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::createFolder(const QString& parentFolder, const QString& name)
{
    // A "/" would reach into other folders and "." or ".." would leave the parent, so such names
    // are refused before rclone runs.
    if (name.trimmed().isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return refuse(Kind::CreateFolder, QStringLiteral("\"%1\" is not a folder name").arg(name));
    Operation operation;
    operation.kind = Kind::CreateFolder;
    operation.path = joinRemotePath(parentFolder, name);
    operation.arguments = {"mkdir", "--", remote(operation.path)};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::upload(const QString& localFile, const QString& folder)
{
    const QFileInfo source(localFile);
    // Folders and missing paths are refused: copyto copies one file.
    if (!source.isFile())
        return refuse(Kind::Upload, QStringLiteral("no such file: %1").arg(localFile));
    Operation operation;
    operation.kind = Kind::Upload;
    operation.progressName = source.fileName();
    operation.path = joinRemotePath(folder, source.fileName());
    // An absolute path never reads as an option or as "remote:path".
    operation.arguments = {"copyto", "--", source.absoluteFilePath(), remote(operation.path)};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::download(const QString& path, const QString& localFile)
{
    const QFileInfo target(localFile);
    // Empty names and existing folders are refused; a file already at the target is replaced once
    // the download completes.
    if (localFile.isEmpty() || target.isDir())
        return refuse(Kind::Download, QStringLiteral("not a file name: %1").arg(localFile));
    if (!target.absoluteDir().exists())
        return refuse(Kind::Download, QStringLiteral("no such folder: %1").arg(target.absolutePath()));
    // rclone writes into a private folder beside the target; only a complete
    // file is moved into place, so a failed download leaves nothing behind.
    auto partFolder = std::make_shared<QTemporaryDir>(target.absoluteDir().filePath(".cryvault-download-XXXXXX"));
    // The temporary folder lives as long as the operation holding the shared pointer; its removal
    // then deletes any part left behind.
    if (!partFolder->isValid())
        return refuse(Kind::Download, partFolder->errorString());
    Operation operation;
    operation.kind = Kind::Download;
    operation.path = normalisedRemotePath(path);
    // The progress name is the text after the last "/", or the whole path when it has none.
    operation.progressName = operation.path.mid(operation.path.lastIndexOf(u'/') + 1);
    operation.localTarget = target.absoluteFilePath();
    operation.partFolder = partFolder;
    operation.arguments = {"copyto", "--", remote(operation.path), partFolder->filePath("part")};
    return enqueue(std::move(operation));
}

CloudStorage::RequestId RcloneStorage::downloadInto(const CloudItem& item, const QString& folder)
{
    const QString target = localPathFor(folder, item.name);
    if (target.isEmpty())
        return refuse(Kind::Download, QStringLiteral("the item's name gives no usable file name"));
    return download(item.path, target);
}

CloudStorage::RequestId RcloneStorage::deleteItem(const CloudItem& item)
{
    const QString path = normalisedRemotePath(item.path);
    if (path.isEmpty())
        return refuse(Kind::Delete, QStringLiteral("the account's top folder cannot be deleted"));
    Operation operation;
    operation.kind = Kind::Delete;
    operation.path = path;
    // Folders go with purge, which removes them with their contents; files go with deletefile.
    operation.arguments = {item.isFolder ? "purge" : "deletefile", "--", remote(path)};
    return enqueue(std::move(operation));
}

void RcloneStorage::cancelAll()
{
    std::deque<Operation> waiting;
    // Swapped out first, so requests made from the failed handlers land in a fresh queue; the
    // running operation then fails through onEnded.
    waiting.swap(m_waiting);
    for (const Operation& operation : waiting)
        fail(operation, QStringLiteral("cancelled"));
    if (m_run)
        m_run->stop();
}

CloudStorage::RequestId RcloneStorage::enqueue(Operation operation)
{
    // Numbers rise by one per request, refusals included.
    operation.id = m_nextId++;
    const RequestId id = operation.id;
    m_waiting.push_back(std::move(operation));
    // Starting from the event loop lets the caller hold the request number
    // before any of its signals arrive.
    if (!m_startScheduled && !m_current) {
        // m_startScheduled keeps at most one queued startNext; while an operation runs, onEnded
        // starts the next instead.
        m_startScheduled = true;
        QMetaObject::invokeMethod(this, &RcloneStorage::startNext, Qt::QueuedConnection);
    }
    return id;
}

CloudStorage::RequestId RcloneStorage::refuse(Kind kind, const QString& reason)
{
    // A refusal carries only a kind and reason; startNext fails it in queue order, after the
    // caller has its number.
    Operation operation;
    operation.kind = kind;
    operation.refusal = reason;
    return enqueue(std::move(operation));
}

bool RcloneStorage::needsAccount(Kind kind) const
{
    // Every kind but sign-in needs an account; sign-in is the request that makes one.
    return kind != Kind::SignIn;
}

void RcloneStorage::startNext()
{
    m_startScheduled = false;
    // Refusals and operations without an account are failed in turn and the loop goes on, until a
    // run starts or the queue is empty.
    while (!m_current && !m_waiting.empty()) {
        Operation operation = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!operation.refusal.isEmpty()) {
            fail(operation, operation.refusal);
            continue;
        }
        // loadTokens rereads the token file before each run, so a sign-in finished in between is
        // seen.
        if (needsAccount(operation.kind) && !loadTokens()) {
            fail(operation,
                 QStringLiteral("%1 is not set up: %2 holds no account; sign in first")
                     .arg(serviceName(), m_config.path()));
            continue;
        }
        m_current = std::move(operation);
        // The global flags come first, then the operation's own arguments; the run belongs to this
        // object and is deleted in onEnded.
        m_run = new RcloneRun(m_settings.rcloneProgram, globalArguments(m_current->kind) + m_current->arguments,
                              environment(), this);
        connect(m_run, &RcloneRun::errorLine, this, &RcloneStorage::onErrorLine);
        connect(m_run, &RcloneRun::ended, this, &RcloneStorage::onEnded);
        m_run->start();
    }
}

void RcloneStorage::onErrorLine(const QByteArray& line)
{
    if (!m_current)
        return;
    // During a sign-in the only line of interest is the one with the browser address.
    if (m_current->kind == Kind::SignIn) {
        if (const auto url = RcloneOutput::parseSignInUrl(line))
            emit signInUrlReady(*url);
        return;
    }
    if (m_current->kind != Kind::Upload && m_current->kind != Kind::Download)
        return;
    const auto stats = RcloneOutput::parseStatsLine(line);
    // Stats lines keep coming every 250 ms even when nothing moved; only a changed position is
    // reported.
    if (!stats || stats->position == m_current->lastPosition)
        return;
    m_current->lastPosition = stats->position;
    emit transferProgress(m_current->id, m_current->progressName, stats->position, stats->total);
}

void RcloneStorage::onEnded(bool success)
{
    // The run is deleted later, not here, because this slot is called from its own ended signal;
    // its output and failure are still read below.
    RcloneRun* run = m_run;
    m_run = nullptr;
    run->deleteLater();
    // m_current is cleared before any signal below, so requests made from their handlers queue and
    // startNext takes them up at the end.
    Operation operation = std::move(*m_current);
    m_current.reset();
    // rclone rewrites the token file when it refreshes a token, keeping the
    // file's mode; every request starts with the file in place, so rclone
    // never creates it with a mode of its own choosing.
    if (success)
        complete(operation, run->standardOutput());
    else
        fail(operation, run->failure());
    // A sign-in always reports its close, whether it succeeded or not.
    if (operation.kind == Kind::SignIn)
        emit signInClosed();
    startNext();
}

void RcloneStorage::complete(const Operation& operation, const QByteArray& output)
{
    // Each kind ends either in failed or in its own result signal followed by finished; the first
    // four need nothing of rclone's output.
    switch (operation.kind) {
    case Kind::TestTokens:
    case Kind::CreateFolder:
    case Kind::Upload:
    case Kind::Delete: break;
    case Kind::SignIn:
        // Rereads the file rclone wrote: rclone's success alone does not show that a token was
        // stored.
        loadTokens();
        if (!hasAccessToken())
            return fail(operation, QStringLiteral("the sign-in ended without an access token"));
        emit accessTokenReceived();
        break;
    case Kind::DriveInfo: {
        const auto info = RcloneOutput::parseAbout(output);
        if (!info)
            return fail(operation, QStringLiteral("rclone gave no readable drive information"));
        emit driveInfoRead(operation.id, *info);
        break;
    }
    case Kind::List: {
        const auto items = RcloneOutput::parseListing(output, operation.path);
        if (!items)
            return fail(operation, QStringLiteral("rclone gave no readable listing"));
        emit itemsListed(operation.id, *items);
        break;
    }
    case Kind::ItemInfo: {
        const auto item = RcloneOutput::parseStat(output, operation.path);
        if (!item)
            return fail(operation, QStringLiteral("rclone gave no readable item information"));
        emit itemInfoRead(operation.id, *item);
        break;
    }
    case Kind::ShareLink: {
        // The link is rclone's stdout, trimmed; empty output counts as failure.
        const QString link = QString::fromUtf8(output).trimmed();
        if (link.isEmpty())
            return fail(operation, QStringLiteral("the service gave no share link"));
        emit shareLinkReady(operation.id, link);
        break;
    }
    case Kind::Download: {
        std::error_code error;
        // Moves the completed part onto the target, replacing any file there; the part folder sits
        // in the target's folder, so this is a rename, not a copy.
        std::filesystem::rename(std::filesystem::path(operation.partFolder->filePath("part").toStdU16String()),
                                std::filesystem::path(operation.localTarget.toStdU16String()), error);
        if (error)
            return fail(operation,
                        QStringLiteral("cannot write %1: %2")
                            .arg(operation.localTarget, QString::fromStdString(error.message())));
        break;
    }
    }
    emit finished(operation.id);
}

void RcloneStorage::fail(const Operation& operation, const QString& reason)
{
    // Every reason passes the redactor, since rclone's messages may quote tokens or secrets.
    emit failed(operation.id, redactor().redacted(reason));
}

QString RcloneStorage::remote(const QString& path) const
{
    // The path is normalised again here, so callers may pass paths in any form
    // normalisedRemotePath accepts.
    return m_remoteName + u':' + normalisedRemotePath(path);
}

QStringList RcloneStorage::globalArguments(Kind kind) const
{
    QStringList arguments;
    // A user remote is read from the user's configuration, where rclone
    // looks for it itself.
    if (!m_userRemote)
        arguments << "--config" << m_config.path();
    // --ask-password=false stops rclone from asking for a configuration password, and
    // --use-json-log makes its stderr the JSON lines RcloneOutput reads.
    arguments << QStringList{"--user-agent",
                             m_settings.userAgent,
                             "--ask-password=false",
                             "--use-json-log",
                             "--retries",
                             QString::number(m_settings.retries),
                             "--low-level-retries",
                             QString::number(m_settings.lowLevelRetries),
                             "--contimeout",
                             seconds(m_settings.connectTimeoutSeconds),
                             "--timeout",
                             seconds(m_settings.idleTimeoutSeconds)};
    // An empty limit means none; any other text goes to rclone as it is.
    if (!m_settings.bandwidthLimit.isEmpty())
        arguments << "--bwlimit" << m_settings.bandwidthLimit;
    // Stats every 250 ms at NOTICE level reach stderr as the JSON lines onErrorLine turns into
    // progress.
    if (kind == Kind::Upload || kind == Kind::Download) {
        // An upload or download always moves the file, even when the other
        // side already has one of the same size and time.
        arguments << "--ignore-times"
                  << "--stats"
                  << "250ms"
                  << "--stats-log-level"
                  << "NOTICE";
    } else {
        // Other kinds turn periodic stats off, so their stderr holds only log lines.
        arguments << "--stats"
                  << "0";
    }
    return arguments;
}

QProcessEnvironment RcloneStorage::environment() const
{
    // The token file alone decides which account rclone reaches; RCLONE_*
    // variables of the user's shell would override it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A user remote is the user's setup, RCLONE_* variables included.
    if (m_userRemote)
        return environment;
    for (const QString& name : environment.keys()) {
        if (name.startsWith(u"RCLONE_"))
            environment.remove(name);
    }
    return environment;
}

SecretRedactor RcloneStorage::redactor() const
{
    SecretRedactor redactor;
    // The application secret is hidden in every case; what else is hidden depends on whose
    // configuration holds the remote.
    redactor.addSecret(m_settings.applicationSecret);
    if (m_userRemote) {
        // What rclone says of the user's remote never shows its passwords,
        // keys or tokens, even obscured.
        RcloneConfigFile user(userConfigPath());
        if (user.load()) {
            for (const char* key : {"pass", "password", "key_file_pass", "secret_access_key", "access_key_id",
                                    "client_secret", "bearer_token", "token", "key_pem", "session_token"})
                redactor.addSecret(user.value(m_remoteName, QLatin1String(key)));
            redactor.addTokenJson(user.value(m_remoteName, QStringLiteral("token")));
        }
        return redactor;
    }
    // Both the file as it is now and the copy in m_config are added, since rclone may have
    // refreshed the token after m_config last read it.
    RcloneConfigFile current(m_config.path());
    if (current.load()) {
        redactor.addTokenJson(current.value(RemoteName, TokenKey));
        redactor.addSecret(current.value(RemoteName, ClientSecretKey));
    }
    redactor.addTokenJson(m_config.value(RemoteName, TokenKey));
    return redactor;
}

bool RcloneStorage::ensureRemoteSection(QString* error)
{
    // The type and the profile's options are written only into a new section, so later changes to
    // them are kept.
    if (m_config.value(RemoteName, TypeKey).isEmpty()) {
        m_config.setValue(RemoteName, TypeKey, m_profile.rcloneType);
        for (const auto& [key, value] : m_profile.remoteOptions)
            m_config.setValue(RemoteName, key, value);
    }
    // Tokens can only be refreshed with the registration that obtained
    // them, so it is kept beside them: any later run with this file, the
    // command line's included, works with it. An empty key leaves what the
    // file holds (rclone's own registration when it holds none).
    if (!m_settings.applicationKey.isEmpty()) {
        m_config.setValue(RemoteName, ClientIdKey, m_settings.applicationKey);
        m_config.setValue(RemoteName, ClientSecretKey, m_settings.applicationSecret);
    }
    // Saved in every case, so the file exists owner-only before rclone first runs with it.
    return m_config.save(error);
}

} // namespace cloud
