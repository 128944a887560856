#include "WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace WindowAccessibility {

namespace {

// The windows that are shown beside the main window, by class.
constexpr const char* SecondaryWindows[] = {
    "HelpWindow", "GettingStartedWindow", "DisplayFilesWindow", "ViewFilesWindow", "SelectStyleWindow",
};

QAccessibleInterface* secondaryWindow(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return nullptr;
    for (const char* name : SecondaryWindows) {
        // The name comes from the caption (windowTitle) unless one is set.
        if (className == QLatin1String(name))
            return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(secondaryWindow);
        return true;
    }();
    (void)installed;
}

} // namespace WindowAccessibility
