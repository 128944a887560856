#include "ApplicationWindows.h"
#include "CryvaultApplication.h"
#include "MainWindow.h"

#include "lan/TerminationSignals.h"

int main(int argc, char** argv)
{
    CryvaultApplication app(argc, argv);
    // Ended by a signal, the windows still close in order and take what
    // they were receiving with them.
    lan::TerminationSignals::quitOnTermination();
    ApplicationWindows windows;
    MainWindow& mainWindow = windows.mainWindow();
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit);
    mainWindow.show();
    return app.exec();
}
