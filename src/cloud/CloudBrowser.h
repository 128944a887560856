#pragma once

#include "cloud/CloudItem.h"
#include "cloud/CloudItemModel.h"
#include "cloud/CloudServices.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudStorage.h"
#include "cloud/EncryptedCopy.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QThread;

namespace cloud {

class RcloneRun;

// What the cloud storage browser does, without its widgets: one client per
// service, the connection with its sign-in, the tree of the account's items,
// the selected item, transfers and the picture preview. Every request runs in
// a child process of its client; results come back as signals on the thread
// that owns the browser, so the window never waits for the network.
class CloudBrowser : public QObject {
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, SigningIn, Connected };
    // An encrypted upload encrypts, then uploads the encrypted file and its
    // tag; a decrypted download fetches both, then decrypts.
    enum class Transfer { None, Upload, Download, EncryptedUpload, DecryptedDownload };

    // The service tags of the service choices; 5 stands for a service
    // without a client.
    static constexpr int BoxTag = 1;
    static constexpr int DropboxTag = 2;
    static constexpr int GoogleDriveTag = 3;
    static constexpr int OneDriveTag = 4;
    // A remote of the user's own rclone configuration (chooseUserRemote).
    static constexpr int OtherRemoteTag = 6;

    // Pictures larger than this are not fetched for the preview.
    static constexpr qint64 MaxPreviewBytes = 32 * 1024 * 1024;

    CloudBrowser(const QString& startFolder, const std::map<CloudService, CloudSettings>& settings,
                 QObject* parent = nullptr);
    ~CloudBrowser() override;

    // The service whose choice changed last (WKRDBTN).
    void chooseService(int tag);
    int chosenServiceTag() const { return m_chosenTag; }
    CloudStorage* storage() const;

    // Asks rclone for the remotes of the user's own configuration;
    // userRemotesListed follows.
    void listUserRemotes();
    // The remote the "Other" choice connects to.
    void chooseUserRemote(const QString& name);
    QString chosenUserRemote() const;

    State state() const { return m_state; }
    bool isAuthenticated() const { return m_authenticated; }
    Transfer transfer() const { return m_transfer; }
    CloudItemModel* model() { return &m_model; }

    void connectService();
    void cancelSignIn();
    void disconnectService(bool clearTokens);

    void selectItem(const QModelIndex& index);
    const std::optional<CloudItem>& selectedItem() const { return m_selected; }

    void addFolder(const QString& name);
    // Uploads the files one after another into the selected folder, or the
    // folder of the selected file, as selected when the first one starts.
    void upload(const QStringList& localFiles);
    void download(const CloudItem& item, const QString& localFile);
    void deleteItem(const CloudItem& item);
    void cancelTransfer();

    // Where the records of encrypted copies are kept and found.
    void setCopyBook(EncryptedCopyBook book) { m_book = std::move(book); }
    // Encrypts each file under a fresh key, uploads the encrypted file and
    // its tag into the folder upload() would choose and records the copy;
    // one file after another.
    void uploadEncrypted(const QStringList& localFiles);
    // The record of item when it is an encrypted copy the book knows.
    std::optional<EncryptedCopyRecord> copyRecordOf(const CloudItem& item) const;
    // Downloads the copy and its tag to a private temporary folder and
    // decrypts it into folder; the plain file appears only when the tag
    // matched, under a name that replaces nothing.
    void downloadDecrypted(const CloudItem& item, const QString& folder);

    // The item's date for the details: its creation, else its modification,
    // in the system's short date and time form.
    static QString detailsDate(const CloudItem& item);
    static bool isPictureName(const QString& name);
    // The application key check: a configured key must be usable.
    static bool hasUsableApplicationKey(const CloudSettings& settings);
    // Whether a failure says the service could not be reached at all.
    static bool isUnreachable(const QString& failure);

signals:
    void stateChanged(cloud::CloudBrowser::State state);
    void message(const QString& text);
    void signInAddress(const QUrl& address);
    void treeFilled();
    void selectionChanged();
    // A picture of the selected item in a private temporary folder; empty
    // when there is none to show.
    void previewChanged(const QString& localFile);
    void transferStarted(const QString& fileName);
    void transferProgress(qint64 position, qint64 total);
    void transferEnded(bool succeeded);
    // The remote names of the user's rclone configuration, or why there
    // are none.
    void userRemotesListed(const QStringList& names, const QString& failure);

private:
    using RequestId = CloudStorage::RequestId;
    struct Pending {
        std::function<void()> onSuccess;
        std::function<void(const QString&)> onFailure;
    };

    void watch(CloudStorage* storage);
    RequestId track(RequestId request, std::function<void()> onSuccess, std::function<void(const QString&)> onFailure);
    void requestEnded(CloudStorage* storage, RequestId request, const QString* failure);
    void setState(State state);
    void startSignIn();
    void tryRefresh();
    void fillTree();
    void connectionFailed(const QString& failure);
    void signInEnded();
    void startPreview(const CloudItem& item);
    void endTransfer(bool succeeded);
    void startTransfer(Transfer kind, RequestId request, const QString& fileName);
    // The files of localFiles that can be uploaded, and the folder they go
    // to in m_uploadFolder; empty, after saying why, when there is none.
    QStringList filesToUpload(const QStringList& localFiles);
    void uploadNext();
    QString explained(const QString& failure) const;

    // One encrypted upload or decrypted download in progress.
    struct CopyRun {
        quint64 generation = 0;
        std::shared_ptr<QTemporaryDir> work;
        std::shared_ptr<std::atomic<bool>> cancel;
        EncryptedCopyRecord record;
        QString name;       // what the messages call the file
        qint64 size = 0;    // of the plain or encrypted file
        QString localCopy;  // the encrypted file in work
        QString localTag;   // the tag in work
        QString remoteCopy; // paths on the account
        QString remoteTag;
        QString target; // a download's plain file
        bool uploadedCopy = false;
        bool uploadedTag = false;
    };
    enum class WorkEnd { Done, TagMismatch, Cancelled, Failed };
    bool startCopyRun(Transfer kind, const QString& name, qint64 size);
    void runWork(std::function<WorkEnd(const std::atomic<bool>&, QString&)> work,
                 std::function<void(WorkEnd, const QString&)> done);
    void encryptNext();
    void uploadCopyTag();
    void recordCopy();
    void fetchCopyTag();
    void decryptCopy();
    void copyFailed(const QString& failure);
    void endCopy(bool succeeded, const QString& message);
    void stopWorkers();
    void setPhase(qint64 offset);
    bool noteTokenFileAccess(); // true when it said something

    std::map<CloudService, std::unique_ptr<CloudStorage>> m_clients;
    std::unique_ptr<CloudStorage> m_userClient;
    RcloneRun* m_remoteListing = nullptr;
    std::map<CloudService, CloudSettings> m_settings;
    CloudStorage* m_connected = nullptr;
    int m_chosenTag = DropboxTag;
    State m_state = State::Disconnected;
    bool m_authenticated = false;
    bool m_signInCancelled = false;
    CloudItemModel m_model;
    std::optional<CloudItem> m_selected;
    QHash<RequestId, Pending> m_pending;
    QList<CloudItem> m_listed;

    Transfer m_transfer = Transfer::None;
    RequestId m_transferRequest = 0;
    QString m_transferName;
    bool m_cancelling = false;
    QStringList m_uploadQueue;
    QString m_uploadFolder;
    // A transfer of several steps counts its bytes as one: where the
    // running step starts, and the whole.
    qint64 m_phaseOffset = 0;
    qint64 m_overallTotal = 0;

    EncryptedCopyBook m_book;
    std::optional<CopyRun> m_copy;
    quint64 m_copyGeneration = 0;
    QStringList m_encryptQueue;
    QList<QThread*> m_workers; // running cipher work, each with its run's cancel raised on the way out

    std::unique_ptr<QTemporaryDir> m_previewFolder;
    RequestId m_previewRequest = 0;
    QString m_previewFile;
    int m_previewCount = 0;
};

} // namespace cloud
