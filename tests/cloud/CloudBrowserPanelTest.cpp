// The cloud storage browser's controls on the offscreen platform, against a
// WebDAV remote served by `rclone serve webdav` on a loopback port and
// written into the Dropbox token file; dialogs answer through test hooks.
#include "app/MainWindow.h"
#include "app/ShareTab.h"
#include "exchange/CloudBrowserPanel.h"
#include "history/CloudCopies.h"
#include "history/HistoryStore.h"
#include "support/FakeHttpServer.h"
#include "support/TestRemotes.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

using cloud::CloudBrowser;
using cloud::CloudItemModel;
using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

namespace {

QModelIndex findPath(const QAbstractItemModel& model, const QString& path, const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (model.data(index, CloudItemModel::ItemPathRole).toString() == path)
            return index;
        if (const QModelIndex inner = findPath(model, path, index); inner.isValid())
            return inner;
    }
    return {};
}

} // namespace

class CloudBrowserPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(rcloneInstalled(), RcloneMissing); }
    void controlsCarryTheirNames();
    void browseUploadDownloadDeleteAndDisconnect();
    void signInShowsTheAddressUntilCancelled();
    void theShareTabHoldsTheBrowserWithDropboxChosen();
    void anOwnRcloneRemoteKeepsAnEncryptedCopyInTheHistory();

private:
    void selectPath(const QString& path);

    std::unique_ptr<QTemporaryDir> m_base;
    std::unique_ptr<WebDavServer> m_server;
    std::unique_ptr<CloudBrowser> m_browser;
    std::unique_ptr<CloudBrowserPanel> m_panel;
    QStringList m_status;
    QString m_currentFile;
    QStringList m_questions;
    bool m_answer = false;
    QStringList m_saveDialogs;
    QString m_saveAs;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void CloudBrowserPanelTest::selectPath(const QString& path)
{
    auto* tree = child<QTreeView>(*m_panel, "TreeView1");
    const QModelIndex index = findPath(*tree->model(), path);
    QVERIFY2(index.isValid(), qPrintable(path));
    tree->setCurrentIndex(index);
}

void CloudBrowserPanelTest::controlsCarryTheirNames()
{
    QTemporaryDir start;
    CloudBrowser browser(start.path(), {});
    CloudBrowserPanel panel(browser, CloudPanelHost{});
    const QList<QPair<const char*, QString>> names{{"RDBOX1", "Box"},
                                                   {"RDBOX2", "Dropbox"},
                                                   {"RDBOX3", "GDrive"},
                                                   {"RDBOX4", "OneDrive"},
                                                   {"TIConnectBtn", "Connect"},
                                                   {"TIDisconnectBtn", "DisConnect"},
                                                   {"clrAccess", "Clear Tokens"},
                                                   {"TreeView1", "Cloud items"},
                                                   {"TIAddFldrBtn", "Add Folder"},
                                                   {"TIUpLdBtn", "Upload"},
                                                   {"TIDownldBtn", "Download"},
                                                   {"TIDeltBtn", "Delete"},
                                                   {"DetailsGroup", "Details"},
                                                   {"ProgressBar1", "Transfer progress"},
                                                   {"CancelSignInBtn", "Cancel sign-in"},
                                                   {"FileName", "Name"},
                                                   {"Created", "Created"},
                                                   {"Size", "Size"},
                                                   {"RDBOX6", "Other (rclone remote)"},
                                                   {"RemoteCombo", "Remote"},
                                                   {"TIUpLdEncBtn", "Upload encrypted"},
                                                   {"TIDownldDecBtn", "Download and decrypt"}};
    for (const auto& [name, accessible] : names)
        QCOMPARE(child<QWidget>(panel, name)->accessibleName(), accessible);
    QCOMPARE(child<QToolButton>(panel, "TIUpLdBtn")->toolTip(), QString("Upload to Cloud Storage"));
    QCOMPARE(child<QToolButton>(panel, "TIConnectBtn")->toolTip(), QString("Connect to Selected Cloud Storage"));
    QCOMPARE(child<QGroupBox>(panel, "GRPBOX1")->title(), QString(" Select Cloud Storage Service "));
    // Each value label and the tree have a caption label tied to them.
    for (const char* name : {"FileName", "Created", "Size", "TreeView1", "RemoteCombo"}) {
        bool tied = false;
        for (const QLabel* label : panel.findChildren<QLabel*>())
            tied = tied || label->buddy() == child<QWidget>(panel, name);
        QVERIFY2(tied, name);
    }
    QVERIFY(child<QRadioButton>(panel, "RDBOX5")->isHidden());
    QVERIFY(!child<QRadioButton>(panel, "RDBOX5")->isEnabled());
    // Disconnected: only the choice, Connect and the check box are usable.
    QVERIFY(child<QToolButton>(panel, "TIConnectBtn")->isEnabled());
    for (const char* name :
         {"TIDisconnectBtn", "TIAddFldrBtn", "TIUpLdBtn", "TIDownldBtn", "TIDeltBtn", "TIUpLdEncBtn", "TIDownldDecBtn"})
        QVERIFY2(!child<QWidget>(panel, name)->isEnabled(), name);
    panel.checkServiceChoices();
    QVERIFY(child<QRadioButton>(panel, "RDBOX2")->isChecked());
    QCOMPARE(browser.chosenServiceTag(), CloudBrowser::DropboxTag);
    child<QRadioButton>(panel, "RDBOX3")->click();
    QCOMPARE(browser.chosenServiceTag(), CloudBrowser::GoogleDriveTag);
}

void CloudBrowserPanelTest::browseUploadDownloadDeleteAndDisconnect()
{
    m_base = std::make_unique<QTemporaryDir>();
    const QString start = m_base->filePath("start");
    const QString root = m_base->filePath("remote");
    const QString local = m_base->filePath("local");
    for (const QString& folder : {start, root, local})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(root + "/docs/inner"));
    const QByteArray readme = patternBytes(12, 'r');
    QVERIFY(writeBytes(root + "/docs/readme.txt", readme));
    QVERIFY(writeBytes(root + "/docs/inner/deep.bin", patternBytes(5, 'd')));
    m_server = std::make_unique<WebDavServer>(root);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
    QVERIFY(writeTokenFile(start, "dropbox.ini", {{"type", "webdav"}, {"url", m_server->url()}, {"vendor", "other"}}));

    m_browser = std::make_unique<CloudBrowser>(start, std::map<cloud::CloudService, cloud::CloudSettings>{});
    CloudPanelHost host{
        [this] { return m_currentFile; },
        [this](const QString& message) { m_status << message; },
        {},
        [local] { return local; },
        [] { return 0xFF112233u; },
    };
    m_panel = std::make_unique<CloudBrowserPanel>(*m_browser, std::move(host));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dialogs->onChoose = [this](const ChoiceRequest& request) {
        m_questions << request.text;
        return m_answer ? 0 : 1; // Yes, No
    };
    m_dialogs->onText = [](const QString&) { return std::optional<QString>("Fresh"); };
    m_dialogs->onSaveFile = [this](const FileDialogRequest& request) {
        m_saveDialogs << request.proposedName + "|" + request.folder + "|" + request.selectedFilter;
        return m_saveAs;
    };
    m_dialogs->onOpenFiles = [](const FileDialogRequest&) { return QStringList(); };
    m_dialogs->onOpenUrl = [](const QUrl&) {};
    m_panel->resize(700, 500);
    m_panel->show();
    m_panel->checkServiceChoices();

    auto* tree = child<QTreeView>(*m_panel, "TreeView1");
    child<QToolButton>(*m_panel, "TIConnectBtn")->click();
    QVERIFY(!child<QGroupBox>(*m_panel, "GRPBOX1")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() == CloudBrowser::State::Connected; }, 20000));
    QCOMPARE(m_status.last(), QString("Connected to Dropbox"));
    QVERIFY(!child<QToolButton>(*m_panel, "TIConnectBtn")->isEnabled());
    QVERIFY(child<QToolButton>(*m_panel, "TIDisconnectBtn")->isEnabled());
    QVERIFY(child<QToolButton>(*m_panel, "TIAddFldrBtn")->isEnabled());
    // Every entry is shown: the tree is expanded, near-top entries recoloured.
    const QModelIndex inner = findPath(*tree->model(), "docs/inner");
    QVERIFY(inner.isValid());
    QVERIFY(tree->isExpanded(inner.parent()) && tree->isExpanded(inner));
    QCOMPARE(inner.data(Qt::ForegroundRole).value<QColor>(), QColor::fromRgba(0xFF112233u));
    QVERIFY(!findPath(*tree->model(), "docs/inner/deep.bin").data(Qt::ForegroundRole).isValid());

    // Details of a file; Download only for files.
    selectPath("docs/readme.txt");
    QCOMPARE(child<QLabel>(*m_panel, "FileName")->text(), QString("readme.txt"));
    QCOMPARE(child<QLabel>(*m_panel, "Size")->text(), QString("12"));
    QVERIFY(!child<QLabel>(*m_panel, "Created")->text().isEmpty());
    QVERIFY(child<QToolButton>(*m_panel, "TIDownldBtn")->isEnabled());
    selectPath("docs");
    QVERIFY(!child<QToolButton>(*m_panel, "TIDownldBtn")->isEnabled());

    // Upload of the Select tab's current file into the selected folder.
    const QByteArray upload = patternBytes(1800000, 'U');
    m_currentFile = QDir(local).filePath("report.pdf.enc");
    QVERIFY(writeBytes(m_currentFile, upload));
    auto* progress = child<QProgressBar>(*m_panel, "ProgressBar1");
    child<QToolButton>(*m_panel, "TIUpLdBtn")->click();
    QVERIFY(progress->isVisible());
    QVERIFY(child<QPushButton>(*m_panel, "TransferCancelBtn")->isVisible());
    QVERIFY(!child<QToolButton>(*m_panel, "TIUpLdBtn")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return m_status.last() == "File report.pdf.enc uploaded"; }, 20000));
    QCOMPARE(progress->value(), progress->maximum());
    QCOMPARE(progress->toolTip(), QString("report.pdf.enc"));
    QCOMPARE(child<QLabel>(*m_panel, "ProgressLabel")->text(), QString("1800000 of 1800000 uploaded"));
    QVERIFY(!child<QPushButton>(*m_panel, "TransferCancelBtn")->isVisible());
    QCOMPARE(readBytes(root + "/docs/report.pdf.enc"), upload);
    QVERIFY(QTest::qWaitFor([&] { return findPath(*tree->model(), "docs/report.pdf.enc").isValid(); }, 20000));

    // Download into the file the save dialog names.
    selectPath("docs/readme.txt");
    m_saveAs = QDir(local).filePath("copy of readme.txt");
    child<QToolButton>(*m_panel, "TIDownldBtn")->click();
    QCOMPARE(m_saveDialogs, QStringList{"readme.txt|" + local + "|All Files (*)"});
    QVERIFY(QTest::qWaitFor([&] { return m_status.last() == "File readme.txt downloaded"; }, 20000));
    QCOMPARE(readBytes(m_saveAs), readme);

    // Delete asks first; No keeps the item.
    m_answer = false;
    child<QToolButton>(*m_panel, "TIDeltBtn")->click();
    QCOMPARE(m_questions, QStringList{"Are you sure to delete item:readme.txt"});
    QTest::qWait(300);
    QVERIFY(QFileInfo::exists(root + "/docs/readme.txt"));
    m_answer = true;
    child<QToolButton>(*m_panel, "TIDeltBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(root + "/docs/readme.txt"); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return !findPath(*tree->model(), "docs/readme.txt").isValid(); }, 20000));
    // The details follow the entry the tree moved to, never the deleted one.
    QCOMPARE(child<QLabel>(*m_panel, "FileName")->text(), tree->currentIndex().data().toString());
    QVERIFY(child<QLabel>(*m_panel, "FileName")->text() != "readme.txt");

    // Add Folder under the selected folder.
    selectPath("docs/inner");
    child<QToolButton>(*m_panel, "TIAddFldrBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return findPath(*tree->model(), "docs/inner/Fresh").isValid(); }, 20000));
    QVERIFY(QFileInfo(root + "/docs/inner/Fresh").isDir());

    // A server that went away is reported in the status line within 10 s.
    m_server->kill();
    QElapsedTimer clock;
    clock.start();
    child<QToolButton>(*m_panel, "TIAddFldrBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return m_status.last().contains("cannot be reached"); }, 10000));
    QVERIFY(clock.elapsed() < 10000);

    // DisConnect with Clear Tokens: back to the start, the box unticked.
    child<QCheckBox>(*m_panel, "clrAccess")->setChecked(true);
    child<QToolButton>(*m_panel, "TIDisconnectBtn")->click();
    QCOMPARE(tree->model()->rowCount(), 0);
    QVERIFY(child<QGroupBox>(*m_panel, "GRPBOX1")->isEnabled());
    QVERIFY(child<QToolButton>(*m_panel, "TIConnectBtn")->isEnabled());
    QVERIFY(!child<QToolButton>(*m_panel, "TIUpLdBtn")->isEnabled());
    QVERIFY(!child<QCheckBox>(*m_panel, "clrAccess")->isChecked());
    QVERIFY(child<QLabel>(*m_panel, "FileName")->text().isEmpty());
    QVERIFY(!progress->isVisible());
    QVERIFY(child<QLabel>(*m_panel, "ProgressLabel")->text().isEmpty());

    m_dialogs.reset();
    m_browser.reset();
    m_server.reset();
}

void CloudBrowserPanelTest::signInShowsTheAddressUntilCancelled()
{
    QTemporaryDir start;
    FakeHttpServer oauth([](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response{400, "application/json", R"({"error":"invalid_grant"})"};
    });
    QVERIFY(writeTokenFile(start.path(), "skydrive.ini",
                           {{"type", "onedrive"},
                            {"auth_url", oauth.baseUrl() + "/authorize"},
                            {"token_url", oauth.baseUrl() + "/token"}}));
    CloudBrowser browser(start.path(), {});
    QStringList status;
    CloudPanelHost host;
    host.showStatus = [&status](const QString& message) { status << message; };
    CloudBrowserPanel panel(browser, std::move(host));
    QList<QUrl> opened;
    ScriptedDialogs dialogs;
    dialogs.onOpenUrl = [&opened](const QUrl& address) { opened << address; };
    panel.show();
    panel.checkServiceChoices();
    child<QRadioButton>(panel, "RDBOX4")->click();
    child<QToolButton>(panel, "TIConnectBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty() || browser.state() == CloudBrowser::State::Disconnected; },
                            20000));
    QVERIFY2(!opened.isEmpty(), qPrintable(status.join(" | ")));
    // The system browser was asked to open rclone's local address, which the
    // panel shows too, for a browser on another screen.
    QCOMPARE(opened.first().host(), QString("127.0.0.1"));
    QVERIFY(child<QWidget>(panel, "SignInRow")->isVisible());
    QVERIFY(child<QLabel>(panel, "SignInAddress")->text().contains(opened.first().toString(QUrl::FullyEncoded)));
    QVERIFY(!child<QGroupBox>(panel, "GRPBOX1")->isEnabled());
    child<QPushButton>(panel, "CancelSignInBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return browser.state() == CloudBrowser::State::Disconnected; }, 10000));
    QVERIFY(!child<QWidget>(panel, "SignInRow")->isVisible());
    QVERIFY(child<QGroupBox>(panel, "GRPBOX1")->isEnabled());
    QVERIFY(child<QToolButton>(panel, "TIConnectBtn")->isEnabled());
    QCOMPARE(status.last(), QString("The sign-in was cancelled; OneDrive is not connected."));
}

void CloudBrowserPanelTest::theShareTabHoldsTheBrowserWithDropboxChosen()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CloudBrowserPanel* panel = window.cloudPanel();
    QVERIFY(panel);
    QVERIFY(window.shareTab()->cloudArea()->isAncestorOf(panel));
    QVERIFY(child<QRadioButton>(*panel, "RDBOX2")->isChecked());
    QCOMPARE(panel->browser().chosenServiceTag(), CloudBrowser::DropboxTag);
    QCOMPARE(window.currentSelectFile(), QString());
}

// A remote of the user's own rclone configuration, chosen as "Other": an
// encrypted upload is recorded in a real history, and only the item the
// history knows downloads and decrypts, into the save-files folder.
void CloudBrowserPanelTest::anOwnRcloneRemoteKeepsAnEncryptedCopyInTheHistory()
{
    QTemporaryDir base;
    const QString start = base.filePath("start");
    const QString root = base.filePath("served");
    const QString local = base.filePath("local");
    const QString save = base.filePath("save");
    for (const QString& folder : {start, root + "/docs", local, save})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(root + "/docs/other.bin", patternBytes(10, 'o')));
    ServedRemote server(ServedRemote::Kind::WebDav, root);
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    QVERIFY(writeBytes(base.filePath("rclone.conf"), server.configSection("meindav").toUtf8()));
    const QByteArray previousConfig = qgetenv("RCLONE_CONFIG");
    qputenv("RCLONE_CONFIG", base.filePath("rclone.conf").toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("RCLONE_CONFIG", previousConfig); });

    HistoryStore store(start, HistoryStore::fileKeySources(start));
    store.OpenHistoryStore();
    CloudBrowser browser(start, {});
    browser.setCopyBook(CloudCopies::book(store, {}));
    QStringList status;
    QString current;
    CloudPanelHost host;
    host.currentSelectFile = [&current] { return current; };
    host.showStatus = [&status](const QString& message) { status << message; };
    host.saveFolder = [save] { return save; };
    CloudBrowserPanel panel(browser, std::move(host));
    ScriptedDialogs dialogs;
    panel.resize(700, 500);
    panel.show();
    panel.checkServiceChoices();

    QVERIFY(!child<QWidget>(panel, "RemoteRow")->isVisible());
    child<QRadioButton>(panel, "RDBOX6")->click();
    QVERIFY(child<QWidget>(panel, "RemoteRow")->isVisible());
    auto* remotes = child<QComboBox>(panel, "RemoteCombo");
    QVERIFY(QTest::qWaitFor([&] { return remotes->count() > 0; }, 20000));
    QCOMPARE(remotes->currentText(), QString("meindav"));
    QCOMPARE(browser.chosenServiceTag(), CloudBrowser::OtherRemoteTag);
    QCOMPARE(browser.chosenUserRemote(), QString("meindav"));
    child<QToolButton>(panel, "TIConnectBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return browser.state() == CloudBrowser::State::Connected; }, 20000));
    QVERIFY(!child<QWidget>(panel, "RemoteRow")->isEnabled());

    auto* tree = child<QTreeView>(panel, "TreeView1");
    const auto choose = [&](const QString& path) {
        const QModelIndex index = findPath(*tree->model(), path);
        if (index.isValid())
            tree->setCurrentIndex(index);
        return index.isValid();
    };
    QVERIFY(choose("docs"));
    const QByteArray note = patternBytes(250000, 'n');
    current = QDir(local).filePath("notiz.txt");
    QVERIFY(writeBytes(current, note));
    auto* uploadEncrypted = child<QToolButton>(panel, "TIUpLdEncBtn");
    auto* downloadDecrypted = child<QToolButton>(panel, "TIDownldDecBtn");
    QVERIFY(uploadEncrypted->isEnabled());
    QVERIFY(!downloadDecrypted->isEnabled());
    uploadEncrypted->click();
    QVERIFY(QTest::qWaitFor([&] { return choose("docs/notiz.txt.enc"); }, 30000));
    QVERIFY2(status.join(" | ").contains("File notiz.txt encrypted and uploaded as docs/notiz.txt.enc"),
             qPrintable(status.join(" | ")));
    QVERIFY(dialogs.unexpected.isEmpty());

    QCOMPARE(store.count(), 1);
    const auto record = store.record(store.ids().at(0));
    QCOMPARE(record->DstFilePath, std::optional<QString>("cloud://rclone.meindav/docs/notiz.txt.enc"));
    QCOMPARE(record->EncrpType, std::optional<QString>("AES GCM"));
    QVERIFY(downloadDecrypted->isEnabled());
    QVERIFY(choose("docs/other.bin"));
    QVERIFY(!downloadDecrypted->isEnabled());
    QVERIFY(choose("docs/notiz.txt.enc"));
    downloadDecrypted->click();
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(QDir(save).filePath("notiz.txt")); }, 30000));
    QVERIFY(QTest::qWaitFor([&] { return status.last().contains("downloaded and decrypted into"); }, 10000));
    QVERIFY(readBytes(QDir(save).filePath("notiz.txt")) == note);
    QVERIFY(dialogs.unexpected.isEmpty());
}

QTEST_MAIN(CloudBrowserPanelTest)
#include "CloudBrowserPanelTest.moc"
