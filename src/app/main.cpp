#include "ApplicationWindows.h"
#include "CryvaultApplication.h"
#include "MainWindow.h"

int main(int argc, char** argv)
{
    CryvaultApplication app(argc, argv);
    ApplicationWindows windows;
    MainWindow& mainWindow = windows.mainWindow();
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit);
    mainWindow.show();
    return app.exec();
}
