/*
 * Starts the application by parsing the command line and handing the files to a window already
 * open for this start folder and user. Otherwise it builds the windows and wires logout, closing
 * and later starts' requests to the main window, then opens the started files. Exit codes: 2 for
 * bad arguments, 1 for a refused hand-over, 0 after help or a delivery.
 */
#include "ApplicationWindows.h"
#include "CryvaultApplication.h"
#include "InstanceChannel.h"
#include "MainWindow.h"
#include "OpenRequest.h"

#include "core/ErrorReport.h"
#include "lan/TerminationSignals.h"

#include <QDir>

#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    // The text is flushed at once so it is out before main returns its exit code.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    CryvaultApplication app(argc, argv);
    const QString startFolder = QDir::currentPath();
    const OpenRequests::Parsed parsed = OpenRequests::fromArguments(app.arguments().mid(1), startFolder);
    if (!parsed.error.isEmpty()) {
        print(stderr, parsed.error + u'\n');
        return 2;
    }
    if (parsed.help) {
        print(stdout, OpenRequests::usage());
        return 0;
    }
    // One window per start folder: a second start hands its files over.
    InstanceChannel channel;
    switch (channel.claim(InstanceChannel::serverName(startFolder, InstanceChannel::currentUser()), parsed.request)) {
    case InstanceChannel::Claim::Delivered: return 0;
    case InstanceChannel::Claim::Refused:
        print(stderr,
              QCoreApplication::translate("OpenRequests",
                                          "The Cryvault window open in this folder did not take the files: "
                                          "close it, or start Cryvault in another folder.")
                  + u'\n');
        return 1;
    case InstanceChannel::Claim::Failed:
        print(stderr,
              QCoreApplication::translate("OpenRequests",
                                          "Later starts in this folder will open windows of "
                                          "their own: no local socket could be set up.")
                  + u'\n');
        // Only later starts are affected: this one still goes on to open its own window, but
        // without a channel to receive their files.
        break;
    case InstanceChannel::Claim::Listening: break;
    }
    // Before the windows: a logout while they are being made still closes
    // normally once the event loop runs, and takes what was arriving over
    // the network with it.
    lan::TerminationSignals sessionEnd;
    ApplicationWindows windows(startFolder);
    MainWindow& mainWindow = windows.mainWindow();
    QObject::connect(&sessionEnd, &lan::TerminationSignals::received, &mainWindow, &QWidget::close);
    // Closing the main window ends the event loop, whatever other windows are still open.
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit);
    QObject::connect(&channel, &InstanceChannel::requestReceived, &mainWindow,
                     [&mainWindow](const OpenRequest& request) {
                         ErrorReport::run([&] { mainWindow.openFiles(request); });
                         // Clearing only the minimized bit keeps a maximized or full-screen state.
                         // Raising and activating then bring the window forward for the
                         // handed-over files.
                         mainWindow.setWindowState(mainWindow.windowState() & ~Qt::WindowMinimized);
                         mainWindow.raise();
                         mainWindow.activateWindow();
                     });
    mainWindow.show();
    // The files this start was given go through the same ErrorReport::run wrapper as those handed
    // over by later starts.
    ErrorReport::run([&] { mainWindow.openFiles(parsed.request); });
    return app.exec();
}
