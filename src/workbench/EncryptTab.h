#pragma once

#include "Algorithm.h"
#include "FileActionHost.h"
#include "WorkbenchContext.h"

#include <QWidget>

#include <functional>

class AesGcmPanel;
class AesPanel;
class QCheckBox;
class QPushButton;
class QTabWidget;
class RsaPanel;
class SalsaPanel;
class SelectedFilesList;
class Sha3Panel;
class SpeckPanel;
class TaskStrip;
enum class Shortcut;

// The Encrypt tab: the list of selected files above one panel per algorithm
// in its sub-tab, and the batch check box "Encrypt all Files in above List",
// which only the file ciphers offer.
class EncryptTab : public QWidget {
    Q_OBJECT
public:
    // Makes the row of buttons that leads the tab, given the tab they work
    // on: the window's package buttons, which stand on the panels and so are
    // made above them. The tab places the row first in its reading and
    // focus order; without one the list's caption row stands alone.
    using LeadingToolbar = std::function<QWidget*(EncryptTab& tab)>;

    explicit EncryptTab(WorkbenchContext& context, const LeadingToolbar& makeToolbar = {}, QWidget* parent = nullptr);

    Algorithm currentAlgorithm() const;
    void showAlgorithm(Algorithm algorithm);
    QWidget* page(Algorithm algorithm) const;

    AesPanel* aesPanel() const { return m_aes; }
    AesGcmPanel* aesGcmPanel() const { return m_aesGcm; }
    SpeckPanel* speckPanel() const { return m_speck; }
    SalsaPanel* salsaPanel() const { return m_salsa; }
    RsaPanel* rsaPanel() const { return m_rsa; }
    Sha3Panel* sha3Panel() const { return m_sha3; }
    SelectedFilesList* selectedFiles() const { return m_selectedFiles; }
    TaskStrip* taskStrip() const { return m_taskStrip; }
    // The active panel's button a keyboard shortcut of the window stands
    // for (encrypt or decrypt its text or its file); none when the panel
    // has no such action.
    QPushButton* shortcutButton(Shortcut which) const;
    // The file buttons' way out of their panels; the main window adds the history.
    FileActionHost& fileActions() { return m_fileActions; }

    // The AES and AES GCM panels open on OFB, hexa and 192 bits.
    void presetSymmetricPanels();

private:
    void TabControl2Change(int index);

    void addPanel(Algorithm algorithm, QWidget* panel);

    QWidget* m_toolbar; // first: it leads the reading and focus order
    SelectedFilesList* m_selectedFiles;
    QTabWidget* m_tabs;
    AesPanel* m_aes;
    AesGcmPanel* m_aesGcm;
    SpeckPanel* m_speck;
    SalsaPanel* m_salsa;
    RsaPanel* m_rsa;
    Sha3Panel* m_sha3;
    QCheckBox* m_encryptAll;
    TaskStrip* m_taskStrip;
    QPushButton* m_help;
    FileActionHost m_fileActions;
};
