#pragma once

#include <QObject>

class QSocketNotifier;

// A session's end reaches the application as a signal (SIGTERM at logout or
// shutdown; SIGHUP when its terminal goes; SIGINT for Ctrl+C), which would
// otherwise end the process on the spot: without the window's place stored
// and without the stores' normal close. The handler only writes a byte to a
// pipe, the one thing a signal handler may safely do; the byte wakes the
// event loop, which emits `received` like any other request to close.
//
// After the first signal the default action is back in force, so a second
// one still ends a process that does not close. One instance at a time.
// Does nothing on systems without these signals.
class SessionEndSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionEndSignals(QObject* parent = nullptr);
    ~SessionEndSignals() override;

signals:
    void received();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};
