#include "CryvaultApplication.h"

#include "core/ErrorReport.h"

#include <QMessageBox>

CryvaultApplication::CryvaultApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Cryvault"));
    ErrorReport::setPresenter([](const QString& text) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
    });
}

CryvaultApplication::~CryvaultApplication()
{
    ErrorReport::setPresenter({});
}

bool CryvaultApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    ErrorReport::run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
