/*
 * Helpers for the cloud tests: they write and read files, make repeatable test data, and start
 * rclone as a local WebDAV or SFTP server. WebDavServer and ServedRemote each start a child
 * process with port 0 and read its merged output until rclone names the address it bound. If no
 * address shows up, the output and the process error are kept for the test to report. ServedRemote
 * then turns that port, and for SFTP an obscured password, into an rclone configuration section.
 */
#include "support/TestRemotes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

bool rcloneInstalled()
{
    // Looks the program up on PATH only.
    return !QStandardPaths::findExecutable("rclone").isEmpty();
}

bool writeTokenFile(const QString& folder, const QString& fileName, const QList<QPair<QString, QString>>& options)
{
    // For options {("a", "b")} the text is "[TOKENS]\na = b\n".
    QByteArray text = "[TOKENS]\n";
    for (const auto& [key, value] : options)
        text += key.toUtf8() + " = " + value.toUtf8() + '\n';
    return writeBytes(QDir(folder).filePath(fileName), text);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // WriteOnly truncates an existing file. The result is true only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray patternBytes(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is cast to quint8 first, so a negative char still gives a defined state. The same
    // size and seed always give the same bytes.
    quint32 state = static_cast<quint8>(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top eight bits of the state are kept because they vary more than the low bits of
        // this kind of generator.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

WebDavServer::WebDavServer(const QString& root)
{
    m_process.setProgram("rclone");
    // Port 0 lets the system choose a free port, and "--config /dev/null" keeps any user
    // configuration out.
    m_process.setArguments({"serve", "webdav", root, "--addr", "127.0.0.1:0", "--config", "/dev/null"});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    static const QRegularExpression started(QStringLiteral("started on \\[?(http://127\\.0\\.0\\.1:\\d+/)"));
    QByteArray output;
    // Output is collected across polls because the start line may arrive in pieces. The wait also
    // ends early if rclone exits.
    const bool up = QTest::qWaitFor(
        [&] {
            output += m_process.readAll();
            const QRegularExpressionMatch match = started.match(QString::fromUtf8(output));
            if (match.hasMatch())
                m_url = match.captured(1);
            return match.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        10000);
    // m_url stays empty unless the line was seen, which is what isRunning checks.
    if (!up || m_url.isEmpty())
        m_error = QString::fromUtf8(output) + m_process.errorString();
}

WebDavServer::~WebDavServer()
{
    kill();
}

void WebDavServer::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits up to five seconds so the killed process is reaped before the object goes away.
        m_process.waitForFinished(5000);
    }
}

ServedRemote::ServedRemote(Kind kind, const QString& root)
    : m_kind(kind)
{
    QStringList arguments{
        "serve", kind == Kind::WebDav ? "webdav" : "sftp", root, "--addr", "127.0.0.1:0", "--config", "/dev/null"};
    if (kind == Kind::Sftp)
        arguments << "--user" << User << "--pass" << Password;
    m_process.setProgram("rclone");
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child before exec, asking the kernel to send SIGKILL when the
    // parent dies.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start();
    // rclone picks the free port itself and says which.
    static const QRegularExpression started(
        QStringLiteral("(?:started on \\[?http://|listening on )127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    const bool up = QTest::qWaitFor(
        [&] {
            output += m_process.readAll();
            const QRegularExpressionMatch match = started.match(QString::fromUtf8(output));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
            return match.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        15000);
    if (!up || m_port <= 0) {
        // The port is reset to zero so that a failed start never reports isRunning.
        m_port = 0;
        m_error = QString::fromUtf8(output) + m_process.errorString();
    }
}

ServedRemote::~ServedRemote()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ServedRemote::configSection(const QString& name) const
{
    if (m_kind == Kind::WebDav)
        return QStringLiteral("[%1]\ntype = webdav\nurl = http://127.0.0.1:%2/\nvendor = other\n")
            .arg(name)
            .arg(m_port);
    // rclone expects the SFTP password obscured, not in plain text.
    return QStringLiteral("[%1]\ntype = sftp\nhost = 127.0.0.1\nport = %2\nuser = %3\npass = %4\n")
        .arg(name)
        .arg(m_port)
        .arg(QLatin1String(User), obscuredPassword(QLatin1String(Password)));
}

QString obscuredPassword(const QString& password)
{
    QProcess process;
    // "--" stops a password that starts with a dash from being read as an option.
    process.start("rclone", {"obscure", "--", password});
    // On timeout the result is an empty string.
    if (!process.waitForFinished(10000))
        return {};
    // trimmed drops the newline rclone prints after the value.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
