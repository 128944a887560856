#pragma once

#include <QString>

#include <memory>

class CloudBrowserPanel;
struct CloudPanelHost;
class QWidget;

namespace cloud {
class CloudBrowser;
}

// The window's cloud storage: the clients, each keeping its tokens in its
// own file in the start folder with the deployer's application keys where
// there are any, and the browser panel in the Share tab's lower half.
class CloudSetup {
public:
    // note: what the status line should say about the application keys,
    // empty when nothing.
    CloudSetup(const QString& startFolder, CloudPanelHost host, QWidget* area, QString& note);
    // The panel goes before the browser it shows.
    ~CloudSetup();
    CloudSetup(const CloudSetup&) = delete;
    CloudSetup& operator=(const CloudSetup&) = delete;

    CloudBrowserPanel* panel() const { return m_panel; }
    cloud::CloudBrowser& browser() const { return *m_browser; }

private:
    std::unique_ptr<cloud::CloudBrowser> m_browser;
    CloudBrowserPanel* m_panel;
};
