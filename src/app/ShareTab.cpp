#include "app/ShareTab.h"

#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
QWidget* area(QWidget* parent, const char* name)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}
} // namespace

ShareTab::ShareTab(QWidget* parent)
    : QWidget(parent),
      m_lanArea(area(this, "ShareLanArea")),
      m_cloudArea(area(this, "ShareCloudArea")),
      m_help(new QPushButton(tr("Help"), this))
{
    m_help->setObjectName(QStringLiteral("TShareHelpBtn"));
    m_help->setAccessibleName(tr("Help"));
    // It works once the Help window exists.
    m_help->setEnabled(false);
    // The cloud tree gets the larger share of the height; the handle lets the
    // user give the previews more.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("ShareSplitter"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_lanArea);
    split->addWidget(m_cloudArea);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}
