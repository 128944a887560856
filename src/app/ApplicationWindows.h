#pragma once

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
    QWidget* help() const { return m_help; }
    QWidget* gettingStarted() const { return m_gettingStarted; }
    QWidget* selectStyle() const { return m_selectStyle; }

private:
    std::unique_ptr<MainWindow> m_main;
    ViewFilesWindow* m_viewFiles;
    DisplayFilesWindow* m_displayFiles;
    QWidget* m_help;
    QWidget* m_gettingStarted;
    QWidget* m_selectStyle;
};
