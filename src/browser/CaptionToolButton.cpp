/*
 * Creates a text-only tool button owned by parent, whose caption is also its accessible name and
 * whose objectName lets tests find it.
 */
#include "CaptionToolButton.h"

#include <QToolButton>

QToolButton* captionToolButton(QWidget* parent, const char* objectName, const QString& caption, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    button->setToolTip(tip);
    return button;
}
