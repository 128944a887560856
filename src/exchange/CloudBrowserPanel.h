#pragma once

#include "cloud/CloudBrowser.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ExternalAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeView;

// What the browser needs from the window around it.
struct CloudPanelHost {
    std::function<QString()> currentSelectFile;      // the Select tab's current file, "" when none
    std::function<void(const QString&)> showStatus;  // the status line
    std::function<void(const QString&)> viewPicture; // full size, in the View Files window
    std::function<QString()> saveFolder;             // where downloads are offered (SENDFILE_PATH)
    std::function<quint32()> nearTopColour;          // FONT_COLOR, ARGB
};

// The cloud storage browser in the lower half of the Share tab: the service
// choice (a remote of the user's own rclone configuration among them), the
// connection buttons, the encrypted copies, the tree of the account's items and the
// details of the selected one. The rules live in CloudBrowser.
class CloudBrowserPanel : public QWidget {
    Q_OBJECT
public:
    CloudBrowserPanel(cloud::CloudBrowser& browser, CloudPanelHost host, QWidget* parent = nullptr);

    cloud::CloudBrowser& browser() { return m_browser; }

    // Start-up: the Box choice, then the Dropbox choice, is checked.
    void checkServiceChoices();

    // The handlers of the controls.
    void RDBOX1Change(int tag);
    void TIConnectBtnClick();
    void TIDisConnectBtnClick();
    void TIAddFldrBtnClick();
    void TIDownldBtnClick();
    void TIUpLdBtnClick();
    void TIDeltBtnClick();
    void uploadEncryptedClick();
    void downloadDecryptedClick();
    void CloudImage1DblClick();

    static QString downloadFilter(bool picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showState(cloud::CloudBrowser::State state);
    void showSelection();
    void showPreview(const QString& localFile);
    void showSignInAddress(const QUrl& address);
    void treeFilled();
    void transferStarted(const QString& fileName);
    void transferProgress(qint64 position, qint64 total);
    void transferEnded(bool succeeded);
    void updateButtons();
    void showUserRemotes(const QStringList& names, const QString& failure);
    QStringList filesToUpload(const QString& caption);

    cloud::CloudBrowser& m_browser;
    CloudPanelHost m_host;

    QGroupBox* m_serviceGroup = nullptr;
    QList<QRadioButton*> m_serviceButtons;
    QToolButton* m_connect = nullptr;
    QToolButton* m_disconnect = nullptr;
    QCheckBox* m_clearTokens = nullptr;
    QToolButton* m_addFolder = nullptr;
    QToolButton* m_download = nullptr;
    QToolButton* m_upload = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_uploadEncrypted = nullptr;
    QToolButton* m_downloadDecrypted = nullptr;
    QWidget* m_remoteRow = nullptr;
    QComboBox* m_remotes = nullptr;
    QWidget* m_signInRow = nullptr;
    QLabel* m_signInAddress = nullptr;
    QPushButton* m_cancelSignIn = nullptr;
    QTreeView* m_tree = nullptr;
    QGroupBox* m_details = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_size = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_cancelTransfer = nullptr;
    QLabel* m_picture = nullptr;
    QString m_pictureFile;
    QString m_transferVerb;
    // The running transfer; gone once it ended.
    QPointer<ExternalAction> m_transferAction;
};
