#pragma once

#include "OptionsStore.h"

#include "browser/FileTypeCatalogue.h"
#include "core/WorkingState.h"

#include "workbench/EngineSet.h"
#include "workbench/PanelStatus.h"
#include "workbench/WorkbenchContext.h"
#include "zip/Scrambler.h"

#include <QDir>
#include <QMainWindow>

#include <functional>
#include <memory>

class CloudBrowserPanel;
class CloudSetup;
class EncryptTab;
class LanSharePanel;
class LanSharing;
class OptionsTab;
class PackageToolbar;
class SelectTab;
class ShareTab;
class HistoryStore;
class HistoryTab;
class StatusClock;
struct OpenRequest;
class StatusLine;
class QTabWidget;
class ViewFilesWindow;
class GettingStartedWindow;
class HelpWindow;
class SelectStyleWindow;

namespace lan {
class LanShare;
struct LanSettings;
} // namespace lan

// The main window: owns the working state and the engines, and composes the
// five main tabs, the status line (Label1) and the clock (Label2).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class MainTab { Select, Encrypt, History, Share, Options };

    explicit MainWindow(const QString& startFolder = QDir::currentPath(), QWidget* parent = nullptr);
    ~MainWindow() override;

    const WorkingState& state() const { return m_state; }
    WorkingState& state() { return m_state; }

    // The message convention: one line in the status line, kept until the
    // next message or tab switch replaces it.
    void setStatus(const QString& message);
    QString status() const;

    void showTab(MainTab tab);
    SelectTab* selectTab() const { return m_selectTab; }
    EncryptTab* encryptTab() const { return m_encryptTab; }
    // The Encrypt tab's Zip, UnZip and Send buttons.
    PackageToolbar* packageToolbar() const { return m_packageToolbar; }
    OptionsTab* optionsTab() const { return m_optionsTab; }
    ShareTab* shareTab() const { return m_shareTab; }
    OptionsStore& optionsStore() { return m_options; }
    HistoryTab* historyTab() const { return m_historyTab; }
    EngineSet& engines() { return m_engines; }
    FileTypeCatalogue& fileTypes() { return m_fileTypes; }

    // Appends a file to the Encrypt tab's list of selected files.
    void AddItemtoListBox1(const QString& WrkPath);
    // Files handed over from outside (the command line, the file manager, a
    // later start in the same folder): they join the list, and a single one
    // opens its history entry or goes to the active panel's plain-file field
    // (OpenRequests::decide).
    void openFiles(const OpenRequest& request);
    // The view action on one file: the desktop's program when the user chose
    // the external viewer, otherwise the View Files window on the file's tab.
    void viewFile(const QString& path);
    void setViewFilesWindow(ViewFilesWindow* window) { m_viewFiles = window; }
    // The file picked on the Select tab; empty while there is none.
    QString currentSelectFile() const;
    CloudBrowserPanel* cloudPanel() const;

    lan::LanShare* lanShare() const;
    LanSharePanel* lanPanel() const;
    // The Encrypt tab's "Send": the active panel's information, then its files.
    void TESendBtnClick();
    // Tests run several windows on one machine: they adjust the network
    // settings (addresses, ports) each window's sharing starts with.
    static void setLanSettingsForTesting(std::function<void(lan::LanSettings&)> adjust);
    // Every "Help" button of the main window.
    void TSHelpBtnClick() { showHelp(); }
    // The Help, Getting Started and Select Style windows; every "...HelpBtn"
    // of the window's tabs then opens the help.
    void setSecondaryWindows(HelpWindow* help, GettingStartedWindow* tips, SelectStyleWindow* styles);

    // Opens the Help window at the topic of the active tab (or of the
    // viewer or about request it has been given).
    void showHelp();
    // Opens the Help window at the viewers' topic.
    void showViewerHelp();
    void showStyleChooser();
    MainTab currentTab() const;

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Files and folders dropped anywhere on the window join the list.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildTabs();
    HistoryTab* buildHistoryTab();
    SelectTab* buildSelectTab();
    void buildStatusBar();

    void buildFileTypeCatalogue();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void Timer1Timer();
    void TabControl1Change(int index);
    void placeWindow();

    // Each of these hands start-up or closing over to one subsystem, which
    // supplies the body when it arrives.
    void showFolderTree();
    void fillTileList(const QString& folder);
    void openHistoryStore();
    void loadOptions();
    void setUpScrambler();
    void setUpCloudClients();
    void setUpFolderTreeColumns();
    void buildLanSharing();
    void loadFolderTreeRoot(const QString& rootFolder);
    void presetSymmetricPanels();
    void fillColourList();
    void showOptions();
    void hideHashSizeControls();
    void applyStyle(int styleIndex);
    void sizeHistoryList(int height);
    void checkCloudServiceChoices();
    void showStartupTips();
    void rememberGeometry();
    void layoutShareTab() {}
    void storeWindowGeometry();
    // Adds to the list and shows it; returns how many entries it gained.
    qsizetype addToList(const QStringList& paths);
    static QString addedMessage(qsizetype count);

    WorkingState m_state;
    EngineSet m_engines;
    PanelStatus m_panelStatus;
    FileTypeCatalogue m_fileTypes;
    ViewFilesWindow* m_viewFiles = nullptr;
    HelpWindow* m_help = nullptr;
    GettingStartedWindow* m_tips = nullptr;
    SelectStyleWindow* m_styles = nullptr;
    Scrambler m_scrambler; // ALPHA_ARR and ALPHCNV_ARR
    WorkbenchContext m_workbench;
    OptionsStore m_options;
    QTabWidget* m_mainTabs = nullptr;
    SelectTab* m_selectTab = nullptr;
    EncryptTab* m_encryptTab = nullptr;
    PackageToolbar* m_packageToolbar = nullptr;
    OptionsTab* m_optionsTab = nullptr;
    ShareTab* m_shareTab = nullptr;
    LanSharing* m_lan = nullptr;
    StatusLine* m_statusLine = nullptr;
    std::unique_ptr<HistoryStore> m_history;
    HistoryTab* m_historyTab = nullptr;
    std::unique_ptr<CloudSetup> m_cloud;
    StatusClock* m_clock = nullptr;
};
