/*
 * Builds and runs the main window. The constructor creates the five tabs in MainTabPages order,
 * the status bar and the shortcuts, then FormCreate prepares folders, file types, history,
 * options, scrambler and cloud clients. The first showing runs FormShow once, while FIRST_TIME_FLG
 * is set, to start LAN sharing, place the window and apply the style; geometry events are ignored
 * until then. m_state is the shared record that tabs, sharing and the cloud panel read and write
 * through the callbacks handed to them. Requests from other starts and dropped files both end in
 * addToList, which fills the Encrypt tab's list and reports through the status line.
 */
#include "MainWindow.h"

#include "CloudSetup.h"
#include "GettingStartedWindow.h"
#include "HelpWindow.h"
#include "LanSharing.h"
#include "MainShortcuts.h"
#include "OpenRequest.h"
#include "OptionsTab.h"
#include "ScramblerSetup.h"
#include "SelectStyleWindow.h"
#include "ShareTab.h"
#include "StatusClock.h"
#include "StatusLine.h"
#include "StyleApplier.h"
#include "WindowCaption.h"
#include "WindowPlacement.h"

#include "browser/SelectTab.h"
#include "cloud/CloudBrowser.h"
#include "core/ErrorReport.h"
#include "core/Shortcuts.h"
#include "core/StartFolder.h"
#include "exchange/CloudBrowserPanel.h"
#include "exchange/PackageToolbar.h"
#include "history/CloudCopies.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "viewers/ExternalViewer.h"
#include "viewers/ViewFilesWindow.h"
#include "workbench/AesGcmPanel.h"
#include "workbench/AesPanel.h"
#include "workbench/EncryptTab.h"
#include "workbench/SelectedFilesList.h"
#include "workbench/Sha3Panel.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// The height kept free beside the history list: for example, a 700-pixel window gives the list
// 500.
constexpr int HistoryListMargin = 200;

struct MainTabPage {
    MainWindow::MainTab tab;
    const char* objectName;
    const char* caption;
};

// The order here is the tab index order. currentTab and showTab cast between MainTab and the
// index, and each tooltip takes its shortcut from the same index.
constexpr MainTabPage MainTabPages[] = {
    {MainWindow::MainTab::Select, "TabSelect", QT_TRANSLATE_NOOP("MainWindow", "Select")},
    {MainWindow::MainTab::Encrypt, "TabEncrypt", QT_TRANSLATE_NOOP("MainWindow", "Encrypt")},
    {MainWindow::MainTab::History, "TabHistory", QT_TRANSLATE_NOOP("MainWindow", "History")},
    {MainWindow::MainTab::Share, "TabShare", QT_TRANSLATE_NOOP("MainWindow", "Share")},
    {MainWindow::MainTab::Options, "TabOptions", QT_TRANSLATE_NOOP("MainWindow", "Options")},
};

} // namespace

MainWindow::MainWindow(const QString& startFolder, QWidget* parent)
    : QMainWindow(parent),
      m_state(WorkingState::forStartFolder(startFolder)),
      m_panelStatus([this](const QString& message) { setStatus(message); }, [this] { return status(); }),
      m_workbench{m_engines, m_state, m_panelStatus},
      m_options(m_state.ROOTPATH)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Cryvault"));
    setAcceptDrops(true);
    // The tabs come before FormCreate, which reaches into them, and MainShortcuts comes last, once
    // the buttons it clicks exist.
    buildTabs();
    buildStatusBar();
    FormCreate();
    new MainShortcuts(*this);
}

void MainWindow::buildTabs()
{
    m_mainTabs = new QTabWidget(this);
    m_mainTabs->setObjectName(QStringLiteral("TabControl1"));
    for (const MainTabPage& page : MainTabPages) {
        QWidget* widget = nullptr;
        // The Encrypt tab creates the package toolbar through this factory, which stores it in
        // m_packageToolbar. buildLanSharing and setUpScrambler read that pointer later.
        if (page.tab == MainTab::Encrypt)
            widget = m_encryptTab = new EncryptTab(
                m_workbench,
                [this](EncryptTab& tab) { return m_packageToolbar = new PackageToolbar(m_workbench, tab, &tab); },
                m_mainTabs);
        else if (page.tab == MainTab::Options)
            widget = m_optionsTab = new OptionsTab(m_state, m_options, m_mainTabs);
        else if (page.tab == MainTab::History)
            widget = m_historyTab = buildHistoryTab();
        else if (page.tab == MainTab::Share)
            widget = m_shareTab = new ShareTab(m_mainTabs);
        else
            widget = m_selectTab = buildSelectTab();
        widget->setObjectName(QLatin1String(page.objectName));
        const int index = m_mainTabs->addTab(widget, tr(page.caption));
        // The tab's index picks its shortcut, so each tooltip shows the caption with the keys of
        // that tab's shortcut.
        m_mainTabs->setTabToolTip(index, Shortcuts::withKeys(tr(page.caption), Shortcuts::tab(index)));
    }
    setCentralWidget(m_mainTabs);
    // Sharing needs the Encrypt and Share tabs and the toolbar, so it is built after the loop.
    buildLanSharing();
    FileActionHost& files = m_encryptTab->fileActions();
    // File actions record into the history tab. m_historyTab is set by then because the loop has
    // finished.
    files.writeRecord = [this](const QString& source, const QString& destination, const FileRecordSettings& record) {
        m_historyTab->WriteHistoryRecord(source, destination, record.mode, record.format, record.keyLength, record.key,
                                         record.panel);
    };
    files.refreshHistory = [this] { m_historyTab->RefreshHistoryList(); };
    connect(m_encryptTab->selectedFiles(), &SelectedFilesList::viewRequested, this,
            [this](const QString& path) { ErrorReport::run([&] { viewFile(path); }); });
    // Tab changes go through TabControl1Change, which updates the status line for Select and
    // Encrypt.
    connect(m_mainTabs, &QTabWidget::currentChanged, this,
            [this](int index) { ErrorReport::run([&] { TabControl1Change(index); }); });
}

void MainWindow::setLanSettingsForTesting(std::function<void(lan::LanSettings&)> adjust)
{
    LanSharing::setSettingsForTesting(std::move(adjust));
}

void MainWindow::buildLanSharing()
{
    // The Window struct holds references to these members and the callbacks capture this, so the
    // sharing object is parented to the window.
    m_lan = new LanSharing({
                               m_state,
                               m_engines,
                               m_fileTypes,
                               *m_encryptTab,
                               *m_shareTab,
                               *m_packageToolbar,
                               [this](const QString& message) { setStatus(message); },
                               [this](const QString& path) { viewFile(path); },
                               [this] { showTab(MainTab::Encrypt); },
                           },
                           this);
}

lan::LanShare* MainWindow::lanShare() const
{
    return m_lan->share();
}

LanSharePanel* MainWindow::lanPanel() const
{
    return m_lan->panel();
}

void MainWindow::TESendBtnClick()
{
    m_lan->sendActivePanel();
}

MainWindow::~MainWindow()
{
    // The list goes before the store it reads, the cloud panel before the
    // browser it shows.
    delete m_historyTab;
    // m_cloud is reset here so the cloud objects are gone before the other members are destroyed.
    m_cloud.reset();
}

SelectTab* MainWindow::buildSelectTab()
{
    // Aggregate initialisation: the callbacks must stay in the order in which SelectTabContext
    // declares its members.
    SelectTabContext context{
        m_state,
        m_fileTypes,
        [this](const QString& message) { setStatus(message); },
        [this] { return status(); },
        [this](const QString& path) { AddItemtoListBox1(path); },
        [this] { showTab(MainTab::Encrypt); },
        [this](const QString& path) { viewFile(path); },
        [this] { TSHelpBtnClick(); },
    };
    return new SelectTab(std::move(context), m_mainTabs);
}

void MainWindow::showFolderTree()
{
    m_selectTab->showFolderTree();
}

void MainWindow::fillTileList(const QString& folder)
{
    m_selectTab->fillStartTileList(folder);
}

void MainWindow::setUpFolderTreeColumns()
{
    m_selectTab->setUpFolderTreeColumns();
}

void MainWindow::loadFolderTreeRoot(const QString& rootFolder)
{
    m_selectTab->loadFolderTree(rootFolder);
    m_selectTab->showTileList();
}

HistoryTab* MainWindow::buildHistoryTab()
{
    // The store is created before the tab, which gets a reference to it. The destructor deletes
    // the tab first so the store outlives it.
    m_history = std::make_unique<HistoryStore>(m_state.ROOTPATH, HistoryStore::desktopKeySources(m_state.ROOTPATH));
    // m_encryptTab is already set because Encrypt comes before History in MainTabPages, and the
    // lambdas here use it too.
    HistoryTabContext context{
        m_state,
        m_encryptTab,
        [this](Algorithm algorithm) { m_encryptTab->showAlgorithm(algorithm); },
        [this] { return m_encryptTab->currentAlgorithm(); },
        [this] { showTab(MainTab::Encrypt); },
        [this](const QString& path) { AddItemtoListBox1(path); },
        [this](const QString& message) { setStatus(message); },
    };
    return new HistoryTab(*m_history, std::move(context), m_mainTabs);
}

void MainWindow::openHistoryStore()
{
    // A start folder the store cannot be made in is reported; the window
    // still opens, without a history.
    ErrorReport::run([this] { m_historyTab->OpenHistoryStore(); });
}

void MainWindow::sizeHistoryList(int height)
{
    m_historyTab->sizeHistoryList(height);
}

void MainWindow::buildStatusBar()
{
    // The message line gets its room first; the clock takes what is left,
    // down to the width of the time (Timer1Timer).
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatusPanel"));
    // With stretch 0 the message line keeps its size hint, and the clock with stretch 1 takes the
    // rest of the bar.
    m_statusLine = new StatusLine(bar);

    m_clock = new StatusClock(bar);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_statusLine, 0);
    row->addWidget(m_clock, 1);
    statusBar()->addWidget(bar, 1);
}

void MainWindow::FormCreate()
{
    StartFolder::createWorkingFolders(m_state);

    showFolderTree();
    buildFileTypeCatalogue();
    fillTileList(m_state.SETFOLDER);
    openHistoryStore();
    loadOptions();
    // The profile prefix is one of two fixed names, chosen by TETHALLAPPS_FLG. It is set after
    // loadOptions and read in FormShow when LAN sharing starts.
    m_state.TETHAPPOROF_TXT = m_state.TETHALLAPPS_FLG ? QStringLiteral("SlidoraApp1") : QStringLiteral("CryvaultApp1");
    setUpScrambler();
    setUpCloudClients();
    setUpFolderTreeColumns();
    m_state.STYLE_PATH = StyleApplier::styleFolder(m_state.STYLE_PATH);
}

void MainWindow::setUpScrambler()
{
    const QString problem = ScramblerSetup::apply(m_scrambler, m_state.SCRAMBLER_PLAIN, m_state.SCRAMBLER_SUBSTITUTE);
    if (!problem.isEmpty())
        setStatus(problem);
    // The toolbar gets a pointer to the member m_scrambler, which lives as long as the window.
    m_packageToolbar->setScrambler(&m_scrambler);
}

void MainWindow::setUpCloudClients()
{
    CloudPanelHost host{
        [this] { return currentSelectFile(); },
        [this](const QString& message) { setStatus(message); },
        [this](const QString& path) { ErrorReport::run([&] { viewFile(path); }); },
        [this] { return m_state.SENDFILE_PATH; },
        [this] { return m_state.FONT_COLOR; },
    };
    QString note;
    // note collects any setup message, and the status line shows it once the setup is done.
    m_cloud = std::make_unique<CloudSetup>(m_state.ROOTPATH, std::move(host), m_shareTab->cloudArea(), note);
    // Encrypted copies keep their keys in the history, as file encryptions do.
    m_cloud->browser().setCopyBook(CloudCopies::book(*m_history, [this] { m_historyTab->RefreshHistoryList(); }));
    if (!note.isEmpty())
        setStatus(note);
}

CloudBrowserPanel* MainWindow::cloudPanel() const
{
    // Null whenever m_cloud is not set, either before setUpCloudClients or after the destructor
    // has reset it.
    return m_cloud ? m_cloud->panel() : nullptr;
}

void MainWindow::checkCloudServiceChoices()
{
    m_cloud->panel()->checkServiceChoices();
}

QString MainWindow::currentSelectFile() const
{
    return m_state.CURRFILE_PATH;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only while FIRST_TIME_FLG is set, and it clears the flag itself, so later
    // showings skip it.
    if (m_state.FIRST_TIME_FLG)
        ErrorReport::run([this] { FormShow(); });
}

void MainWindow::FormShow()
{
    const QString suffix = WindowCaption::userSuffix(m_state.LOCAL_USER, WindowCaption::drawNumber());
    setWindowTitle(WindowCaption::caption(QStringLiteral("Cryvault - User: "), suffix));

    try {
        m_lan->enable(WindowCaption::profileText(m_state.TETHAPPOROF_TXT, suffix));
    } catch (...) {
        // LAN sharing then stays off until the next start; the window works without it.
    }

    // The folder tree's root: the first drive (the file-system root on Linux).
    loadFolderTreeRoot(StartFolder::firstDrive() + m_state.FILE_DELIM);
    presetSymmetricPanels();
    fillColourList();

    // A file clicked in the list goes to the AES and AES GCM panels' plain file fields at first.
    m_encryptTab->aesPanel()->fileFieldFlags() = {true, false};
    m_encryptTab->aesGcmPanel()->fileFieldFlags() = {true, false};

    showOptions();
    showTab(MainTab::Select);
    hideHashSizeControls();
    applyStyle(m_state.STYLE_INDEX);
    placeWindow();
    checkCloudServiceChoices();
    if (m_state.STRTTIPS_FLG)
        showStartupTips();

    // Up to here, resize and move events leave the stored geometry alone, so the placement done
    // above is not recorded over the loaded values until this point.
    m_state.FIRST_TIME_FLG = false;
    layoutShareTab();
    showTab(MainTab::Select);
    m_encryptTab->showAlgorithm(Algorithm::AES);
    // The time from the first moment, not a second later.
    Timer1Timer();
}

void MainWindow::loadOptions()
{
    m_options.LoadOptions(m_state);
    // A load problem is only reported; the window goes on with whatever LoadOptions left in the
    // state.
    if (!m_options.loadProblem().isEmpty())
        setStatus(m_options.loadProblem());
}

void MainWindow::fillColourList()
{
    m_optionsTab->fillColourList();
}

void MainWindow::showOptions()
{
    m_optionsTab->showOptions();
}

void MainWindow::buildFileTypeCatalogue()
{
    m_fileTypes.BuildFileTypes();
}

void MainWindow::AddItemtoListBox1(const QString& WrkPath)
{
    m_encryptTab->selectedFiles()->AddItemtoListBox1(WrkPath);
}

void MainWindow::openFiles(const OpenRequest& request)
{
    // decide gets a lookup into the history, so an encrypted file that has a record can reopen
    // that entry.
    const OpenRequests::Decision decision = OpenRequests::decide(
        request, [this](const QString& path) { return m_historyTab->recordForEncryptedFile(path); });
    // With encrypt set, the Encrypt tab comes up even when nothing is added.
    if (request.encrypt)
        showTab(MainTab::Encrypt);
    // A request with no paths and nothing missing, such as a bare second start, changes nothing
    // more.
    if (decision.listPaths.isEmpty() && decision.missing.isEmpty())
        return;
    // Paths are added before the target is handled, so the file is in the list whatever the
    // target.
    const qsizetype added = addToList(decision.listPaths);
    QStringList notes;
    const QString name = QFileInfo(decision.file).fileName();
    switch (decision.target) {
    case OpenRequests::Decision::Target::HistoryEntry:
        // When the entry does not open, the status line already says why.
        if (!m_historyTab->reopenRecord(decision.historyId))
            return;
        notes << tr("%1 is in the history: its entry is open, ready to decrypt.").arg(name);
        break;
    case OpenRequests::Decision::Target::PlainField:
        if (m_encryptTab->selectedFiles()->putIntoPlainFileField(decision.file))
            notes << tr("%1 is in the list and in the panel's file field.").arg(name);
        break;
    case OpenRequests::Decision::Target::ListOnly: break;
    }
    // The count is reported only when no target note was written. added is the change in list
    // size, so paths the list did not take are not counted.
    if (notes.isEmpty() && !decision.listPaths.isEmpty())
        notes << addedMessage(added);
    if (!decision.missing.isEmpty())
        notes << tr("Not found, so not added: %1. Check the path and open it again.")
                     .arg(decision.missing.join(QStringLiteral(", ")));
    // The notes become one status message, joined by spaces. With only missing paths, just the
    // not-found note shows.
    setStatus(notes.join(u' '));
}

qsizetype MainWindow::addToList(const QStringList& paths)
{
    if (paths.isEmpty())
        return 0;
    SelectedFilesList* files = m_encryptTab->selectedFiles();
    const qsizetype before = files->entries().size();
    files->addPaths(paths);
    // The Encrypt tab comes up whenever there were paths to add, even if none were taken.
    showTab(MainTab::Encrypt);
    return files->entries().size() - before;
}

QString MainWindow::addedMessage(qsizetype count)
{
    return tr("Files added to the list: %1").arg(count);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags without usable file paths are ignored, so the window shows no drop cursor for them.
    if (SelectedFilesList::droppedPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked again on each move, matching the test made on entry.
    if (SelectedFilesList::droppedPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = SelectedFilesList::droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The count is reported even when it is 0, and exceptions go to ErrorReport.
    ErrorReport::run([&] { setStatus(addedMessage(addToList(paths))); });
}

void MainWindow::viewFile(const QString& path)
{
    const QString ext = FileTypeCatalogue::extensionOf(path);
    // A file without an extension is not viewed at all.
    if (ext.isEmpty())
        return;
    // The file itself, not whatever the status line shows at the moment.
    if (m_state.USEEXTVIEWR_FLG) {
        ExternalViewer::open(path.trimmed());
        return;
    }
    m_fileTypes.ClassifyFileExt(ext);
    // Without a viewer window the extension is classified, but nothing is shown.
    if (m_viewFiles)
        m_viewFiles->viewFile(path.trimmed(), m_fileTypes.kinds());
}

void MainWindow::presetSymmetricPanels()
{
    m_encryptTab->presetSymmetricPanels();
}

void MainWindow::hideHashSizeControls()
{
    m_encryptTab->sha3Panel()->hideSizeControls();
}

void MainWindow::placeWindow()
{
    // The remembered place may lie on a screen that is gone now.
    QList<QRect> screens;
    // The primary screen goes first, then every other screen.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    const QRect place = WindowPlacement::clampToScreens(
        QRect(m_state.WINLEFT, m_state.WINTOP, m_state.WINWIDTH, m_state.WINHEIGHT), screens);
    move(place.topLeft());
    resize(place.size());
    // The history list follows the clamped height, not the stored one.
    sizeHistoryList(place.height() - HistoryListMargin);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Until FormShow finishes, resizes change neither the stored geometry nor the list height.
    if (m_state.FIRST_TIME_FLG)
        return;
    rememberGeometry();
    sizeHistoryList(height() - HistoryListMargin);
    // The clock is redrawn to fit the new width.
    Timer1Timer();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (!m_state.FIRST_TIME_FLG)
        rememberGeometry();
}

void MainWindow::rememberGeometry()
{
    m_state.WINLEFT = x();
    m_state.WINTOP = y();
    m_state.WINHEIGHT = height();
    m_state.WINWIDTH = width();
}

void MainWindow::applyStyle(int styleIndex)
{
    m_state.STYLE_INDEX = styleIndex;
    // The index is stored in the state first, because applyAtStart reads it from there.
    StyleApplier::applyAtStart(m_state);
}

void MainWindow::showStartupTips()
{
    if (m_tips)
        m_tips->show();
}

void MainWindow::setSecondaryWindows(HelpWindow* help, GettingStartedWindow* tips, SelectStyleWindow* styles)
{
    m_help = help;
    m_tips = tips;
    m_styles = styles;
    // Only the tabs' buttons: the viewer windows are children too and ask for
    // their own topic.
    const auto buttons = m_mainTabs->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        // Help buttons are found by an object name ending in HelpBtn.
        if (!button->objectName().endsWith(QLatin1String("HelpBtn")))
            continue;
        button->setEnabled(true);
        Shortcuts::showOn(button, tr("Help for this tab"), Shortcut::Help);
        // The Select tab's "Help" asks through its own handler already.
        if (button->objectName() == QLatin1String("TSHelpBtn"))
            continue;
        // Exceptions from showing help go to ErrorReport.
        connect(button, &QAbstractButton::clicked, this, [this] { ErrorReport::run([this] { showHelp(); }); });
    }
}

void MainWindow::showHelp()
{
    if (!m_help)
        return;
    // A Help window already open takes the new topic too, where the user
    // left it; a new one opens beside the window, not over it.
    if (m_help->isVisible()) {
        // Hiding the window and showing it again makes its showEvent run, so it takes the pending
        // topic.
        m_help->hide();
    } else if (const QScreen* screen = this->screen()) {
        m_help->move(WindowPlacement::besideWindow(frameGeometry(), m_help->frameGeometry().size(),
                                                   screen->availableGeometry()));
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MainWindow::showViewerHelp()
{
    // The request is set before showHelp, so the coming showing opens the viewers' topic even when
    // the window was already open.
    if (m_help)
        m_help->request(HelpWindow::Request::Viewer);
    showHelp();
}

void MainWindow::showStyleChooser()
{
    if (!m_styles)
        return;
    m_styles->show();
    m_styles->raise();
    m_styles->activateWindow();
}

MainWindow::MainTab MainWindow::currentTab() const
{
    // This holds because the tabs were added in MainTab order; for example, index 4 is Options.
    return static_cast<MainTab>(m_mainTabs->currentIndex());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    // If FormCloseQuery throws, canClose stays true and the window still closes.
    ErrorReport::run([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // closed is emitted only when the close goes ahead.
    emit closed();
}

bool MainWindow::FormCloseQuery()
{
    rememberGeometry();
    storeWindowGeometry();
    return true;
}

// Closing goes on even when the file cannot be written; the general error
// report says why.
void MainWindow::storeWindowGeometry()
{
    m_options.storeGeometry(m_state);
}

void MainWindow::Timer1Timer()
{
    m_clock->Timer1Timer();
}

void MainWindow::TabControl1Change(int index)
{
    // Select shows the current file's path and Encrypt shows PHOTO_PATH; other tabs leave the
    // status line as it is.
    if (index == static_cast<int>(MainTab::Select))
        setStatus(m_state.CURRFILE_PATH);
    else if (index == static_cast<int>(MainTab::Encrypt))
        setStatus(m_state.PHOTO_PATH);
}

void MainWindow::setStatus(const QString& message)
{
    m_statusLine->showMessage(message);
}

QString MainWindow::status() const
{
    return m_statusLine->text();
}

void MainWindow::showTab(MainTab tab)
{
    m_mainTabs->setCurrentIndex(static_cast<int>(tab));
}
