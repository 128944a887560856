#include "ApplicationWindows.h"

#include "MainWindow.h"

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
} // namespace

ApplicationWindows::ApplicationWindows(const QString& startFolder)
    : m_main(std::make_unique<MainWindow>(startFolder))
    , m_viewFiles(new ViewFilesWindow(m_main.get()))
    , m_displayFiles(secondaryWindow(*m_main, "DisplayFilesWindow", QStringLiteral("Display Files")))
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
}

ApplicationWindows::~ApplicationWindows() = default;
