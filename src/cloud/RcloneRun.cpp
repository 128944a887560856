/*
 * Runs one rclone process and turns its end into a single ended signal. Stderr is split into lines
 * as it arrives and forwarded; stdout is gathered whole. On exit the kept stderr lines become the
 * failure reason. finish lets only the first of a start failure, a stop or the exit emit ended,
 * and sets failure() before the signal, so handlers can read it.
 */
#include "cloud/RcloneRun.h"

#include "cloud/RcloneOutput.h"

namespace cloud {
namespace {

// Keeps a runaway stderr from filling memory; only the closing lines matter.
constexpr qsizetype MaxKeptErrorLines = 200;

QString missingRcloneMessage(const QString& program)
{
    return QStringLiteral("rclone (%1) could not be started; install the package \"rclone\" "
                          "(e.g. apt-get install rclone) to reach cloud storage")
        .arg(program);
}

} // namespace

RcloneRun::RcloneRun(QString program, QStringList arguments, QProcessEnvironment environment, QObject* parent)
    : QObject(parent),
      m_program(std::move(program)),
      m_arguments(std::move(arguments))
{
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    // With stdin on the null device, any question rclone asks reads end of input at once instead
    // of waiting.
    m_process.setStandardInputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { m_stdout += m_process.readAllStandardOutput(); });
    connect(&m_process, &QProcess::readyReadStandardError, this, &RcloneRun::readErrors);
    // Only FailedToStart is handled here; a crash ends in finished, which reports it.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false, missingRcloneMessage(m_program));
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // The final reads take output that came after the last readyRead signals, before the
        // result is judged.
        m_stdout += m_process.readAllStandardOutput();
        readErrors();
        // A closing stderr line without a newline still counts and is forwarded.
        if (!m_pendingError.isEmpty()) {
            m_stderrLines.append(m_pendingError);
            emit errorLine(m_pendingError);
            m_pendingError.clear();
        }
        // A stop is reported as "cancelled" even though the kill makes the exit look like a crash.
        if (m_stopped) {
            finish(false, QStringLiteral("cancelled"));
        } else if (status != QProcess::NormalExit) {
            finish(false, QStringLiteral("rclone stopped unexpectedly"));
        } else if (exitCode != 0) {
            QString reason = RcloneOutput::failureMessage(m_stderrLines);
            if (reason.isEmpty())
                reason = QStringLiteral("rclone ended with exit code %1").arg(exitCode);
            finish(false, reason);
        } else {
            finish(true, {});
        }
    });
}

RcloneRun::~RcloneRun()
{
    // A client that goes away leaves no rclone behind.
    m_process.disconnect(this);
    // Signals were cut off above, so killing here emits no ended; the short wait keeps the process
    // from outliving the object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void RcloneRun::start()
{
    m_process.start();
}

void RcloneRun::stop()
{
    m_stopped = true;
    // When nothing runs (never started or already over), finish is called directly; after an
    // earlier end it does nothing.
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
    else
        finish(false, QStringLiteral("cancelled"));
}

void RcloneRun::readErrors()
{
    m_pendingError += m_process.readAllStandardError();
    qsizetype newline = 0;
    // Only complete lines are taken: "ab\ncd" gives the line "ab" and keeps "cd" until its newline
    // arrives.
    while ((newline = m_pendingError.indexOf('\n')) >= 0) {
        QByteArray line = m_pendingError.left(newline);
        m_pendingError.remove(0, newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_stderrLines.append(line);
        // Only the newest MaxKeptErrorLines lines are kept, oldest dropped first; each line is
        // still emitted.
        if (m_stderrLines.size() > MaxKeptErrorLines)
            m_stderrLines.removeFirst();
        emit errorLine(line);
    }
}

void RcloneRun::finish(bool success, const QString& failure)
{
    // The first end wins: a finished after FailedToStart, or a stop after the end, emits nothing
    // more.
    if (m_ended)
        return;
    m_ended = true;
    m_failure = failure;
    emit ended(success);
}

} // namespace cloud
