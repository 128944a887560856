/*
 * Wires the window's local-network sharing together. The constructor creates the LanShare facility
 * and its panel in the Share tab, handing the panel a LanShareHost of callbacks into the window's
 * state and Encrypt tab, and ties the package toolbar's Send to sendActivePanel. enable must run
 * afterwards to start the facility with settings drawn from WorkingState. A test hook held in a
 * function-local static may adjust those settings first. Sending passes the active Encrypt panel's
 * information text and result files to the panel.
 */
#include "LanSharing.h"

#include "ShareTab.h"

#include "core/ErrorReport.h"
#include "core/WorkingState.h"
#include "exchange/LanSharePanel.h"
#include "exchange/PackageToolbar.h"
#include "exchange/PanelInfo.h"
#include "lan/LanSettings.h"
#include "lan/LanShare.h"
#include "workbench/EncryptTab.h"
#include "workbench/EngineSet.h"
#include "workbench/PanelControls.h"

#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

std::function<void(lan::LanSettings&)>& settingsHook()
{
    // One hook for the whole process, used by every LanSharing that enables after it is set; empty
    // until a test sets it.
    static std::function<void(lan::LanSettings&)> hook;
    return hook;
}

} // namespace

void LanSharing::setSettingsForTesting(std::function<void(lan::LanSettings&)> adjust)
{
    settingsHook() = std::move(adjust);
}

LanSharing::LanSharing(Window window, QObject* parent)
    : QObject(parent),
      m_window(std::move(window)),
      m_share(new lan::LanShare(parent))
{
    LanShareHost host;
    host.setStatus = m_window.setStatus;
    // The received file is recorded as the current file before it is shown.
    host.viewFile = [this](const QString& path) {
        m_window.state.CURRFILE_PATH = path;
        m_window.viewFile(path);
    };
    host.readInformation = [this](const QStringList& lines, QString& message) {
        const auto algorithm = algorithmNamed(lines.value(0));
        // A text whose first line names no algorithm is declined with false, and message is left
        // as it was.
        if (!algorithm)
            return false;
        EncryptTab& tab = m_window.encryptTab;
        // The panel is filled first, then shown, and the Encrypt tab is brought forward last.
        message = PanelInfo::readInfo(tab.page(*algorithm), *algorithm, lines, m_window.state.SENDFILE_PATH);
        tab.showAlgorithm(*algorithm);
        m_window.showEncryptTab();
        return true;
    };
    host.fileSavedAs = [this](const QString& intended, const QString& saved) {
        // The name a received file was saved under is the application's, not the user's.
        for (QLineEdit* field : m_window.encryptTab.findChildren<QLineEdit*>()) {
            if (field->text() == intended)
                PanelControls::setRecalledFileText(field, saved);
        }
    };
    host.saveFolder = [this] { return m_window.state.SENDFILE_PATH; };
    ShareTab& shareTab = m_window.shareTab;
    // The panel is created inside the Share tab's LAN area and added to that area's layout, which
    // must already exist.
    m_panel = new LanSharePanel(*m_share, m_window.fileTypes, std::move(host), shareTab.lanArea());
    shareTab.lanArea()->layout()->addWidget(m_panel);
    m_panel->setHelpButton(shareTab.helpButton());
    PackageToolbar* toolbar = &m_window.packageToolbar;
    connect(m_panel, &LanSharePanel::sendEnabledChanged, toolbar, &PackageToolbar::setSendEnabled);
    // Exceptions from sending go to ErrorReport instead of leaving the slot.
    connect(toolbar, &PackageToolbar::sendClicked, this, [this] { ErrorReport::run([this] { sendActivePanel(); }); });
}

void LanSharing::enable(const QString& profileText)
{
    const WorkingState& state = m_window.state;
    lan::LanShare::Setup setup;
    setup.profileText = profileText;
    setup.profilePrefix = state.TETHAPPOROF_TXT;
    setup.userName = state.LOCAL_USER;
    // An empty pairing password falls back to the library's default.
    setup.settings.password = state.PAIRING_PASSWORD.isEmpty() ? lan::DefaultPairingPassword : state.PAIRING_PASSWORD;
    // Streams arrive beside where they are saved, and the free space
    // checked is the save folder's.
    if (QDir(state.SENDFILE_PATH).exists())
        setup.settings.receiveFolder = state.SENDFILE_PATH;
    // The hook runs last, so a test's values override the ones taken from the state.
    if (settingsHook())
        settingsHook()(setup.settings);
    // On failure, the status line shows the facility's own error text, and nothing is retried.
    if (!m_share->enable(setup))
        m_window.setStatus(tr("Sharing on the local network is off: %1").arg(m_share->errorString()));
}

void LanSharing::sendActivePanel()
{
    // packageKeyHeld is cleared before every send.
    m_window.engines.packageKeyHeld = false;
    EncryptTab& tab = m_window.encryptTab;
    const Algorithm algorithm = tab.currentAlgorithm();
    QWidget* page = tab.page(algorithm);
    // The last argument is true only for the AES GCM panel.
    m_panel->sendInformation(PanelInfo::infoText(page, algorithm), PanelInfo::resultFiles(page, algorithm),
                             algorithm == Algorithm::AESGCM);
}
