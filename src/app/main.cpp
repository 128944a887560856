#include "ApplicationWindows.h"
#include "CryvaultApplication.h"
#include "MainWindow.h"

#include "lan/TerminationSignals.h"

int main(int argc, char** argv)
{
    CryvaultApplication app(argc, argv);
    // Before the windows: a logout while they are being made still closes
    // normally once the event loop runs, and takes what was arriving over
    // the network with it.
    lan::TerminationSignals sessionEnd;
    ApplicationWindows windows;
    MainWindow& mainWindow = windows.mainWindow();
    QObject::connect(&sessionEnd, &lan::TerminationSignals::received, &mainWindow, &QWidget::close);
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit);
    mainWindow.show();
    return app.exec();
}
