#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

namespace cloud {

// One run of the rclone program: started with an argument list (never
// through a shell), its stderr read line by line as it comes, its stdout
// kept for the end. Signals arrive on the thread that owns the object.
class RcloneRun : public QObject {
    Q_OBJECT
public:
    RcloneRun(QString program, QStringList arguments, QProcessEnvironment environment, QObject* parent = nullptr);
    ~RcloneRun() override;

    void start();
    // Ends the run; `ended` follows with success false.
    void stop();

    const QByteArray& standardOutput() const { return m_stdout; }
    const QList<QByteArray>& errorLines() const { return m_stderrLines; }
    // Why the run failed, in words; empty after success.
    const QString& failure() const { return m_failure; }

signals:
    void errorLine(const QByteArray& line);
    void ended(bool success);

private:
    void readErrors();
    void finish(bool success, const QString& failure);

    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    QByteArray m_stdout;
    QByteArray m_pendingError;
    QList<QByteArray> m_stderrLines;
    QString m_failure;
    bool m_ended = false;
    bool m_stopped = false;
};

} // namespace cloud
