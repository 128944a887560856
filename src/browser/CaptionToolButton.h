#pragma once

#include <QString>

class QToolButton;
class QWidget;

// The compact text-only buttons of the browsing tool bars (the Select tab,
// Display Files): named for tests and for screen readers by their caption.
QToolButton* captionToolButton(QWidget* parent, const char* objectName, const QString& caption, const QString& tip);
