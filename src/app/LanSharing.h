#pragma once

#include <QObject>
#include <QString>

#include <functional>

class EncryptTab;
struct EngineSet;
class FileTypeCatalogue;
class LanSharePanel;
class PackageToolbar;
class ShareTab;
struct WorkingState;

namespace lan {
class LanShare;
struct LanSettings;
} // namespace lan

// The window's sharing on the local network: the facility, the Share tab's
// panel over it, the Encrypt tab's Send, and a received information text
// read into the panel it names.
class LanSharing : public QObject {
    Q_OBJECT
public:
    // What the sharing reaches of the window around it.
    struct Window {
        WorkingState& state;
        EngineSet& engines;
        const FileTypeCatalogue& fileTypes;
        EncryptTab& encryptTab;
        ShareTab& shareTab;
        PackageToolbar& packageToolbar;
        std::function<void(const QString& message)> setStatus;
        std::function<void(const QString& path)> viewFile;
        std::function<void()> showEncryptTab;
    };

    LanSharing(Window window, QObject* parent);

    lan::LanShare* share() const { return m_share; }
    LanSharePanel* panel() const { return m_panel; }

    // Starts the facility under this copy's profile text; when the network
    // cannot be used the status line says why and sharing stays off.
    void enable(const QString& profileText);
    // The Encrypt tab's "Send": the active panel's information, then its files.
    void sendActivePanel();

    // Tests run several windows on one machine: they adjust the network
    // settings (addresses, ports) each window's sharing starts with.
    static void setSettingsForTesting(std::function<void(lan::LanSettings&)> adjust);

private:
    Window m_window;
    lan::LanShare* m_share;
    LanSharePanel* m_panel = nullptr;
};
