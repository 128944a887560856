#pragma once

#include <QObject>

class QSocketNotifier;

namespace lan {

// A process is asked to end by a signal (SIGTERM at logout or shutdown,
// SIGHUP when its terminal goes, SIGINT for Ctrl+C), which would otherwise
// end it on the spot: the window's place not stored, the stores not closed,
// files that were arriving left behind as temporaries. While an instance
// lives, the handler only writes a byte to a pipe, the one thing a signal
// handler may safely do; the byte wakes the event loop, which emits
// `received` like any other request to close.
//
// After the first signal the default action is back in force, so a second
// one still ends a process that does not close. One instance at a time.
// Does nothing on systems without these signals. It lives here because the
// window and cryvault-cli both link the LAN facility, and both need it for
// what arrives over the network.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // For a process without a window: the application's event loop ends
    // with the shell's status for a process ended by that signal, 128 + N.
    // Call once the application object exists.
    static void quitApplicationOnTermination();

signals:
    void received(int number);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lan
