#pragma once

#include "GettingStartedWindow.h"
#include "HelpWindow.h"
#include "SelectStyleWindow.h"

#include "viewers/DisplayFilesWindow.h"
#include "viewers/ViewFilesWindow.h"

#include <QDir>
#include <QString>

#include <memory>

class MainWindow;
class QWidget;

// All windows of the application, created once at start-up in a fixed order:
// the main window first, then View Files, Display Files, Help, Getting
// Started and Select Style, which are only shown and hidden later.
class ApplicationWindows {
public:
    explicit ApplicationWindows(const QString& startFolder = QDir::currentPath());
    ~ApplicationWindows();

    MainWindow& mainWindow() const { return *m_main; }
    ViewFilesWindow* viewFiles() const { return m_viewFiles; }
    DisplayFilesWindow* displayFiles() const { return m_displayFiles; }
    HelpWindow* help() const { return m_help; }
    GettingStartedWindow* gettingStarted() const { return m_gettingStarted; }
    SelectStyleWindow* selectStyle() const { return m_selectStyle; }

private:
    std::unique_ptr<MainWindow> m_main;
    ViewFilesWindow* m_viewFiles;
    DisplayFilesWindow* m_displayFiles;
    HelpWindow* m_help;
    GettingStartedWindow* m_gettingStarted;
    SelectStyleWindow* m_selectStyle;
};
