/*
 * Sets the application's name, desktop file name, translations and window icon, and routes error
 * reports to a critical dialog over the active window.
 */
#include "CryvaultApplication.h"

#include "Translations.h"

#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "core/ResourcePaths.h"

#include <QIcon>

CryvaultApplication::CryvaultApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Cryvault"));
    // Lets the desktop match the windows with the menu entry and its icon.
    setDesktopFileName(QStringLiteral("org.cryvault.Cryvault"));
    Translations::install(*this);
    const QString icon = ResourcePaths::locate(QStringLiteral("icons/cryvault.png"));
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
    ErrorReport::setPresenter([](const QString& text) {
        Dialogs::service().tell(QApplication::activeWindow(), DialogService::Severity::Critical,
                                QApplication::applicationName(), text);
    });
}

// Clears the presenter so that no report reaches a dialog once the application is shutting down.
CryvaultApplication::~CryvaultApplication()
{
    ErrorReport::setPresenter({});
}

bool CryvaultApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    // If an exception escapes delivery, run reports it and handled stays false.
    ErrorReport::run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
