#pragma once

#include "core/WorkingState.h"

#include "exchange/Scrambler.h"

#include "workbench/EngineSet.h"
#include "workbench/WorkbenchContext.h"

#include <QDir>
#include <QMainWindow>

class EncryptTab;
class QLabel;
class QTabWidget;
class QTimer;

// The main window: owns the working state and the engines, and composes the
// five main tabs, the status line (Label1) and the clock (Label2).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class MainTab { Select, Encrypt, History, Share, Options };

    explicit MainWindow(const QString& startFolder = QDir::currentPath(), QWidget* parent = nullptr);

    const WorkingState& state() const { return m_state; }
    WorkingState& state() { return m_state; }

    // The message convention: one line in the status line, kept until the
    // next message or tab switch replaces it.
    void setStatus(const QString& message);
    QString status() const;

    void showTab(MainTab tab);
    EncryptTab* encryptTab() const { return m_encryptTab; }
    EngineSet& engines() { return m_engines; }

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTabs();
    void buildStatusBar();

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void Timer1Timer();
    void TabControl1Change(int index);
    void placeWindow();

    // Each of these hands start-up or closing over to one subsystem, which
    // supplies the body when it arrives.
    void showFolderTree() {}
    void buildFileTypeCatalogue() {}
    void fillTileList(const QString& /*folder*/) {}
    void openHistoryStore() {}
    void loadOptions() {}
    void setUpScrambler();
    void setUpCloudClients() {}
    void setUpFolderTreeColumns() {}
    void enableLanSharing(const QString& /*profileText*/) {}
    void loadFolderTreeRoot(const QString& /*rootFolder*/) {}
    void presetSymmetricPanels();
    void fillColourList() {}
    void showOptions() {}
    void hideHashSizeControls();
    void applyStyle(int /*styleIndex*/) {}
    void sizeHistoryList(int /*height*/) {}
    void checkCloudServiceChoices() {}
    void showStartupTips() {}
    void layoutShareTab() {}
    void storeWindowGeometry() {}

    WorkingState m_state;
    EngineSet m_engines;
    Scrambler m_scrambler; // ALPHA_ARR and ALPHCNV_ARR
    WorkbenchContext m_workbench;
    QTabWidget* m_mainTabs = nullptr;
    EncryptTab* m_encryptTab = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_clock = nullptr;
    QTimer* m_clockTimer = nullptr;
};
