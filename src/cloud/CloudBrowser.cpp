/*
 * Drives one cloud browsing session over a set of storage clients: one for each known service,
 * plus an optional remote from the user's rclone configuration. Each client call returns a request
 * id. track files success and failure callbacks under that id, and requestEnded runs them only for
 * the connected client, so a client that is no longer connected reports into nothing. Connecting
 * tries loadTokens, then testTokens, then refreshAccess, then a browser sign-in, each step falling
 * to the next on failure, and ends in fillTree. Transfers run one at a time. Encrypted copies add
 * a cipher step on a worker thread and share the single CopyRun in m_copy, whose generation number
 * lets stale results be dropped.
 */
#include "cloud/CloudBrowser.h"

#include "cloud/CloudClients.h"
#include "cloud/CloudNames.h"
#include "cloud/RcloneConfigFile.h"
#include "cloud/RcloneOutput.h"
#include "cloud/RcloneRun.h"
#include "cloud/RcloneStorage.h"
#include "crypto/CryptEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

namespace cloud {
namespace {

// What AES-GCM adds to a copy: the IV before the encrypted file, the tag.
constexpr qint64 CopyIvBytes = 12;
// Both sizes feed m_overallTotal in startCopyRun. The tag size also sets where the decryption
// phase starts in decryptCopy.
constexpr qint64 CopyTagBytes = 16;

// Any group or other bit, execute included, makes noteTokenFileAccess act on the token file.
constexpr QFileDevice::Permissions GroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// OtherRemoteTag and any unknown tag give no service. storage() handles the user remote before
// calling this.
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
    // For example, "a/b/c.txt" gives "a/b", and a top-level "c.txt" gives the empty path, the same
    // one addFolder uses for the top.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// rclone's closing line ends in the cause ("...: connect: connection
// refused"); the cause alone is what a person can act on.
QString causeOf(const QString& failure)
{
    // For example, "Failed: dial tcp: connect: connection refused" gives "connection refused". A
    // text without ": " comes back whole.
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
        // m_settings starts as a copy of the given map and is completed here. Every service then
        // has an entry, so the at() calls in connectService always find one.
        const CloudSettings serviceSettings = configured == settings.end() ? CloudSettings{} : configured->second;
        m_settings[service] = serviceSettings;
        auto client = makeCloudStorage(service, startFolder, serviceSettings);
        // The parent is removed so that the unique_ptr in m_clients is each client's only owner.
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
    if (m_userClient)
        m_userClient->disconnect(this);
    if (m_remoteListing)
        m_remoteListing->disconnect(this);
    // Waits for every cipher thread before the members go, since their finished handlers use this
    // object's state.
    stopWorkers();
}

// Every client stays alive while another is connected, so each handler first checks that its
// client is m_connected. Reports from the others are dropped.
void CloudBrowser::watch(CloudStorage* client)
{
    connect(client, &CloudStorage::finished, this,
            [this, client](quint64 request) { requestEnded(client, request, nullptr); });
    connect(client, &CloudStorage::failed, this,
            [this, client](quint64 request, const QString& failure) { requestEnded(client, request, &failure); });
    connect(client, &CloudStorage::itemsListed, this, [this, client](quint64, const QList<CloudItem>& items) {
        // Items are held in m_listed until the listing request finishes; fillTree's success
        // callback then moves them into the model.
        if (client == m_connected)
            m_listed = items;
    });
    connect(client, &CloudStorage::transferProgress, this,
            [this, client](quint64 request, const QString&, qint64 position, qint64 total) {
                // Only the current transfer's request moves the bar. m_phaseOffset shifts a phase
                // into the overall count of an encrypted copy. A plain transfer leaves
                // m_overallTotal at 0 and uses the client's own total.
                if (client == m_connected && request == m_transferRequest && m_transfer != Transfer::None)
                    emit transferProgress(m_phaseOffset + position, m_overallTotal > 0 ? m_overallTotal : total);
            });
    connect(client, &CloudStorage::signInUrlReady, this, [this, client](const QUrl& address) {
        if (client == m_connected && m_state == State::SigningIn)
            emit signInAddress(address);
    });
    connect(client, &CloudStorage::accessTokenReceived, this, [this, client] {
        if (client != m_connected || m_state != State::SigningIn)
            return;
        // m_authenticated makes the sign-in failure callback and signInEnded return, so a sign-in
        // process that closes after success does not disconnect.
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
    // Choosing only records the tag. Nothing connects until connectService.
    m_chosenTag = tag;
}

CloudStorage* CloudBrowser::storage() const
{
    // Gives nullptr when no tag is chosen, or when the user remote is chosen but none was named.
    if (m_chosenTag == OtherRemoteTag)
        return m_userClient.get();
    const auto service = serviceOfTag(m_chosenTag);
    return service ? m_clients.at(*service).get() : nullptr;
}

void CloudBrowser::listUserRemotes()
{
    // One listing at a time: a call while one runs does nothing, and its result answers both.
    if (m_remoteListing)
        return;
    // rclone reads the user's own configuration; only the names come back.
    m_remoteListing = new RcloneRun(CloudSettings{}.rcloneProgram, {"listremotes", "--ask-password=false"},
                                    QProcessEnvironment::systemEnvironment(), this);
    connect(m_remoteListing, &RcloneRun::ended, this, [this](bool success) {
        // The member is cleared before the signal goes out, so a handler may start a new listing.
        // The run is still read after deleteLater, which only deletes it once control returns to
        // the event loop.
        RcloneRun* run = m_remoteListing;
        m_remoteListing = nullptr;
        run->deleteLater();
        const QStringList names = success ? RcloneOutput::parseRemoteNames(run->standardOutput()) : QStringList();
        QString failure;
        if (!success)
            failure = tr("Your rclone configuration cannot be read: %1").arg(run->failure());
        else if (names.isEmpty())
            failure = tr("Your rclone configuration has no remotes; add one with \"rclone config\".");
        emit userRemotesListed(names, failure);
    });
    m_remoteListing->start();
}

void CloudBrowser::chooseUserRemote(const QString& name)
{
    // The same name keeps the existing client. While the user client is the connected one, any
    // other choice, even a different name, is ignored.
    if (m_userClient && m_userClient->serviceName() == name)
        return;
    // The connected remote stays until it is disconnected.
    if (m_userClient && m_userClient.get() == m_connected)
        return;
    m_userClient.reset();
    // An empty name only drops the current user client.
    if (name.isEmpty())
        return;
    m_userClient = std::make_unique<RcloneStorage>(name, CloudSettings{});
    watch(m_userClient.get());
}

QString CloudBrowser::chosenUserRemote() const
{
    return m_userClient ? m_userClient->serviceName() : QString();
}

CloudBrowser::RequestId CloudBrowser::track(RequestId request, std::function<void()> onSuccess,
                                            std::function<void(const QString&)> onFailure)
{
    // insert replaces any callbacks already filed under the same id. The id is returned so callers
    // can keep it, for example as the transfer or preview request.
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
    // The entry is copied out and erased before its callback runs. Callbacks track new requests,
    // and disconnectService clears m_pending, either of which would spoil an iterator still in
    // use.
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
    // stateChanged is emitted only on a real change, so repeated calls such as those from fillTree
    // stay silent.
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
    // For example, an id with a secret of only spaces is refused, as is an id holding a space, a
    // control character or any non-ASCII character.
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
    // Matched as case-insensitive substrings. For example, "dial tcp: lookup host: no such host"
    // counts as unreachable, and then the connection ends instead of trying a refresh or a new
    // sign-in.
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
    // The name is empty when nothing is connected.
    const QString service = m_connected ? m_connected->serviceName() : QString();
    if (isUnreachable(failure))
        return tr("%1 cannot be reached (%2). Check the network connection and try again.")
            .arg(service, causeOf(failure));
    return tr("%1: %2").arg(service, failure);
}

bool CloudBrowser::noteTokenFileAccess()
{
    // Needs m_connected to be set. Returns true whenever a note went out, whether or not the
    // narrowing worked, and connectService then leaves out its "Connecting" line.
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
    // Only a disconnected browser connects. A second call while connecting or connected does
    // nothing.
    if (m_state != State::Disconnected)
        return;
    CloudStorage* client = storage();
    if (!client) {
        emit message(m_chosenTag == OtherRemoteTag ? tr("Choose a remote of your rclone configuration first.")
                                                   : tr("Choose a cloud storage service first."));
        return;
    }
    const auto service = serviceOfTag(m_chosenTag);
    m_connected = client;
    m_authenticated = false;
    // Clearing m_pending drops any callback left from an earlier connection, so only this
    // attempt's steps can act.
    m_pending.clear();
    setState(State::Connecting);
    // Only the built-in services are checked. A user remote has no service, so its key is never
    // examined.
    if (service && !hasUsableApplicationKey(m_settings.at(*service))) {
        emit message(tr("Please provide a valid application ID for the Storage component"));
        m_connected = nullptr;
        setState(State::Disconnected);
        return;
    }
    // What the line said before (another service's outcome) is not true of
    // this connection; a note about the token file says enough meanwhile.
    if (!noteTokenFileAccess())
        emit message(tr("Connecting to %1...").arg(client->serviceName()));
    // Without stored tokens there is nothing to test or refresh, so the sign-in starts at once.
    if (!client->loadTokens()) {
        startSignIn();
        return;
    }
    const bool userRemote = m_chosenTag == OtherRemoteTag;
    // Good tokens go straight to the listing. A built-in service whose test fails for a reason
    // other than reach tries a refresh next.
    track(
        client->testTokens(), [this] { fillTree(); },
        [this, userRemote](const QString& failure) {
            // A user remote signs in through the user's own rclone setup.
            if (isUnreachable(failure) || userRemote)
                connectionFailed(failure);
            else
                tryRefresh();
        });
}

void CloudBrowser::tryRefresh()
{
    // Only reach decides here. Any other failed refresh falls back to a new browser sign-in.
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
    // The flag is reset for each sign-in, so only a cancel of this one changes the failure
    // message.
    m_signInCancelled = false;
    emit message(
        tr("Sign in to %1 in your web browser; it is not connected until then.").arg(m_connected->serviceName()));
    // Success has no callback, because success arrives as accessTokenReceived, which fills the
    // tree. A late failure after authentication or after a state change is ignored.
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
    // The flag is set before the client is asked to cancel, so the failure that follows reads as a
    // cancel.
    m_signInCancelled = true;
    m_connected->cancelSignIn();
}

void CloudBrowser::signInEnded()
{
    // Comes from signInClosed. Once access was granted, a closing sign-in changes nothing.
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
    // Serves both the first listing and every refill. m_listed is cleared so items from an earlier
    // listing are not shown.
    m_listed.clear();
    track(
        m_connected->listItems(),
        [this] {
            // Read before setState, so "Connected to" appears only on the first successful
            // listing, not on refills.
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
            // A failed first listing ends the connection. A failed refill only reports it and
            // keeps the tree already shown.
            if (m_state != State::Connected)
                connectionFailed(failure);
            else
                emit message(explained(failure));
        });
}

void CloudBrowser::disconnectService(bool clearTokens)
{
    // Without a connection the chosen client is used, so its tokens can still be cleared while
    // nothing is connected.
    CloudStorage* client = m_connected ? m_connected : storage();
    m_pending.clear();
    // m_connected is cleared before cancelAll, so failures raised by the cancel are dropped in
    // requestEnded instead of reaching old callbacks.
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
    m_encryptQueue.clear();
    if (m_copy) {
        // A worker still running only sees the cancel flag. With m_copy reset, its finished
        // handler finds no matching run and calls nothing.
        m_copy->cancel->store(true);
        m_copy.reset();
    }
    // transferEnded is emitted only when a transfer was running, so a plain disconnect does not
    // signal an end.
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
    // Zeroing the preview request keeps an earlier preview download from showing once it arrives.
    m_previewRequest = 0;
    emit selectionChanged();
    emit previewChanged({});
    // Only files whose names end in .png, .jpg or .jpeg, and that are no larger than
    // MaxPreviewBytes, are fetched.
    if (m_selected && !m_selected->isFolder && isPictureName(m_selected->name) && m_selected->size <= MaxPreviewBytes)
        startPreview(*m_selected);
}

bool CloudBrowser::isPictureName(const QString& name)
{
    // Uppercasing first makes the match case-insensitive, so "Photo.Jpeg" counts.
    const QString upper = name.toUpper();
    return upper.endsWith(QLatin1String(".PNG")) || upper.endsWith(QLatin1String(".JPG"))
        || upper.endsWith(QLatin1String(".JPEG"));
}

QString CloudBrowser::detailsDate(const CloudItem& item)
{
    // The creation time is preferred and the modification time is the fallback. If neither is
    // valid, the text is empty.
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
        // The folder is made once per browser and kept open to its owner only. If it cannot be
        // made, no preview is fetched.
        m_previewFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath("cryvault-preview-XXXXXX"));
        if (!m_previewFolder->isValid()) {
            m_previewFolder.reset();
            return;
        }
        QFile::setPermissions(m_previewFolder->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The previous preview file is removed, so at most one picture lies in the folder.
    if (!m_previewFile.isEmpty())
        QFile::remove(m_previewFile);
    const QString suffix = QFileInfo(plainFileName(item.name)).suffix();
    // The counter gives each preview a new name, for example preview-3.png for the third one,
    // keeping the suffix.
    const QString target = m_previewFolder->filePath(QStringLiteral("preview-%1.%2").arg(++m_previewCount).arg(suffix));
    m_previewFile = target;
    const RequestId request = m_connected->download(item.path, target);
    m_previewRequest = request;
    track(
        request,
        [this, request, target] {
            // Only the newest preview request is shown. An earlier download that finishes late is
            // ignored.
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
    // The new folder goes inside the selected folder. With a file or nothing selected, it goes at
    // the top level.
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
    // m_overallTotal is reset to 0 here, which makes a plain transfer use the client's own totals.
    // Encrypted copies set their total after this call.
    m_transfer = kind;
    m_transferRequest = request;
    m_phaseOffset = 0;
    m_overallTotal = 0;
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

QStringList CloudBrowser::filesToUpload(const QStringList& localFiles)
{
    QStringList files;
    // Empty entries are skipped without a word, and other non-files are named and left out.
    for (const QString& file : localFiles) {
        if (!file.isEmpty() && QFileInfo(file).isFile())
            files.append(file);
        else if (!file.isEmpty())
            emit message(tr("%1 is not a file; it is left out.").arg(file));
    }
    if (files.isEmpty()) {
        emit message(tr("There is no file to upload."));
        return {};
    }
    if (!m_selected) {
        emit message(tr("Select the folder to upload into."));
        return {};
    }
    // A file's entry stands for the folder that holds it.
    m_uploadFolder = m_selected->isFolder ? m_selected->path : parentPath(m_selected->path);
    return files;
}

void CloudBrowser::upload(const QStringList& localFiles)
{
    // One transfer at a time. A new request while one runs is ignored, and the queue is replaced
    // rather than extended.
    if (m_state != State::Connected || m_transfer != Transfer::None)
        return;
    const QStringList files = filesToUpload(localFiles);
    if (files.isEmpty())
        return;
    m_uploadQueue = files;
    uploadNext();
}

void CloudBrowser::uploadNext()
{
    if (m_uploadQueue.isEmpty() || m_state != State::Connected)
        return;
    // Files go up one after another. Each success refills the tree and starts the next. Any
    // failure or cancel drops the rest of the queue.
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
            // m_cancelling is read before endTransfer resets it; otherwise a cancel would be
            // reported as a failure.
            const bool cancelled = m_cancelling;
            m_uploadQueue.clear();
            endTransfer(false);
            emit message(cancelled ? tr("Upload of %1 cancelled").arg(name) : explained(failure));
        });
}

void CloudBrowser::download(const CloudItem& item, const QString& localFile)
{
    // Folders and an empty target are refused without a message.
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
    // The flag is set first, so the failure callbacks that the cancel causes report a cancel
    // rather than an error.
    m_cancelling = true;
    if (m_copy)
        m_copy->cancel->store(true);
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
            // The model is updated in place without a refill. The selection is cleared only when
            // it holds the same item by identity.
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

// Encrypted copies. The cipher work runs on a thread of its own and comes
// back here; every step checks that its copy is still the one running, since
// a disconnect or a cancel may have ended it meanwhile.

bool CloudBrowser::startCopyRun(Transfer kind, const QString& name, qint64 size)
{
    CopyRun run;
    // A new generation marks this run apart from any earlier one whose worker or progress calls
    // may still report.
    run.generation = ++m_copyGeneration;
    run.cancel = std::make_shared<std::atomic<bool>>(false);
    run.work = std::make_shared<QTemporaryDir>(QDir::temp().filePath("cryvault-copy-XXXXXX"));
    // Without its private folder the run is not started, and the caller drops its queue.
    if (!run.work->isValid()) {
        emit message(tr("No temporary folder can be made for %1: %2").arg(name, run.work->errorString()));
        return false;
    }
    QFile::setPermissions(run.work->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    run.name = name;
    // A negative size counts as 0.
    run.size = std::max<qint64>(size, 0);
    m_copy = std::move(run);
    // startTransfer zeroes m_overallTotal, so the total is set after it. A 1000-byte source gives
    // 2 * 1000 + 12 + 16 = 2028 on upload, and 2 * 1000 + 16 = 2016 on download. Request 0 keeps
    // client progress out until the first client request starts.
    startTransfer(kind, 0, name);
    // An upload: the encryption, the encrypted file (the IV longer), its
    // tag. A download: the encrypted file, its tag, the decryption.
    m_overallTotal = kind == Transfer::EncryptedUpload ? 2 * m_copy->size + CopyIvBytes + CopyTagBytes
                                                       : 2 * m_copy->size + CopyTagBytes;
    return true;
}

void CloudBrowser::setPhase(qint64 offset)
{
    // The new offset is emitted at once, so the bar jumps to the start of the phase even if the
    // client never reports one.
    m_phaseOffset = offset;
    emit transferProgress(offset, m_overallTotal);
}

void CloudBrowser::runWork(std::function<WorkEnd(const std::atomic<bool>&, QString&)> work,
                           std::function<void(WorkEnd, const QString&)> done)
{
    const quint64 generation = m_copy->generation;
    const std::shared_ptr<std::atomic<bool>> cancel = m_copy->cancel;
    // The outcome is shared between the thread and its finished handler. It starts as Failed with
    // no message.
    auto outcome = std::make_shared<std::pair<WorkEnd, QString>>(WorkEnd::Failed, QString());
    // The worker holds the temporary folder: it goes only once nothing writes there.
    QThread* worker = QThread::create([work = std::move(work), cancel, outcome, folder = m_copy->work] {
        Q_UNUSED(folder);
        try {
            outcome->first = work(*cancel, outcome->second);
        } catch (const cryvault::EOperationCancelled&) {
            outcome->first = WorkEnd::Cancelled;
        } catch (const std::exception& error) {
            outcome->first = WorkEnd::Failed;
            outcome->second = QString::fromUtf8(error.what());
        }
        // When a cancel was asked for, any result but Done counts as cancelled, including an error
        // the abort itself caused.
        if (cancel->load() && outcome->first != WorkEnd::Done)
            outcome->first = WorkEnd::Cancelled;
    });
    m_workers.append(worker);
    // The handler runs in this object's thread. It calls done only when the run that started the
    // work is still m_copy.
    connect(worker, &QThread::finished, this, [this, worker, generation, outcome, done = std::move(done)] {
        m_workers.removeOne(worker);
        worker->deleteLater();
        if (m_copy && m_copy->generation == generation)
            done(outcome->first, outcome->second);
    });
    worker->start();
}

void CloudBrowser::stopWorkers()
{
    // Only the current run has its cancel flag set here. Each thread is waited for and then
    // deleted directly.
    if (m_copy)
        m_copy->cancel->store(true);
    for (QThread* worker : std::as_const(m_workers)) {
        worker->wait();
        delete worker;
    }
    m_workers.clear();
}

void CloudBrowser::uploadEncrypted(const QStringList& localFiles)
{
    if (m_state != State::Connected || m_transfer != Transfer::None)
        return;
    // Without a way to record keys in the history, no encrypted copy is made.
    if (!m_book.record) {
        emit message(tr("Encrypted copies need the history, which is not open."));
        return;
    }
    const QStringList files = filesToUpload(localFiles);
    if (files.isEmpty())
        return;
    m_encryptQueue = files;
    encryptNext();
}

void CloudBrowser::encryptNext()
{
    if (m_encryptQueue.isEmpty() || m_state != State::Connected)
        return;
    const QFileInfo source(m_encryptQueue.takeFirst());
    QString key;
    try {
        // Each file gets a fresh key. If none can be made, the whole queue is dropped.
        key = EncryptedCopy::freshKey();
    } catch (const std::exception& error) {
        m_encryptQueue.clear();
        emit message(tr("No key can be made for %1: %2").arg(source.fileName(), QString::fromUtf8(error.what())));
        return;
    }
    if (!startCopyRun(Transfer::EncryptedUpload, source.fileName(), source.size())) {
        m_encryptQueue.clear();
        return;
    }
    CopyRun& run = *m_copy;
    const QString copyName = EncryptedCopy::encryptedName(source.fileName());
    const QString tagName = EncryptedCopy::tagName(source.fileName());
    run.localCopy = run.work->filePath(copyName);
    run.localTag = run.work->filePath(tagName);
    run.remoteCopy = joinRemotePath(m_uploadFolder, copyName);
    run.remoteTag = joinRemotePath(m_uploadFolder, tagName);
    // The record holds the local source, the remote references of the encrypted file and of its
    // tag, and the key. It is written to the history only after both uploads.
    run.record = {source.absoluteFilePath(), EncryptedCopy::remoteReference(m_connected->location(), run.remoteCopy),
                  EncryptedCopy::remoteReference(m_connected->location(), run.remoteTag), key};
    const quint64 generation = run.generation;
    const qint64 size = run.size;
    // Called from the worker thread and queued back to this one. Stale runs are dropped by
    // generation. For a 1000-byte source, 40 percent shows 400 of 2028.
    const auto percent = [this, generation, size](int value) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, size, value] {
                if (m_copy && m_copy->generation == generation)
                    emit transferProgress(size * value / 100, m_overallTotal);
            },
            Qt::QueuedConnection);
    };
    runWork(
        [source = run.record.localSource, copy = run.localCopy, tag = run.localTag, key,
         percent](const std::atomic<bool>& cancel, QString&) {
            EncryptedCopy::encryptFile(source, copy, tag, key, &cancel, percent);
            return WorkEnd::Done;
        },
        [this](WorkEnd end, const QString& workFailure) {
            // Nothing has left the machine yet: a late cancel still holds.
            if (m_cancelling)
                end = WorkEnd::Cancelled;
            if (end != WorkEnd::Done)
                return end == WorkEnd::Cancelled ? copyFailed(QString()) : copyFailed(workFailure);
            // The encryption phase counts as the source size. The upload of the encrypted file
            // starts there.
            setPhase(m_copy->size);
            const RequestId request = m_connected->upload(m_copy->localCopy, m_uploadFolder);
            m_transferRequest = request;
            track(
                request,
                [this] {
                    // The flag tells copyFailed that this remote file exists and must be deleted
                    // if a later step fails.
                    m_copy->uploadedCopy = true;
                    uploadCopyTag();
                },
                [this](const QString& failure) { copyFailed(failure); });
        });
}

void CloudBrowser::uploadCopyTag()
{
    // For a 1000-byte source, the encrypted file is 1012 bytes with its IV, so the tag upload
    // starts at 2012 of 2028.
    setPhase(m_copy->size + QFileInfo(m_copy->localCopy).size());
    const RequestId request = m_connected->upload(m_copy->localTag, m_uploadFolder);
    m_transferRequest = request;
    track(
        request,
        [this] {
            m_copy->uploadedTag = true;
            recordCopy();
        },
        [this](const QString& failure) { copyFailed(failure); });
}

void CloudBrowser::recordCopy()
{
    try {
        // The key is recorded only after both files are uploaded. If recording fails, both upload
        // flags are set, so copyFailed deletes both remote files.
        m_book.record(m_copy->record);
    } catch (const std::exception& error) {
        // A copy whose key was not kept can never be opened: it goes again.
        copyFailed(tr("the key could not be recorded in the history (%1)").arg(QString::fromUtf8(error.what())));
        return;
    }
    const QString name = m_copy->name;
    const QString where = m_copy->remoteCopy;
    endCopy(true, tr("File %1 encrypted and uploaded as %2 with its tag; the key is in the history.").arg(name, where));
    // A success refills the tree and moves on to the next queued file.
    fillTree();
    encryptNext();
}

std::optional<EncryptedCopyRecord> CloudBrowser::copyRecordOf(const CloudItem& item) const
{
    // Returns none without a find hook, without a connection, or for a folder. Otherwise the
    // history is looked up by the connected location plus the item's path.
    if (!m_book.find || !m_connected || item.isFolder)
        return std::nullopt;
    return m_book.find(EncryptedCopy::remoteReference(m_connected->location(), item.path));
}

void CloudBrowser::downloadDecrypted(const CloudItem& item, const QString& folder)
{
    if (m_state != State::Connected || m_transfer != Transfer::None || item.isFolder)
        return;
    const std::optional<EncryptedCopyRecord> record = copyRecordOf(item);
    const auto tag = record ? EncryptedCopy::remotePlace(record->remoteTag) : std::nullopt;
    // The tag must be in the same location as the connected client, since only that client can
    // fetch it.
    if (!record || !tag || tag->location != m_connected->location()) {
        emit message(
            tr("The history has no key for %1; only encrypted copies made here can be decrypted.").arg(item.name));
        return;
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        emit message(tr("The save-files folder %1 does not exist; choose one in the options.").arg(folder));
        return;
    }
    const QString target = EncryptedCopy::decryptedTarget(folder, *record, item.name);
    if (target.isEmpty()) {
        emit message(tr("%1 gives no usable file name.").arg(item.name));
        return;
    }
    if (!startCopyRun(Transfer::DecryptedDownload, item.name, item.size))
        return;
    m_copy->record = *record;
    // Fixed names suffice because each run has its own private folder.
    m_copy->localCopy = m_copy->work->filePath(QStringLiteral("copy.enc"));
    m_copy->localTag = m_copy->work->filePath(QStringLiteral("copy.tag"));
    m_copy->remoteCopy = item.path;
    m_copy->remoteTag = tag->path;
    m_copy->target = target;
    const RequestId request = m_connected->download(item.path, m_copy->localCopy);
    m_transferRequest = request;
    track(
        request, [this] { fetchCopyTag(); }, [this](const QString& failure) { copyFailed(failure); });
}

void CloudBrowser::fetchCopyTag()
{
    // For a 1000-byte source, the encrypted file counts as 1000. The tag phase then starts at
    // 1000, and decryption starts at 1016 of 2016.
    setPhase(m_copy->size);
    const RequestId request = m_connected->download(m_copy->remoteTag, m_copy->localTag);
    m_transferRequest = request;
    track(
        request, [this] { decryptCopy(); },
        [this](const QString& failure) {
            copyFailed(tr("its tag %1 cannot be downloaded (%2)").arg(m_copy->remoteTag, failure));
        });
}

void CloudBrowser::decryptCopy()
{
    setPhase(m_copy->size + CopyTagBytes);
    // Request 0 keeps client progress out while the local decryption runs.
    m_transferRequest = 0;
    const quint64 generation = m_copy->generation;
    const qint64 offset = m_phaseOffset;
    // The real encrypted size is used. A max keeps the total at or above what is reached: 1016 +
    // 1012 = 2028 exceeds 2016, so the bar's total becomes 2028.
    const qint64 size = QFileInfo(m_copy->localCopy).size();
    const auto percent = [this, generation, offset, size](int value) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, offset, size, value] {
                if (m_copy && m_copy->generation == generation)
                    emit transferProgress(offset + size * value / 100, std::max(m_overallTotal, offset + size));
            },
            Qt::QueuedConnection);
    };
    runWork(
        [copy = m_copy->localCopy, tag = m_copy->localTag, target = m_copy->target, key = m_copy->record.key,
         percent](const std::atomic<bool>& cancel, QString&) {
            // A false result means the tag did not match. Thrown errors and cancels come through
            // runWork as Failed or Cancelled.
            return EncryptedCopy::decryptFile(copy, tag, target, key, &cancel, percent) ? WorkEnd::Done
                                                                                        : WorkEnd::TagMismatch;
        },
        [this](WorkEnd end, const QString& failure) {
            const QString name = m_copy->name;
            switch (end) {
            case WorkEnd::Done:
                endCopy(true, tr("%1 downloaded and decrypted into %2").arg(name, m_copy->target));
                break;
            case WorkEnd::TagMismatch:
                endCopy(false,
                        tr("%1 was refused: it or its tag was changed on %2 since it was uploaded. Nothing "
                           "was kept.")
                            .arg(name, m_connected->serviceName()));
                break;
            case WorkEnd::Cancelled: copyFailed(QString()); break;
            case WorkEnd::Failed: copyFailed(failure); break;
            }
        });
}

// failure empty: the user cancelled.
void CloudBrowser::copyFailed(const QString& failure)
{
    // Does nothing once the run has already ended, for example after a disconnect.
    if (!m_copy)
        return;
    // A cancel is read from either sign: the cancelling flag or an empty failure text.
    const bool cancelled = m_cancelling || failure.isEmpty();
    const QString name = m_copy->name;
    if (m_transfer == Transfer::EncryptedUpload) {
        m_encryptQueue.clear();
        // An encrypted file without its tag or its key opens never: what
        // was uploaded of it goes again.
        for (const auto& [uploaded, path] :
             {std::pair{m_copy->uploadedCopy, m_copy->remoteCopy}, std::pair{m_copy->uploadedTag, m_copy->remoteTag}}) {
            // Only the pieces already uploaded are deleted. The delete requests are not tracked,
            // so their outcome is not reported.
            if (!uploaded || !m_connected)
                continue;
            CloudItem orphan;
            orphan.path = path;
            orphan.name = path.mid(path.lastIndexOf(u'/') + 1);
            m_connected->deleteItem(orphan);
        }
        endCopy(false,
                cancelled
                    ? tr("Encrypted upload of %1 cancelled; nothing of it was kept.").arg(name)
                    : tr("Encrypted upload of %1 failed; nothing of it was kept: %2").arg(name, explained(failure)));
    } else {
        // A download run keeps nothing remote to undo. Only the message differs.
        endCopy(false,
                cancelled
                    ? tr("Download and decryption of %1 cancelled; nothing was kept.").arg(name)
                    : tr("Download and decryption of %1 failed; nothing was kept: %2").arg(name, explained(failure)));
    }
}

void CloudBrowser::endCopy(bool succeeded, const QString& text)
{
    // The last step's own figures may never reach its end (rclone reports
    // a 16-byte tag in no stats line): a copy that is whole says so.
    if (succeeded)
        emit transferProgress(m_overallTotal, m_overallTotal);
    // The temporary folder goes with the run (or with its worker, last).
    m_copy.reset();
    // The run is reset before endTransfer, so anything triggered by transferEnded sees no copy in
    // progress.
    endTransfer(succeeded);
    emit message(text);
}

} // namespace cloud
