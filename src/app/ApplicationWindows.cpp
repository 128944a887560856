#include "ApplicationWindows.h"

#include "MainWindow.h"

#include "browser/SelectTab.h"

#include <QWidget>

namespace {
// A secondary window, owned by the main window and hidden until asked for.
QWidget* secondaryWindow(MainWindow& owner, const char* objectName, const QString& caption)
{
    auto* window = new QWidget(&owner, Qt::Window);
    window->setObjectName(QLatin1String(objectName));
    window->setWindowTitle(caption);
    return window;
}

DisplayFilesContext displayFilesContext(MainWindow& main, ViewFilesWindow* viewFiles)
{
    return {
        main.state(),
        main.fileTypes(),
        [&main] { return main.status(); },
        [&main](const QString& path) {
            main.AddItemtoListBox1(path);
            main.showTab(MainWindow::MainTab::Encrypt);
        },
        [viewFiles](const QString& path) {
            viewFiles->showPicture(path);
            viewFiles->show();
            viewFiles->raise();
        },
        [&main] { main.TSHelpBtnClick(); },
    };
}
} // namespace

ApplicationWindows::ApplicationWindows(const QString& startFolder)
    : m_main(std::make_unique<MainWindow>(startFolder))
    , m_viewFiles(new ViewFilesWindow(m_main.get()))
    , m_displayFiles(new DisplayFilesWindow(displayFilesContext(*m_main, m_viewFiles), m_main.get()))
    , m_help(secondaryWindow(*m_main, "HelpWindow", QStringLiteral("Cryvault Help")))
    , m_gettingStarted(secondaryWindow(*m_main, "GettingStartedWindow", QStringLiteral("Getting Started")))
    , m_selectStyle(secondaryWindow(*m_main, "SelectStyleWindow", QStringLiteral("Select Style")))
{
    MainWindow& main = *m_main;
    main.setViewFilesWindow(m_viewFiles);
    m_viewFiles->setSelectFile([&main](const QString& path) {
        main.AddItemtoListBox1(path);
        main.showTab(MainWindow::MainTab::Encrypt);
    });
    DisplayFilesWindow* display = m_displayFiles;
    main.selectTab()->setDisplayFiles(
        [display, &main] {
            if (display->isVisible())
                display->openFor(main.status());
            else
                display->show();
            display->raise();
        },
        [display] { return display->isVisible(); });
}

ApplicationWindows::~ApplicationWindows() = default;
