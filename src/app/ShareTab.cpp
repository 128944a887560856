#include "app/ShareTab.h"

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
    : QWidget(parent)
    , m_lanArea(area(this, "ShareLanArea"))
    , m_cloudArea(area(this, "ShareCloudArea"))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lanArea, 1);
    layout->addWidget(m_cloudArea, 1);
}
