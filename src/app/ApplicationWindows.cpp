/*
 * Builds the main window and the secondary windows, then wires them together through callbacks.
 * Only the main window is held by unique_ptr; each other window is created with the main window as
 * its Qt parent, so it is deleted along with it. The initializer order follows the member order,
 * with the main window first, because every later window takes m_main.get() or its state. View
 * Files and Display Files reach the main window only through lambdas handed to them here, and
 * these add a picked file to the Encrypt list and switch to that tab.
 */
#include "ApplicationWindows.h"

#include "GettingStartedWindow.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "OptionsTab.h"
#include "SelectStyleWindow.h"
#include "WindowAccessibility.h"

#include "browser/SelectTab.h"
#include "core/ErrorReport.h"

#include <QAbstractButton>
#include <QWidget>

namespace {
// Display Files shows what the Select tab's tiles show; the status line may
// name another folder by then (a tree node, a file elsewhere). Before the
// tiles were ever filled, the status line is all there is.
QString shownFolder(const MainWindow& main)
{
    const QString tiles = main.selectTab()->tilesFolder();
    return tiles.isEmpty() ? main.status() : tiles;
}

// Each lambda captures main by reference and viewFiles by pointer; a picked path goes into the
// Encrypt list and the Encrypt tab is brought forward.
DisplayFilesContext displayFilesContext(MainWindow& main, ViewFilesWindow* viewFiles)
{
    return {
        main.state(),
        main.fileTypes(),
        [&main] { return shownFolder(main); },
        [&main](const QString& path) {
            main.AddItemtoListBox1(path);
            main.showTab(MainWindow::MainTab::Encrypt);
        },
        [viewFiles](const QString& path) {
            viewFiles->showPicture(path);
            viewFiles->show();
            viewFiles->raise();
        },
        [&main] { main.showViewerHelp(); },
    };
}
} // namespace

ApplicationWindows::ApplicationWindows(const QString& startFolder)
    : m_main(std::make_unique<MainWindow>(startFolder)),
      m_viewFiles(new ViewFilesWindow(m_main.get())),
      m_displayFiles(new DisplayFilesWindow(displayFilesContext(*m_main, m_viewFiles), m_main.get())),
      m_help(new HelpWindow([main = m_main.get()] { return static_cast<int>(main->currentTab()); }, m_main.get())),
      m_gettingStarted(new GettingStartedWindow(m_main.get())),
      m_selectStyle(new SelectStyleWindow(m_main->state(), m_main->optionsStore(), m_main.get()))
{
    WindowAccessibility::install();
    MainWindow& main = *m_main;
    main.setViewFilesWindow(m_viewFiles);
    main.setSecondaryWindows(m_help, m_gettingStarted, m_selectStyle);
    main.optionsTab()->setStylesHandler([&main] { main.showStyleChooser(); });
    // Help asked for from a viewer opens the viewers' topic.
    if (auto* viewerHelp = m_viewFiles->findChild<QAbstractButton*>(QStringLiteral("ViewHelpBtn"))) {
        viewerHelp->setEnabled(true);
        viewerHelp->setToolTip(QObject::tr("Help for this window"));
        // main is the context object, so the connection ends when the main window is destroyed;
        // the handler runs under ErrorReport::run like the other handlers.
        QObject::connect(viewerHelp, &QAbstractButton::clicked, &main,
                         [&main] { ErrorReport::run([&main] { main.showViewerHelp(); }); });
    }
    m_viewFiles->setSelectFile([&main](const QString& path) {
        main.AddItemtoListBox1(path);
        main.showTab(MainWindow::MainTab::Encrypt);
    });
    DisplayFilesWindow* display = m_displayFiles;
    main.selectTab()->setDisplayFiles(
        [display, &main] {
            // A window that is already visible is pointed at the folder shown now; a hidden one is
            // only shown and raised.
            if (display->isVisible())
                display->openFor(shownFolder(main));
            else
                display->show();
            display->raise();
        },
        [display] { return display->isVisible(); });
}

ApplicationWindows::~ApplicationWindows() = default;
