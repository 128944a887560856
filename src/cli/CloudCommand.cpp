/*
 * Implements the cloud subcommand of cryvault-cli. runCloud checks the verb, parses the options
 * and creates a QCoreApplication, then runVerb builds a storage client for the chosen service and
 * runs one verb. Each client request is asynchronous: RequestRunner blocks on a local event loop
 * until the finished or failed signal carrying that request's id arrives. Before running a
 * request, the per-verb helpers connect to its result signal (listing, item info, share link or
 * sign-in address) so that the result is captured. Token files that other users can read are
 * narrowed before the client is used, and login narrows the file again after signing in.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "TerminalText.h"

#include "cloud/CloudApplicationKeys.h"
#include "cloud/CloudBrowser.h"
#include "cloud/CloudClients.h"
#include "cloud/CloudNames.h"
#include "cloud/RcloneConfigFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace cli {
namespace {

using cloud::CloudItem;
using cloud::CloudStorage;

// Passes the byte count explicitly, so the whole std::string is converted and not just the part
// before a first NUL byte.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Encodes as UTF-8 and writes with fwrite to the C stdout stream, the same stream that signIn
// flushes, ending every line with a newline.
void printLine(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

// Runs requests of one client to their end on a local event loop and turns
// a failure into the exception main() reports with exit status 1.
class RequestRunner {
public:
    // The connections use m_loop as their context object, so they are dropped when the runner is
    // destroyed. A failure with an empty message is stored as "failed", which keeps m_error
    // non-empty for every failure; run() relies on this to tell a failure from a success. Progress
    // is wired only when withProgress is set.
    RequestRunner(CloudStorage& storage, bool withProgress)
    {
        QObject::connect(&storage, &CloudStorage::finished, &m_loop, [this](quint64 id) { end(id, {}); });
        QObject::connect(&storage, &CloudStorage::failed, &m_loop, [this](quint64 id, const QString& message) {
            end(id, message.isEmpty() ? "failed" : message);
        });
        if (withProgress)
            QObject::connect(&storage, &CloudStorage::transferProgress, &m_loop,
                             [this](quint64, const QString& name, qint64 position, qint64 total) {
                                 showProgress(name, position, total);
                             });
    }

    // Blocks until end() sees this request's id, then throws if the request failed. One runner can
    // run several requests in turn, as delete does with itemAt followed by deleteItem.
    void run(CloudStorage::RequestId request)
    {
        // The client signals from the event loop only, so nothing is missed.
        m_request = request;
        m_loop.exec();
        // The progress line was drawn with \r and no newline, so it is closed here before anything
        // else reaches stderr. The flag is then reset for the next request.
        if (m_progressShown)
            std::fputc('\n', stderr);
        m_progressShown = false;
        if (!m_error.isEmpty())
            throw std::runtime_error(("cryvault-cli cloud: " + m_error).toStdString());
    }

private:
    // Signals carrying another request's id are ignored, so a late finish of an earlier request
    // cannot end the wait for the current one.
    void end(quint64 id, const QString& error)
    {
        if (id != m_request)
            return;
        m_error = error;
        m_loop.quit();
    }

    void showProgress(const QString& name, qint64 position, qint64 total)
    {
        m_progressShown = true;
        // The leading \r redraws the same line each time. With a known total, 512 of 2048 bytes
        // shows 25%. A total of 0 or less shows only the byte count, which also keeps the
        // percentage from dividing by zero.
        const QString line = total > 0 ? QStringLiteral("\r%1: %2 of %3 bytes (%4%)")
                                             .arg(name)
                                             .arg(position)
                                             .arg(total)
                                             .arg(position * 100 / total)
                                       : QStringLiteral("\r%1: %2 bytes").arg(name).arg(position);
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
    }

    QEventLoop m_loop;
    // The id of the request that run() is waiting for; 0 before the first run.
    CloudStorage::RequestId m_request = 0;
    bool m_progressShown = false;
    QString m_error;
};

// Fields are separated by single spaces: d or f, the size, the modification time in UTC ISO form
// or "-" when it is unknown, then the path with its control characters escaped.
QString itemLine(const CloudItem& item)
{
    const QString modified =
        item.modified.isValid() ? item.modified.toUTC().toString(Qt::ISODate) : QStringLiteral("-");
    // A name is the service's, that is anyone's who could share a folder
    // with the user: one item is one line, and nothing in it acts on the terminal.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(item.isFolder ? "d" : "f")
        .arg(item.size)
        .arg(modified, escapeControls(item.path));
}

void listItems(CloudStorage& storage, RequestRunner& runner, const QString& folder)
{
    QList<CloudItem> items;
    // The slot replaces items with each list it receives, so the list of the last delivery is
    // printed once the request finishes. On failure run() throws first and nothing is printed.
    QObject::connect(&storage, &CloudStorage::itemsListed, &storage,
                     [&items](quint64, const QList<CloudItem>& listed) { items = listed; });
    runner.run(storage.listItems(folder));
    for (const CloudItem& item : std::as_const(items))
        printLine(itemLine(item));
}

CloudItem itemAt(CloudStorage& storage, RequestRunner& runner, const QString& path)
{
    CloudItem found;
    // deleteItem takes this full item description instead of a path. If no itemInfoRead arrives
    // before finished, a default-constructed CloudItem is returned.
    QObject::connect(&storage, &CloudStorage::itemInfoRead, &storage,
                     [&found](quint64, const CloudItem& item) { found = item; });
    runner.run(storage.readItemInfo(path));
    return found;
}

void printShareLink(CloudStorage& storage, RequestRunner& runner, const QString& path)
{
    QString link;
    // Prints the link delivered by shareLinkReady, or an empty line if the request finished
    // without delivering one.
    QObject::connect(&storage, &CloudStorage::shareLinkReady, &storage,
                     [&link](quint64, const QString& received) { link = received; });
    runner.run(storage.requestShareLink(path));
    printLine(link);
}

void createFolder(CloudStorage& storage, RequestRunner& runner, const QString& path)
{
    const QString normalised = cloud::normalisedRemotePath(path);
    // Splits the normalised path at its last slash into parent and name: a/b/c gives parent a/b
    // and name c. With no slash, lastIndexOf returns -1, the parent is empty, and mid(0) keeps the
    // whole path as the name.
    const qsizetype slash = normalised.lastIndexOf(u'/');
    runner.run(storage.createFolder(slash < 0 ? QString() : normalised.left(slash), normalised.mid(slash + 1)));
}

cloud::CloudService serviceNamed(const std::string& name)
{
    const auto service = cloud::serviceByCommandName(fromUtf8(name));
    // An unrecognised service name is reported as a usage error, not as a runtime failure.
    if (!service)
        throw UsageError("unknown service '" + name + "' (box, dropbox, gdrive or onedrive)");
    return *service;
}

// The deployer's application keys from cloudapps.ini beside the token
// files, as the window reads them.
cloud::CloudSettings settingsFor(cloud::CloudService service, const QString& configDir)
{
    QString note;
    // A note from reading cloudapps.ini is shown on stderr but does not stop the command. The
    // settings of the requested service are then picked from those of all services.
    const auto all = cloud::cloudSettingsFor(configDir, &note);
    if (!note.isEmpty())
        std::fputs(("cryvault-cli cloud: " + note + u'\n').toUtf8().constData(), stderr);
    return all.at(service);
}

// A token file others can read is narrowed before anything uses it.
void narrowTokenFile(const CloudStorage& storage)
{
    const QString path = storage.tokenFilePath();
    constexpr auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Nothing is done when the token file does not exist yet or has no group or other permission
    // bits. A file with mode 0644, for example, has ReadGroup and ReadOther set and is narrowed. A
    // failure to narrow only produces a warning, and the command goes on.
    if (!QFileInfo::exists(path) || !(QFile::permissions(path) & others))
        return;
    const QString note = cloud::RcloneConfigFile::restrictToOwner(path)
        ? QStringLiteral("cryvault-cli cloud: %1 could be read by other users; it is now "
                         "readable by you only\n")
        : QStringLiteral("cryvault-cli cloud: %1 can be read by other users and could not be "
                         "narrowed; protect it\n");
    std::fputs(note.arg(path).toUtf8().constData(), stderr);
}

// The sign-in of the window's Connect, for a machine without a window: the
// address goes to standard output for the user to open in any browser.
int signIn(CloudStorage& storage, RequestRunner& runner)
{
    // The address is printed as soon as the client produces it, and stdout is flushed, so a user
    // reading through a pipe sees it while run() is still waiting for the sign-in to complete.
    QObject::connect(&storage, &CloudStorage::signInUrlReady, &storage, [&storage](const QUrl& address) {
        printLine(QStringLiteral("Open this address in a web browser to sign in to %1:").arg(storage.serviceName()));
        printLine(address.toString(QUrl::FullyEncoded));
        std::fflush(stdout);
    });
    runner.run(storage.signIn());
    // After a successful sign-in, the token file is restricted to its owner again; if that fails,
    // a runtime error is thrown instead of printing the success message.
    if (!cloud::RcloneConfigFile::restrictToOwner(storage.tokenFilePath()))
        throw std::runtime_error("cryvault-cli cloud: cannot narrow " + storage.tokenFilePath().toStdString());
    printLine(QStringLiteral("Signed in; the tokens are in %1").arg(storage.tokenFilePath()));
    return ExitSuccess;
}

int runVerb(const std::string& verb, const Arguments& a)
{
    // login is handled on its own: it takes no PATH, rejects the transfer options, and requires an
    // existing config folder and a usable application key before any client is made. All other
    // verbs share the code below.
    if (verb == "login") {
        if (!a.positionals().empty())
            throw UsageError("login takes no PATH");
        if (a.value("in") || a.value("out") || a.has("progress"))
            throw UsageError("login takes only --service and --config-dir");
        const auto service = serviceNamed(a.required("service"));
        // --config-dir defaults to the current folder and is made absolute before the folder
        // check.
        const QString configDir = QDir(fromUtf8(a.valueOr("config-dir", "."))).absolutePath();
        if (!QFileInfo(configDir).isDir())
            throw std::runtime_error("cryvault-cli cloud: no such folder: " + configDir.toStdString());
        const cloud::CloudSettings settings = settingsFor(service, configDir);
        if (!cloud::CloudBrowser::hasUsableApplicationKey(settings))
            throw std::runtime_error("cryvault-cli cloud: Please provide a valid application ID for the Storage "
                                     "component (cloudapps.ini: client_id needs its client_secret)");
        const std::unique_ptr<CloudStorage> storage = cloud::makeCloudStorage(service, configDir, settings);
        narrowTokenFile(*storage);
        RequestRunner runner(*storage, false);
        return signIn(*storage, runner);
    }

    // Only ls treats PATH as optional, passing an empty QString when none is given; every other
    // verb requires PATH.
    const QString path = verb == "ls" ? (a.positionals().empty() ? QString() : fromUtf8(a.positionals().front()))
                                      : fromUtf8(a.requiredPositional("PATH"));
    const auto service = serviceNamed(a.required("service"));
    const QString configDir = QDir(fromUtf8(a.valueOr("config-dir", "."))).absolutePath();
    // --in and --out are rejected for the verbs that would ignore them, before any client is
    // created.
    if (verb != "upload" && a.value("in"))
        throw UsageError("--in goes with upload");
    if (verb != "download" && a.value("out"))
        throw UsageError("--out goes with download");

    const std::unique_ptr<CloudStorage> storage =
        cloud::makeCloudStorage(service, configDir, settingsFor(service, configDir));
    narrowTokenFile(*storage);
    RequestRunner runner(*storage, a.has("progress"));
    // The final else handles link, because runCloud accepts only the seven listed verbs and login
    // has already returned above.
    if (verb == "ls")
        listItems(*storage, runner, path);
    else if (verb == "mkdir")
        createFolder(*storage, runner, path);
    else if (verb == "upload")
        runner.run(storage->upload(fromUtf8(a.required("in")), path));
    else if (verb == "download")
        runner.run(storage->download(path, fromUtf8(a.required("out"))));
    else if (verb == "delete")
        runner.run(storage->deleteItem(itemAt(*storage, runner, path)));
    else
        printShareLink(*storage, runner, path);
    return ExitSuccess;
}

int runCloud(const std::vector<std::string>& args)
{
    // The verb is checked against this list before the options are parsed, so an unknown verb is
    // reported as such rather than as an option error.
    static const std::vector<std::string> verbs{"ls", "mkdir", "upload", "download", "delete", "link", "login"};
    if (args.empty())
        throw UsageError("missing verb");
    const std::string& verb = args.front();
    if (std::find(verbs.begin(), verbs.end(), verb) == verbs.end())
        throw UsageError("unknown verb '" + verb + "'");
    const Arguments a =
        Arguments::parse({args.begin() + 1, args.end()}, {{"service", "config-dir", "in", "out"}, {"progress"}, 1});
    // The clients deliver their events through Qt's event loop.
    static int argc = 1;
    static char name[] = "cryvault-cli";
    static char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    return runVerb(verb, a);
}

} // namespace

// Registers the cloud command with its name, one-line summary, usage text and runCloud as its
// entry point.
Command cloudCommand()
{
    return {
        "cloud",
        "sign in, list, create folders, upload, download, delete and share on cloud storage",
        "usage: cryvault-cli cloud ls [PATH] --service SERVICE [--config-dir DIR]\n"
        "       cryvault-cli cloud mkdir|delete|link PATH --service SERVICE [--config-dir DIR]\n"
        "       cryvault-cli cloud upload --in FILE PATH --service SERVICE [--config-dir DIR] [--progress]\n"
        "       cryvault-cli cloud download PATH --out FILE --service SERVICE [--config-dir DIR] [--progress]\n"
        "       cryvault-cli cloud login --service SERVICE [--config-dir DIR]\n"
        "  --service SERVICE  box, dropbox, gdrive or onedrive\n"
        "  --config-dir DIR   the folder holding the service's token file (default: the current folder):\n"
        "                     boxnetdrive.ini, dropbox.ini, gdrive.ini or skydrive.ini\n"
        "  PATH               a path from the account's top, \"/\"-separated; upload: the target folder\n"
        "  --progress         show transfer progress on stderr\n"
        "  ls prints one line per item, at all depths: d or f, size, modification time (ISO 8601), path\n"
        "     (control and format characters as \\uXXXX)\n"
        "  login starts the sign-in, prints the local address to open in a web browser, waits for it\n"
        "        and writes the token file, readable by its owner only\n",
        runCloud,
    };
}

} // namespace cli
