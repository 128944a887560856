#pragma once

#include <QObject>

class QSocketNotifier;

namespace lan {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the event loop,
// so that a process stopped that way still runs its destructors and takes
// its receiving temporaries with it. Only the first call per process
// installs anything; on systems without these signals it does nothing.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Quits the application's event loop on any of the signals. Call once
    // the application object exists.
    static void quitOnTermination();

signals:
    void received(int number);

private:
    explicit TerminationSignals(QObject* parent);
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lan
