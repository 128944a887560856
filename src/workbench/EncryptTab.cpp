/*
 * Assembles the Encrypt tab: the selected files list at the top, one sub-tab page per Algorithm,
 * and a bottom row with the batch check box, the list's folder button, the progress strip and
 * Help. Page indexes equal Algorithm values, which currentAlgorithm, page and showAlgorithm all
 * rely on. The file actions in m_fileActions are wired to the list, the batch box and the strip,
 * and are published through context.files. Each tab change enables the batch box only for
 * algorithms that support batches.
 */
#include "EncryptTab.h"

#include "AesGcmPanel.h"
#include "AesPanel.h"
#include "PanelLookups.h"
#include "RsaPanel.h"
#include "SalsaPanel.h"
#include "SelectedFilesList.h"
#include "Sha3Panel.h"
#include "SpeckPanel.h"
#include "TaskStrip.h"

#include "core/ErrorReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
QString pageObjectName(Algorithm algorithm)
{
    // Example: AES GCM gives "TabAESGCM".
    return QStringLiteral("Tab") + algorithmName(algorithm).remove(QLatin1Char(' '));
}
} // namespace

EncryptTab::EncryptTab(WorkbenchContext& context, const LeadingToolbar& makeToolbar, QWidget* parent)
    : QWidget(parent),
      m_toolbar(makeToolbar ? makeToolbar(*this) : nullptr),
      m_selectedFiles(new SelectedFilesList(
          context,
          [this] {
              // Evaluated at each call, so the list gets the algorithm and page current at that
              // moment.
              return SelectedFilesList::ActivePanel{currentAlgorithm(), page(currentAlgorithm())};
          },
          this)),
      m_tabs(new QTabWidget(this)),
      m_aes(new AesPanel(context, m_tabs)),
      m_aesGcm(new AesGcmPanel(context, m_tabs)),
      m_speck(new SpeckPanel(context, m_tabs)),
      m_salsa(new SalsaPanel(context, m_tabs)),
      m_rsa(new RsaPanel(context, m_tabs)),
      m_sha3(new Sha3Panel(context, m_tabs)),
      m_encryptAll(new QCheckBox(tr("Encrypt all Files in above List"), this)),
      m_taskStrip(new TaskStrip(this)),
      m_help(new QPushButton(tr("Help"), this))
{
    m_help->setObjectName(QStringLiteral("TEHelpBtn"));
    m_help->setAccessibleName(tr("Help"));
    // It works once the Help window exists.
    m_help->setEnabled(false);
    // As wide as its caption; the room beside it is the progress strip's.
    m_help->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_tabs->setObjectName(QStringLiteral("TabControl2"));
    m_speck->shareMemoEnterWith(*m_aes);
    m_salsa->shareMemoEnterWith(*m_aes);
    // addPanel inserts each page at its Algorithm's index; the calls run in enum order, so each
    // insert appends.
    addPanel(Algorithm::AES, m_aes);
    addPanel(Algorithm::AESGCM, m_aesGcm);
    addPanel(Algorithm::SPECK, m_speck);
    addPanel(Algorithm::Salsa, m_salsa);
    addPanel(Algorithm::RSA, m_rsa);
    addPanel(Algorithm::SHA3, m_sha3);
    m_encryptAll->setObjectName(QStringLiteral("CHKENALL"));
    m_encryptAll->setToolTip(tr("Encrypt or decrypt all files in the list above"));

    // Narrow margins, as on the panels: at the default window size every
    // pixel of height goes to the list and the memos.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The toolbar shares the list's caption row, so the memos keep their room.
    if (m_toolbar)
        m_selectedFiles->setLeadingToolbar(m_toolbar);
    layout->addWidget(m_selectedFiles);
    layout->addWidget(m_tabs, 1);
    // The progress strip takes the batch box's row while it runs (the box
    // means nothing during an operation): no height goes from the list and
    // the memos, and a narrow window keeps room for the file name.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_encryptAll);
    bottom->addWidget(m_selectedFiles->folderButton());
    bottom->addWidget(m_taskStrip, 1);
    bottom->addWidget(m_help);
    layout->addLayout(bottom);
    connect(m_taskStrip, &TaskStrip::runningChanged, m_encryptAll, [this](bool running) {
        // Both are hidden only while the strip runs and shown again when it stops.
        m_encryptAll->setVisible(!running);
        m_selectedFiles->folderButton()->setVisible(!running);
    });

    // A tick counts only while the box is enabled, so a tick left from a file cipher's page is
    // ignored on RSA or SHA3, where TabControl2Change disables the box.
    m_fileActions.batchTicked = [this] { return m_encryptAll->isChecked() && m_encryptAll->isEnabled(); };
    m_fileActions.listEntries = [this] { return m_selectedFiles->entries(); };
    m_fileActions.batchEntries = [this] { return m_selectedFiles->batchEntries(); };
    m_fileActions.clearList = [this] {
        // The list is found by its object name; if none is found, nothing is cleared.
        if (auto* list = m_selectedFiles->findChild<QListWidget*>(QStringLiteral("ListBox1")))
            list->clear();
    };
    m_fileActions.chooseFiles = [this] {
        // The dialog folder is used once: std::exchange hands it over and leaves it empty for the
        // next call.
        return m_selectedFiles->selectFiles(std::exchange(m_fileActions.dialogFolder, QString()));
    };
    m_fileActions.strip = m_taskStrip;
    // The context keeps a pointer to this tab's member, valid only as long as the tab exists.
    context.files = &m_fileActions;

    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { ErrorReport::run([&] { TabControl2Change(index); }); });
    // Called once by hand because currentChanged is not sent for the page already current at
    // construction.
    TabControl2Change(m_tabs->currentIndex());
}

void EncryptTab::addPanel(Algorithm algorithm, QWidget* panel)
{
    panel->setObjectName(pageObjectName(algorithm));
    m_tabs->insertTab(static_cast<int>(algorithm), panel, algorithmName(algorithm));
}

void EncryptTab::presetSymmetricPanels()
{
    // Only the two AES panels are preset, to OFB mode, hexa format and a 192 key length, each
    // index found by name for that algorithm.
    const std::pair<SymmetricPanel*, Algorithm> panels[] = {{m_aes, Algorithm::AES}, {m_aesGcm, Algorithm::AESGCM}};
    for (const auto& [panel, named] : panels) {
        const QString algorithm = algorithmName(named);
        panel->modeSelector()->setCurrentIndex(FindModeIndex(QStringLiteral("OFB"), algorithm));
        panel->formatSelector()->setCurrentIndex(FindFormatIndex(QStringLiteral("hexa"), algorithm));
        panel->keyLengthSelector()->setCurrentIndex(FindKeyLengthIndex(QStringLiteral("192"), algorithm));
    }
}

QPushButton* EncryptTab::shortcutButton(Shortcut which) const
{
    switch (currentAlgorithm()) {
    // RSA and SHA3 pages answer shortcuts themselves; any other page that is not a SymmetricPanel
    // gives null.
    case Algorithm::RSA: return m_rsa->shortcutButton(which);
    case Algorithm::SHA3: return m_sha3->shortcutButton(which);
    default: break;
    }
    const auto* panel = qobject_cast<const SymmetricPanel*>(page(currentAlgorithm()));
    return panel ? panel->shortcutButton(which) : nullptr;
}

Algorithm EncryptTab::currentAlgorithm() const
{
    // at() throws std::out_of_range when there is no current page (index -1).
    return AllAlgorithms.at(static_cast<std::size_t>(m_tabs->currentIndex()));
}

void EncryptTab::showAlgorithm(Algorithm algorithm)
{
    m_tabs->setCurrentIndex(static_cast<int>(algorithm));
}

QWidget* EncryptTab::page(Algorithm algorithm) const
{
    return m_tabs->widget(static_cast<int>(algorithm));
}

void EncryptTab::TabControl2Change(int index)
{
    if (index < 0)
        return;
    // supportsBatchEncryption is false only for RSA and SHA3.
    m_encryptAll->setEnabled(supportsBatchEncryption(currentAlgorithm()));
}
