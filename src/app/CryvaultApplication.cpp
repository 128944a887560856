#include "CryvaultApplication.h"

#include "ErrorReport.h"

CryvaultApplication::CryvaultApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Cryvault"));
}

bool CryvaultApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    ErrorReport::run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
