/*
 * Implements the lan command with three verbs, listen, send and discover, which runLan picks by
 * the first argument. Each verb first makes one EventLoop, then a TetheringManager set up through
 * LanSettings (password, ports, whether incoming pairings are taken), and for listen and send also
 * a TetheringAppProfile. It then connects lambdas to their signals and runs the loop until a
 * handler calls EventLoop::finish with the exit status. Results go to stdout as tab-separated
 * lines through printLine, diagnostics go to stderr through printError, and text that comes from a
 * peer passes through escapeControls first. The lambdas capture locals by reference, which holds
 * because loop.run() returns before those locals end.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "TerminalText.h"

#include "lan/ReceiveTemporaries.h"
#include "lan/ReceivedFileSaver.h"
#include "lan/ResourceDescription.h"
#include "lan/TetheringAppProfile.h"
#include "lan/TerminationSignals.h"
#include "lan/TetheringManager.h"
#include "lan/WireFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace cli {
namespace {

// The highest port number; it bounds every port option and the port given in --to.
constexpr long long MaxPort = 65535;
// Used when --profile is not given, and always used by send.
const QString DefaultProfileText = QStringLiteral("CryvaultApp1:cryvault-cli");

// The event loop the facility needs; lives for one command.
class EventLoop {
public:
    // Stopped with Ctrl-C or a signal, the loop still ends in order, so
    // a resource that was arriving leaves no temporary behind.
    EventLoop()
        : m_application(m_argc, m_argv)
    {
        lan::TerminationSignals::quitApplicationOnTermination();
    }
    // Blocks in the Qt event loop until finish is called, then returns the status passed there.
    int run() { return QCoreApplication::exec(); }
    // Static, so the signal handlers can end the loop without holding the object;
    // QCoreApplication::exit makes the pending run() return that status.
    static void finish(int status) { QCoreApplication::exit(status); }

private:
    // These are declared before m_application, so they are built before it and destroyed after it;
    // QCoreApplication keeps references to argc and argv for its whole life. m_name holds the
    // twelve characters plus the terminating NUL.
    int m_argc = 1;
    char m_name[13] = "cryvault-cli";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application;
};

// Converts with an explicit length, so bytes after an embedded NUL are kept rather than ending the
// text.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Flushes at once, so a script reading the pipe sees each resource or manager line as soon as it
// is reported rather than when the buffer fills.
void printLine(const QStringList& fields)
{
    const QByteArray line = fields.join(u'\t').toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// Diagnostics go to stderr, so stdout carries only the result lines.
void printError(const QString& message)
{
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

// Reads a port option in the range 0 to 65535 with the given default; 0 is passed on as it is,
// which the help describes as picking a free port.
quint16 portOption(const Arguments& a, const std::string& name, quint16 fallback)
{
    return static_cast<quint16>(a.number(name, fallback, 0, MaxPort));
}

// ---- listen ---------------------------------------------------------------

// What a received resource is saved as: files under their own name, the
// other kinds under their tag and a counter. The saver keeps it inside the
// folder and never replaces or writes through anything already there.
QString saveNameFor(const lan::ResourceDescription& description, int& counter)
{
    using Kind = lan::ResourceDescription::Kind;
    const Kind kind = description.kind();
    if (description.isFile()) {
        // savedName can reject the announced file name by returning it empty; the resource then
        // falls back to the tag-and-counter name below.
        const QString name = lan::ReceivedFileSaver::savedName(description.fileName());
        if (!name.isEmpty())
            return name;
    }
    const QString& tag = description.tag();
    // Example: an untagged Picture with the counter at 2 becomes Resource-3.png, and the first
    // Text tagged Notes becomes Notes-1.txt.
    const QString stem = tag.isEmpty() ? QStringLiteral("Resource") : tag;
    const QString extension = kind == Kind::Picture         ? QStringLiteral(".png")
        : (kind == Kind::Text || kind == Kind::Information) ? QStringLiteral(".txt")
                                                            : QString();
    // Pre-increment on a counter shared by the whole listen run, so numbering starts at 1 and
    // advances only for names built here; files saved under their own name use no number.
    return QStringLiteral("%1-%2%3").arg(stem).arg(++counter).arg(extension);
}

// Receives until the count is reached or the process is told to stop; each resource is saved, then
// acknowledged or refused, then reported.
int runListen(const std::vector<std::string>& args)
{
    const Arguments a =
        Arguments::parse(args, {{"profile", "password", "save-dir", "port", "announce-port", "count"}, {}, 1});
    // Without --count the fallback 0 is kept, which the received handler treats as no limit; a
    // given count must be 1 to 2^40.
    const long long count = a.number("count", 0, 1, 1LL << 40);
    // The current directory is used when --save-dir is absent.
    const QDir folder(fromUtf8(a.valueOr("save-dir", ".")));
    if (!folder.exists())
        throw std::runtime_error("the save folder does not exist: " + folder.path().toStdString());

    // The loop is declared before the manager and the profile, so it is destroyed after them.
    EventLoop loop;
    // Stale receive temporaries are removed from the folder before any new resource can start
    // arriving there.
    lan::ReceiveTemporaries::removeStale(folder.path());
    lan::TetheringManager manager;
    lan::LanSettings settings;
    settings.password = fromUtf8(a.valueOr("password", lan::DefaultPairingPassword.toStdString()));
    settings.listenPort = portOption(a, "port", lan::DefaultListenPort);
    settings.announcePort = portOption(a, "announce-port", lan::DefaultAnnouncePort);
    // Resources arrive in the save folder itself, so its free space is
    // what decides whether one fits.
    settings.receiveFolder = folder.path();
    // The settings are applied before setEnabled, which starts listening with them.
    manager.setSettings(settings);
    lan::TetheringAppProfile profile(&manager);
    profile.setText(fromUtf8(a.valueOr("profile", DefaultProfileText.toStdString())));
    profile.setEnabled(true);
    // The sender hears "done" only once the file is in place.
    profile.setConfirmsReceptions(true);
    // A false return means listening could not start; errorString gives the reason.
    if (!manager.setEnabled(true))
        throw std::runtime_error("cannot listen: " + manager.errorString().toStdString());
    // Printed after enabling, so the ports shown are the ones actually in use, which matters when
    // 0 was given.
    printError(QStringLiteral("listening on port %1, discovery port %2")
                   .arg(manager.listenPort())
                   .arg(manager.announcePort()));

    // received counts every resource handled, saved or not; status becomes a failure once any save
    // fails and is what finish reports.
    long long received = 0;
    int counter = 0;
    int status = ExitSuccess;
    QObject::connect(&manager, &lan::TetheringManager::pairingRefused,
                     [](const QString&, const QString& reason) { printError(escapeControls(reason)); });
    QObject::connect(
        &profile, &lan::TetheringAppProfile::resourceRefused, [](const QString& description, const QString& reason) {
            printError(QStringLiteral("refused %1: %2").arg(escapeControls(description), escapeControls(reason)));
        });
    QObject::connect(&profile, &lan::TetheringAppProfile::resourceReceived, [&](const lan::ReceivedResource& resource) {
        const lan::ResourceDescription description(resource.description);
        const QString name = saveNameFor(description, counter);
        const lan::ReceivedFileSaver::Result saved =
            lan::ReceivedFileSaver::save(*resource.stream, folder.path(), name);
        // On success the sender is told the resource was saved, and one line is printed: the tag
        // or Resource, the escaped saved path, and the announced size.
        if (saved.error.isEmpty()) {
            resource.saved();
            printLine({description.tag().isEmpty() ? QStringLiteral("Resource") : description.tag(),
                       escapeControls(saved.path), QString::number(resource.size)});
        } else {
            // A failed save refuses the resource with the saver's reason, which the sender then
            // reports; the listener keeps running but will exit with failure.
            resource.refused(saved.error);
            printError(QStringLiteral("cannot save %1: %2").arg(escapeControls(name), escapeControls(saved.error)));
            status = ExitFailure;
        }
        // Failed saves count toward --count too: with --count 2 the second resource ends the loop
        // whatever its outcome.
        if (count > 0 && ++received >= count)
            EventLoop::finish(status);
    });
    // Returns the status passed to finish, or the loop's own status when a termination signal
    // stops it.
    return loop.run();
}

// ---- send -----------------------------------------------------------------

lan::RemoteManager targetOf(const std::string& text)
{
    const QString target = fromUtf8(text);
    // Splits at the last colon, so a bracketed IPv6 target such as [fe80::1]:5000 yields the host
    // [fe80::1], whose brackets are removed below.
    const qsizetype colon = target.lastIndexOf(u':');
    bool portOk = false;
    // With no colon (-1) or a leading colon (0), portOk stays false; both give the usage error, as
    // do port 0 and values above 65535.
    const uint port = colon > 0 ? target.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port == 0 || port > MaxPort)
        throw UsageError("--to needs HOST:PORT");
    QString host = target.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // A literal address is used directly; otherwise a blocking name lookup supplies its first
    // address.
    QHostAddress address(host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty())
            throw std::runtime_error("cannot find host " + host.toStdString());
        address = info.addresses().constFirst();
    }
    // Only the address and the port are filled; the two leading members stay empty.
    return {QString(), QString(), address, static_cast<quint16>(port)};
}

int runSend(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(args, {{"to", "password", "description", "in"}, {}, 1});
    // The target is parsed and resolved before the loop exists, so a bad --to fails before
    // anything starts.
    const lan::RemoteManager target = targetOf(a.required("to"));
    const QString description = fromUtf8(a.required("description"));
    auto file = std::make_unique<QFile>(fromUtf8(a.required("in")));
    // sentName only labels messages: it is the file name inside the description when there is one,
    // else the whole description.
    const QString named = lan::ResourceDescription(description).fileName();
    const QString sentName = named.isEmpty() ? description : named;

    EventLoop loop;
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + file->fileName().toStdString() + ": "
                                 + file->errorString().toStdString());
    lan::TetheringManager manager;
    lan::LanSettings settings;
    settings.password = fromUtf8(a.valueOr("password", lan::DefaultPairingPassword.toStdString()));
    // The sender only pairs outward and takes no incoming pairings.
    settings.acceptIncoming = false;
    manager.setSettings(settings);
    lan::TetheringAppProfile profile(&manager);
    profile.setText(DefaultProfileText);
    profile.setEnabled(true);
    if (!manager.setEnabled(true))
        throw std::runtime_error(manager.errorString().toStdString());

    // The first outcome counts: a listener that has its count closes right
    // after acknowledging, and that goodbye must not undo the success.
    bool settled = false;
    // Reports one failure and ends with failure unless an outcome was already settled. Every error
    // path goes through it, so at most one message and one exit status are produced.
    const auto fail = [&settled](const QString& message) {
        if (settled)
            return;
        settled = true;
        printError(message);
        EventLoop::finish(ExitFailure);
    };
    QObject::connect(&manager, &lan::TetheringManager::pairingFailed,
                     [&](const lan::RemoteManager&, const QString& reason) {
                         fail(QStringLiteral("pairing failed: %1").arg(escapeControls(reason)));
                     });
    QObject::connect(&manager, &lan::TetheringManager::remoteManagerShutdown,
                     [&] { fail(QStringLiteral("the peer closed the connection")); });
    QObject::connect(&manager, &lan::TetheringManager::endProfilesDiscovery,
                     [&](const QList<lan::RemoteProfile>& profiles) {
                         // file is moved into SendStream on the first end of profile discovery; a
                         // later one finds it empty and sends nothing again.
                         if (!file)
                             return;
                         if (profiles.isEmpty())
                             return fail(QStringLiteral("the peer offers no profile"));
                         // Sends to the first profile the peer offers; a return of 0 is treated as
                         // a send that did not start, reported through errorString.
                         if (profile.SendStream(profiles.constFirst(), description, std::move(file)) == 0)
                             fail(profile.errorString());
                     });
    QObject::connect(&profile, &lan::TetheringAppProfile::streamSent, [&settled] {
        if (settled)
            return;
        settled = true;
        EventLoop::finish(ExitSuccess);
    });
    QObject::connect(&profile, &lan::TetheringAppProfile::sendFailed,
                     [&](quint32, const QString& message, const QString& refusal) {
                         // An empty refusal means the transfer itself failed; otherwise the
                         // listener refused the resource, and its reason is shown with the sent
                         // name.
                         if (refusal.isEmpty())
                             fail(escapeControls(message));
                         else
                             fail(QStringLiteral("the listener could not save %1: %2")
                                      .arg(escapeControls(sentName), escapeControls(refusal)));
                     });
    // Only pairing is started here; the send waits for endProfilesDiscovery, and the exit waits
    // for streamSent or a failure.
    manager.PairManager(target);
    return loop.run();
}

// ---- discover -------------------------------------------------------------

QList<lan::AnnounceTarget> addressTargets(const std::string& list, quint16 port)
{
    QList<lan::AnnounceTarget> targets;
    // Empty items are skipped, so a,,b or a trailing comma is accepted. Each trimmed item must
    // parse as a literal IP address, not a name, and is paired with the announce port.
    for (const QString& item : fromUtf8(list).split(u',', Qt::SkipEmptyParts)) {
        const QHostAddress address(item.trimmed());
        if (address.isNull())
            throw UsageError("--address needs IP addresses separated by commas");
        targets.append({address, port});
    }
    return targets;
}

int runDiscover(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(args, {{"announce-port", "timeout", "password", "address"}, {}, 1});
    const quint16 announcePort = portOption(a, "announce-port", lan::DefaultAnnouncePort);
    // Seconds from 0 to 3600 become milliseconds: the default 3 gives 3000, and the maximum
    // 3600000 fits in an int.
    const int timeoutMs = static_cast<int>(a.number("timeout", 3, 0, 3600) * 1000);

    EventLoop loop;
    lan::TetheringManager manager;
    lan::LanSettings settings;
    settings.password = fromUtf8(a.valueOr("password", lan::DefaultPairingPassword.toStdString()));
    settings.acceptIncoming = false;
    settings.announcePort = announcePort;
    // Without --address announceTargets keeps its default, which the help describes as broadcast.
    if (const auto list = a.value("address"))
        settings.announceTargets = addressTargets(*list, announcePort);
    manager.setSettings(settings);
    if (!manager.setEnabled(true))
        throw std::runtime_error(manager.errorString().toStdString());

    // found keeps every manager that discovery returned; pending counts pairings whose outcome has
    // not arrived yet.
    QList<lan::RemoteManager> found;
    QStringList pairingFailures;
    int pending = 0;
    const auto printAll = [&] {
        // Only managers whose text equals FamilyManagerText are paired and looked for here; the
        // other managers are still listed below.
        const bool anyFamily = std::any_of(found.cbegin(), found.cend(), [](const lan::RemoteManager& remote) {
            return remote.text == lan::FamilyManagerText;
        });
        if (!anyFamily)
            printError(QStringLiteral("No other Cryvault found on the network"));
        // Profiles are matched to managers by identifier, and each profile's text is added as an
        // extra field after text, address and port.
        const QList<lan::RemoteProfile> profiles = manager.RemoteProfiles();
        for (const lan::RemoteManager& remote : std::as_const(found)) {
            QStringList fields{escapeControls(remote.text), remote.address.toString(), QString::number(remote.port)};
            for (const lan::RemoteProfile& p : profiles) {
                if (p.managerIdentifier == remote.identifier)
                    fields.append(escapeControls(p.text));
            }
            printLine(fields);
        }
        for (const QString& failure : std::as_const(pairingFailures))
            printError(failure);
        // Exits with failure when any pairing failed, for example because of a different password.
        EventLoop::finish(pairingFailures.isEmpty() ? ExitSuccess : ExitFailure);
    };
    const auto onePairingDone = [&] {
        // Called once per pairing outcome, success (end of profile discovery) or failure; the
        // outcome that brings pending to zero prints everything.
        if (--pending == 0)
            printAll();
    };
    QObject::connect(&manager, &lan::TetheringManager::endProfilesDiscovery, onePairingDone);
    QObject::connect(
        &manager, &lan::TetheringManager::pairingFailed, [&](const lan::RemoteManager& remote, const QString& reason) {
            pairingFailures.append(
                QStringLiteral("pairing failed with %1: %2").arg(remote.address.toString(), escapeControls(reason)));
            onePairingDone();
        });
    QObject::connect(&manager, &lan::TetheringManager::endManagersDiscovery,
                     [&](const QList<lan::RemoteManager>& managers) {
                         found = managers;
                         for (const lan::RemoteManager& remote : managers) {
                             // pending is raised before PairManager, so the outcome of this
                             // pairing has a count to take back.
                             if (remote.text == lan::FamilyManagerText) {
                                 ++pending;
                                 manager.PairManager(remote);
                             }
                         }
                         // With no matching manager there is nothing to wait for, so the results
                         // are printed at once.
                         if (pending == 0)
                             printAll();
                     });
    // Only discovery is started here; everything else follows from the signals connected above.
    manager.DiscoverManagers(timeoutMs);
    return loop.run();
}

// Picks the verb runner; each runner receives the full list with the verb still at its front.
int runLan(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError("missing verb: listen, send or discover");
    const std::string& verb = args.front();
    if (verb == "listen")
        return runListen(args);
    if (verb == "send")
        return runSend(args);
    if (verb == "discover")
        return runDiscover(args);
    throw UsageError("unknown verb '" + verb + "'");
}

} // namespace

// Describes the command: its name, a one-line summary, the help text with the notes on secret
// options appended, and runLan as its runner.
Command lanCommand()
{
    return {
        "lan",
        "exchange resources with other copies on the local network",
        "usage: cryvault-cli lan listen [--profile TEXT] [--password P] [--save-dir DIR] [--port N]\n"
        "                               [--announce-port N] [--count N]\n"
        "       cryvault-cli lan send --to HOST:PORT [--password P] --description D --in FILE\n"
        "       cryvault-cli lan discover [--announce-port N] [--timeout SECONDS] [--password P]\n"
        "                                 [--address A,B,...]\n"
        "  listen    receive resources from peers that know the pairing password; prints\n"
        "            one line per resource: tag, saved path, byte count (tab separated);\n"
        "            a name in use gets a number, nothing is replaced\n"
        "  send      pair with the listener at HOST:PORT and send FILE with description D;\n"
        "            exit 0 once the listener has saved it, else 1 with its reason\n"
        "  discover  ask for managers (on --address, else by broadcast) and print one line\n"
        "            per manager: text, address, port, then its profile texts; exit 1\n"
        "            when pairing failed (a different password)\n"
        "  --password P   the pairing password (default: the family's, 4826)\n"
        "  ports: 0 picks a free one; listen reports its ports on stderr\n"
            + secretOptionsHelp({"password"}),
        runLan,
    };
}

} // namespace cli
