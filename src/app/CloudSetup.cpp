/*
 * Creates the cloud browser from the start folder and its settings, which may write a status note,
 * then adds the browser panel to area's layout, so area must already have a layout.
 */
#include "CloudSetup.h"

#include "cloud/CloudApplicationKeys.h"
#include "cloud/CloudBrowser.h"
#include "exchange/CloudBrowserPanel.h"

#include <QLayout>
#include <QWidget>

CloudSetup::CloudSetup(const QString& startFolder, CloudPanelHost host, QWidget* area, QString& note)
    : m_browser(std::make_unique<cloud::CloudBrowser>(startFolder, cloud::cloudSettingsFor(startFolder, &note))),
      m_panel(new CloudBrowserPanel(*m_browser, std::move(host), area))
{
    area->layout()->addWidget(m_panel);
}

CloudSetup::~CloudSetup()
{
    delete m_panel;
}
