#pragma once

#include "cloud/CloudItem.h"
#include "cloud/CloudItemModel.h"
#include "cloud/CloudServices.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudStorage.h"

#include <QHash>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace cloud {

// What the cloud storage browser does, without its widgets: one client per
// service, the connection with its sign-in, the tree of the account's items,
// the selected item, transfers and the picture preview. Every request runs in
// a child process of its client; results come back as signals on the thread
// that owns the browser, so the window never waits for the network.
class CloudBrowser : public QObject {
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, SigningIn, Connected };
    enum class Transfer { None, Upload, Download };

    // The service tags of the service choices; 5 stands for a service
    // without a client.
    static constexpr int BoxTag = 1;
    static constexpr int DropboxTag = 2;
    static constexpr int GoogleDriveTag = 3;
    static constexpr int OneDriveTag = 4;

    // Pictures larger than this are not fetched for the preview.
    static constexpr qint64 MaxPreviewBytes = 32 * 1024 * 1024;

    CloudBrowser(const QString& startFolder, const std::map<CloudService, CloudSettings>& settings,
                 QObject* parent = nullptr);
    ~CloudBrowser() override;

    // The service whose choice changed last (WKRDBTN).
    void chooseService(int tag);
    int chosenServiceTag() const { return m_chosenTag; }
    CloudStorage* storage() const;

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
    void uploadNext();
    QString explained(const QString& failure) const;
    bool noteTokenFileAccess(); // true when it said something

    std::map<CloudService, std::unique_ptr<CloudStorage>> m_clients;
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

    std::unique_ptr<QTemporaryDir> m_previewFolder;
    RequestId m_previewRequest = 0;
    QString m_previewFile;
    int m_previewCount = 0;
};

} // namespace cloud
