#include "cloud/CloudBrowser.h"

#include "cloud/CloudClients.h"
#include "cloud/CloudNames.h"
#include "cloud/RcloneConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace cloud {
namespace {

constexpr QFileDevice::Permissions GroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

std::optional<CloudService> serviceOfTag(int tag)
{
    switch (tag) {
    case CloudBrowser::BoxTag: return CloudService::Box;
    case CloudBrowser::DropboxTag: return CloudService::Dropbox;
    case CloudBrowser::GoogleDriveTag: return CloudService::GoogleDrive;
    case CloudBrowser::OneDriveTag: return CloudService::OneDrive;
    default: return std::nullopt;
    }
}

QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// rclone's closing line ends in the cause ("...: connect: connection
// refused"); the cause alone is what a person can act on.
QString causeOf(const QString& failure)
{
    const qsizetype colon = failure.lastIndexOf(QStringLiteral(": "));
    return colon < 0 ? failure : failure.mid(colon + 2).trimmed();
}

} // namespace

CloudBrowser::CloudBrowser(const QString& startFolder, const std::map<CloudService, CloudSettings>& settings,
                           QObject* parent)
    : QObject(parent),
      m_settings(settings)
{
    for (CloudService service : allCloudServices()) {
        const auto configured = settings.find(service);
        const CloudSettings serviceSettings = configured == settings.end() ? CloudSettings{} : configured->second;
        m_settings[service] = serviceSettings;
        auto client = makeCloudStorage(service, startFolder, serviceSettings);
        client->setParent(nullptr);
        watch(client.get());
        m_clients[service] = std::move(client);
    }
}

CloudBrowser::~CloudBrowser()
{
    // The clients stop their rclone runs as they go; nothing is reported.
    for (auto& [service, client] : m_clients)
        client->disconnect(this);
}

void CloudBrowser::watch(CloudStorage* client)
{
    connect(client, &CloudStorage::finished, this,
            [this, client](quint64 request) { requestEnded(client, request, nullptr); });
    connect(client, &CloudStorage::failed, this,
            [this, client](quint64 request, const QString& failure) { requestEnded(client, request, &failure); });
    connect(client, &CloudStorage::itemsListed, this, [this, client](quint64, const QList<CloudItem>& items) {
        if (client == m_connected)
            m_listed = items;
    });
    connect(client, &CloudStorage::transferProgress, this,
            [this, client](quint64 request, const QString&, qint64 position, qint64 total) {
                if (client == m_connected && request == m_transferRequest && m_transfer != Transfer::None)
                    emit transferProgress(position, total);
            });
    connect(client, &CloudStorage::signInUrlReady, this, [this, client](const QUrl& address) {
        if (client == m_connected && m_state == State::SigningIn)
            emit signInAddress(address);
    });
    connect(client, &CloudStorage::accessTokenReceived, this, [this, client] {
        if (client != m_connected || m_state != State::SigningIn)
            return;
        m_authenticated = true;
        client->saveTokens();
        fillTree();
    });
    connect(client, &CloudStorage::signInClosed, this, [this, client] {
        if (client == m_connected)
            signInEnded();
    });
}

void CloudBrowser::chooseService(int tag)
{
    m_chosenTag = tag;
}

CloudStorage* CloudBrowser::storage() const
{
    const auto service = serviceOfTag(m_chosenTag);
    return service ? m_clients.at(*service).get() : nullptr;
}

CloudBrowser::RequestId CloudBrowser::track(RequestId request, std::function<void()> onSuccess,
                                            std::function<void(const QString&)> onFailure)
{
    m_pending.insert(request, Pending{std::move(onSuccess), std::move(onFailure)});
    return request;
}

void CloudBrowser::requestEnded(CloudStorage* client, RequestId request, const QString* failure)
{
    if (client != m_connected)
        return;
    const auto found = m_pending.find(request);
    if (found == m_pending.end())
        return;
    const Pending pending = found.value();
    m_pending.erase(found);
    if (!failure) {
        if (pending.onSuccess)
            pending.onSuccess();
    } else if (pending.onFailure) {
        pending.onFailure(*failure);
    }
}

void CloudBrowser::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool CloudBrowser::hasUsableApplicationKey(const CloudSettings& settings)
{
    // No key: rclone's own registration. A configured one must look like a
    // key and come with its secret, or the service refuses the sign-in with
    // a page the user cannot act on.
    if (settings.applicationKey.isEmpty())
        return true;
    if (settings.applicationSecret.trimmed().isEmpty())
        return false;
    for (const QChar c : settings.applicationKey) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

bool CloudBrowser::isUnreachable(const QString& failure)
{
    static const char* const signs[] = {"connection refused",        "no such host",     "network is unreachable",
                                        "no route to host",          "i/o timeout",      "connection reset",
                                        "context deadline exceeded", "timeout awaiting", "dial tcp"};
    for (const char* sign : signs) {
        if (failure.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString CloudBrowser::explained(const QString& failure) const
{
    const QString service = m_connected ? m_connected->serviceName() : QString();
    if (isUnreachable(failure))
        return tr("%1 cannot be reached (%2). Check the network connection and try again.")
            .arg(service, causeOf(failure));
    return tr("%1: %2").arg(service, failure);
}

bool CloudBrowser::noteTokenFileAccess()
{
    const QString path = m_connected->tokenFilePath();
    if (!QFileInfo::exists(path) || !(QFile::permissions(path) & GroupOrOther))
        return false;
    if (RcloneConfigFile::restrictToOwner(path))
        emit message(
            tr("%1 could be read by other users; it is now readable by you only.").arg(QFileInfo(path).fileName()));
    else
        emit message(
            tr("%1 can be read by other users and could not be narrowed; protect it.").arg(QFileInfo(path).fileName()));
    return true;
}

void CloudBrowser::connectService()
{
    if (m_state != State::Disconnected)
        return;
    CloudStorage* client = storage();
    if (!client) {
        emit message(tr("Choose a cloud storage service first."));
        return;
    }
    const auto service = serviceOfTag(m_chosenTag);
    m_connected = client;
    m_authenticated = false;
    m_pending.clear();
    setState(State::Connecting);
    if (!hasUsableApplicationKey(m_settings.at(*service))) {
        emit message(tr("Please provide a valid application ID for the Storage component"));
        m_connected = nullptr;
        setState(State::Disconnected);
        return;
    }
    // What the line said before (another service's outcome) is not true of
    // this connection; a note about the token file says enough meanwhile.
    if (!noteTokenFileAccess())
        emit message(tr("Connecting to %1...").arg(client->serviceName()));
    if (!client->loadTokens()) {
        startSignIn();
        return;
    }
    track(
        client->testTokens(), [this] { fillTree(); },
        [this](const QString& failure) {
            if (isUnreachable(failure))
                connectionFailed(failure);
            else
                tryRefresh();
        });
}

void CloudBrowser::tryRefresh()
{
    track(
        m_connected->refreshAccess(), [this] { fillTree(); },
        [this](const QString& failure) {
            if (isUnreachable(failure))
                connectionFailed(failure);
            else
                startSignIn();
        });
}

void CloudBrowser::startSignIn()
{
    setState(State::SigningIn);
    m_signInCancelled = false;
    emit message(
        tr("Sign in to %1 in your web browser; it is not connected until then.").arg(m_connected->serviceName()));
    track(m_connected->signIn(), {}, [this](const QString& failure) {
        if (m_state != State::SigningIn || m_authenticated)
            return;
        const QString service = m_connected->serviceName();
        emit message(m_signInCancelled ? tr("The sign-in was cancelled; %1 is not connected.").arg(service)
                                       : tr("The sign-in failed; %1 is not connected. %2").arg(service, failure));
        disconnectService(false);
    });
}

void CloudBrowser::cancelSignIn()
{
    if (m_state != State::SigningIn || !m_connected)
        return;
    m_signInCancelled = true;
    m_connected->cancelSignIn();
}

void CloudBrowser::signInEnded()
{
    if (m_state != State::SigningIn || m_authenticated)
        return;
    emit message(tr("The sign-in ended without access; %1 is not connected.").arg(m_connected->serviceName()));
    disconnectService(false);
}

void CloudBrowser::connectionFailed(const QString& failure)
{
    emit message(explained(failure));
    disconnectService(false);
}

void CloudBrowser::fillTree()
{
    m_listed.clear();
    track(
        m_connected->listItems(),
        [this] {
            const bool connecting = m_state != State::Connected;
            m_model.setItems(m_listed);
            m_listed.clear();
            setState(State::Connected);
            if (connecting)
                emit message(tr("Connected to %1").arg(m_connected->serviceName()));
            emit treeFilled();
            // The selection survives a refill when its item is still there.
            if (m_selected && !m_model.indexOf(*m_selected).isValid()) {
                m_selected.reset();
                emit selectionChanged();
                emit previewChanged({});
            }
        },
        [this](const QString& failure) {
            if (m_state != State::Connected)
                connectionFailed(failure);
            else
                emit message(explained(failure));
        });
}

void CloudBrowser::disconnectService(bool clearTokens)
{
    CloudStorage* client = m_connected ? m_connected : storage();
    m_pending.clear();
    m_connected = nullptr;
    if (client) {
        client->cancelAll();
        client->cancelSignIn();
        if (clearTokens && !client->clearTokens())
            emit message(tr("The tokens in %1 could not be cleared.").arg(client->tokenFilePath()));
    }
    m_authenticated = false;
    m_model.clear();
    m_selected.reset();
    m_previewRequest = 0;
    m_uploadQueue.clear();
    if (m_transfer != Transfer::None) {
        m_transfer = Transfer::None;
        m_transferRequest = 0;
        emit transferEnded(false);
    }
    setState(State::Disconnected);
    emit selectionChanged();
    emit previewChanged({});
}

void CloudBrowser::selectItem(const QModelIndex& index)
{
    m_selected = m_model.itemAt(index);
    m_previewRequest = 0;
    emit selectionChanged();
    emit previewChanged({});
    if (m_selected && !m_selected->isFolder && isPictureName(m_selected->name) && m_selected->size <= MaxPreviewBytes)
        startPreview(*m_selected);
}

bool CloudBrowser::isPictureName(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.endsWith(QLatin1String(".PNG")) || upper.endsWith(QLatin1String(".JPG"))
        || upper.endsWith(QLatin1String(".JPEG"));
}

QString CloudBrowser::detailsDate(const CloudItem& item)
{
    const QDateTime when = (item.created.isValid() ? item.created : item.modified).toLocalTime();
    if (!when.isValid())
        return {};
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + u' '
        + locale.toString(when.time(), QLocale::ShortFormat);
}

void CloudBrowser::startPreview(const CloudItem& item)
{
    // Never the current folder: a private folder of this run, removed with it.
    if (!m_previewFolder) {
        m_previewFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath("cryvault-preview-XXXXXX"));
        if (!m_previewFolder->isValid()) {
            m_previewFolder.reset();
            return;
        }
        QFile::setPermissions(m_previewFolder->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!m_previewFile.isEmpty())
        QFile::remove(m_previewFile);
    const QString suffix = QFileInfo(plainFileName(item.name)).suffix();
    const QString target = m_previewFolder->filePath(QStringLiteral("preview-%1.%2").arg(++m_previewCount).arg(suffix));
    m_previewFile = target;
    const RequestId request = m_connected->download(item.path, target);
    m_previewRequest = request;
    track(
        request,
        [this, request, target] {
            if (request == m_previewRequest)
                emit previewChanged(target);
        },
        [](const QString&) {
            // A picture that cannot be fetched leaves the preview empty.
        });
}

void CloudBrowser::addFolder(const QString& name)
{
    if (m_state != State::Connected)
        return;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString parent = m_selected && m_selected->isFolder ? m_selected->path : QString();
    track(
        m_connected->createFolder(parent, trimmed),
        [this, trimmed] {
            emit message(tr("Folder %1 added").arg(trimmed));
            fillTree();
        },
        [this](const QString& failure) { emit message(explained(failure)); });
}

void CloudBrowser::startTransfer(Transfer kind, RequestId request, const QString& fileName)
{
    m_transfer = kind;
    m_transferRequest = request;
    m_transferName = fileName;
    m_cancelling = false;
    emit transferStarted(fileName);
}

void CloudBrowser::endTransfer(bool succeeded)
{
    m_transfer = Transfer::None;
    m_transferRequest = 0;
    m_cancelling = false;
    emit transferEnded(succeeded);
}

void CloudBrowser::upload(const QStringList& localFiles)
{
    if (m_state != State::Connected || m_transfer != Transfer::None)
        return;
    QStringList files;
    for (const QString& file : localFiles) {
        if (!file.isEmpty() && QFileInfo(file).isFile())
            files.append(file);
        else if (!file.isEmpty())
            emit message(tr("%1 is not a file; it is left out.").arg(file));
    }
    if (files.isEmpty()) {
        emit message(tr("There is no file to upload."));
        return;
    }
    if (!m_selected) {
        emit message(tr("Select the folder to upload into."));
        return;
    }
    // A file's entry stands for the folder that holds it.
    m_uploadFolder = m_selected->isFolder ? m_selected->path : parentPath(m_selected->path);
    m_uploadQueue = files;
    uploadNext();
}

void CloudBrowser::uploadNext()
{
    if (m_uploadQueue.isEmpty() || m_state != State::Connected)
        return;
    const QString localFile = m_uploadQueue.takeFirst();
    const QString name = QFileInfo(localFile).fileName();
    const RequestId request = m_connected->upload(localFile, m_uploadFolder);
    startTransfer(Transfer::Upload, request, name);
    track(
        request,
        [this, name] {
            endTransfer(true);
            emit message(tr("File %1 uploaded").arg(name));
            fillTree();
            uploadNext();
        },
        [this, name](const QString& failure) {
            const bool cancelled = m_cancelling;
            m_uploadQueue.clear();
            endTransfer(false);
            emit message(cancelled ? tr("Upload of %1 cancelled").arg(name) : explained(failure));
        });
}

void CloudBrowser::download(const CloudItem& item, const QString& localFile)
{
    if (m_state != State::Connected || m_transfer != Transfer::None || item.isFolder || localFile.isEmpty())
        return;
    const RequestId request = m_connected->download(item.path, localFile);
    startTransfer(Transfer::Download, request, item.name);
    const QString name = item.name;
    track(
        request,
        [this, name] {
            endTransfer(true);
            emit message(tr("File %1 downloaded").arg(name));
        },
        [this, name](const QString& failure) {
            const bool cancelled = m_cancelling;
            endTransfer(false);
            emit message(cancelled ? tr("Download of %1 cancelled").arg(name) : explained(failure));
        });
}

void CloudBrowser::cancelTransfer()
{
    if (m_transfer == Transfer::None || !m_connected)
        return;
    m_cancelling = true;
    // The client ends the running request and the waiting ones; a refill
    // that was waiting is asked for again.
    const bool refill = m_state == State::Connected;
    m_connected->cancelAll();
    if (refill && m_state == State::Connected)
        fillTree();
}

void CloudBrowser::deleteItem(const CloudItem& item)
{
    if (m_state != State::Connected)
        return;
    track(
        m_connected->deleteItem(item),
        [this, item] {
            m_model.removeItem(item);
            if (m_selected && cloudItemIdentity(*m_selected) == cloudItemIdentity(item)) {
                m_selected.reset();
                emit selectionChanged();
                emit previewChanged({});
            }
            emit message(tr("%1 deleted").arg(item.name));
        },
        [this](const QString& failure) { emit message(explained(failure)); });
}

} // namespace cloud
