/*
 * Builds the Encrypt tab's button row and passes Zip and UnZip clicks to a PackageActions object
 * it creates as its own Qt child, while Send only re-emits sendClicked for whoever listens. While
 * the actions report busy, Zip and UnZip are both disabled, so a second package job cannot be
 * started from these buttons.
 */
#include "PackageToolbar.h"

#include "PackageActions.h"

#include "workbench/PanelControls.h"

#include <QHBoxLayout>
#include <QPushButton>

PackageToolbar::PackageToolbar(WorkbenchContext& context, EncryptTab& tab, QWidget* parent)
    : QWidget(parent),
      m_actions(new PackageActions(context, tab, this)),
      m_zip(PanelControls::button(this, "TEZipBtn", tr("Zip"), tr("Zip"))),
      m_unzip(PanelControls::button(this, "TEUnZipBtn", tr("UnZip"), tr("UnZip"))),
      m_send(PanelControls::button(this, "TESendBtn", tr("Send"), tr("Send")))
{
    setObjectName(QStringLiteral("TEToolBar"));
    m_zip->setToolTip(tr("Pack the result files of this panel with their settings and key into a zip package"));
    m_unzip->setToolTip(tr("Open a zip package and fill its panel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_zip);
    layout->addWidget(m_unzip);
    layout->addWidget(m_send);
    m_send->setToolTip(tr("Send this panel's settings, key and result files to the selected peer on the Share tab"));
    // Send starts disabled and only setSendEnabled switches it on; the busy signal below never
    // touches it.
    m_send->setEnabled(false);
    PanelControls::onClick(m_send, [this] { emit sendClicked(); });
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    PanelControls::onClick(m_zip, [this] { m_actions->TEZipBtnClick(); });
    PanelControls::onClick(m_unzip, [this] { m_actions->TEUnZipBtnClick(); });
    // Both package buttons follow busyChanged together, so neither can start work while the
    // other's job runs.
    connect(m_actions, &PackageActions::busyChanged, this, [this](bool busy) {
        m_zip->setEnabled(!busy);
        m_unzip->setEnabled(!busy);
    });
}

void PackageToolbar::setSendEnabled(bool enabled)
{
    m_send->setEnabled(enabled);
}

void PackageToolbar::setScrambler(const Scrambler* scrambler)
{
    m_actions->setScrambler(scrambler);
}
