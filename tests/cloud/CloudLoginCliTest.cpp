// `cryvault-cli cloud login` against a loopback stand-in for the service's
// OAuth endpoints: the command prints the local address, a "browser" (this
// test) follows it, and the command writes the token file owner-only.
#include "support/FakeHttpServer.h"
#include "support/TestRemotes.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

#ifndef CRYVAULT_CLI_PATH
#error "CRYVAULT_CLI_PATH must name the cryvault-cli binary"
#endif

namespace {

// Canned token reply from the fake token endpoint. Its access token string must later appear in
// the token file and never in the command's stdout or stderr.
const QByteArray Token =
    R"({"access_token":"AT-cli-0001","token_type":"Bearer","refresh_token":"RT-cli-0001","expires_in":3600})";

// Sends a GET and spins the event loop for up to 15 seconds until the reply finishes, so a fake
// server living in this process can answer. The wait's result is ignored: the caller owns the
// reply and gets it back even if it never finished.
std::unique_ptr<QNetworkReply> fetch(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkRequest request(url);
    // Redirects are not followed, so the caller can read the Location header of the redirect
    // itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 15000);
    return reply;
}

} // namespace

// Each test runs the built cryvault-cli binary as a child process and checks its exit code, what
// it prints and the files it leaves behind.
class CloudLoginCliTest : public QObject {
    Q_OBJECT
private slots:
    // The whole case fails up front, with the shared RcloneMissing message, when rclone is not
    // installed.
    void initTestCase() { QVERIFY2(rcloneInstalled(), RcloneMissing); }
    void loginPrintsTheAddressAndWritesAnOwnerOnlyTokenFile();
    void loginRefusesWhatItDoesNotTake_data();
    void loginRefusesWhatItDoesNotTake();
    void loginRefusesAKeyWithoutItsSecret();
};

void CloudLoginCliTest::loginPrintsTheAddressAndWritesAnOwnerOnlyTokenFile()
{
    QTemporaryDir start;
    // A POST to a /token path whose form body carries code=cli-code gets the token JSON. Any other
    // request gets 400 with invalid_grant, so a wrong code makes the login fail.
    FakeHttpServer oauth([](const FakeHttpServer::Request& request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        if (request.target.startsWith("/token") && form.queryItemValue("code") == "cli-code")
            return FakeHttpServer::Response{200, "application/json", Token};
        return FakeHttpServer::Response{400, "application/json", R"({"error":"invalid_grant"})"};
    });
    // Seeds the config folder with a dropbox.ini whose auth_url and token_url point at the fake
    // server, so the whole sign-in stays on loopback.
    QVERIFY(writeTokenFile(start.path(), "dropbox.ini",
                           {{"type", "dropbox"},
                            {"auth_url", oauth.baseUrl() + "/authorize"},
                            {"token_url", oauth.baseUrl() + "/token"}}));
    const QString tokenFile = QDir(start.path()).filePath("dropbox.ini");
    // Left readable by others: the command narrows it and says so.
    QVERIFY(QFile::setPermissions(tokenFile, QFile::permissions(tokenFile) | QFile::ReadOther));

    QProcess cli;
    cli.start(CRYVAULT_CLI_PATH, {"cloud", "login", "--service", "dropbox", "--config-dir", start.path()});
    QByteArray out;
    QByteArray err;
    const QRegularExpression address(QStringLiteral("^(http://127\\.0\\.0\\.1:\\d+/\\S*)$"),
                                     QRegularExpression::MultilineOption);
    QRegularExpressionMatch match;
    // Output arrives in chunks, so each poll appends to out and err and retries the match on
    // everything read so far. The poll also stops when the process exits, so a failed start is
    // reported at once with all of its output.
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += cli.readAllStandardOutput();
            err += cli.readAllStandardError();
            match = address.match(QString::fromUtf8(out));
            return match.hasMatch() || cli.state() == QProcess::NotRunning;
        },
        20000));
    QVERIFY2(match.hasMatch(), out + err);
    QVERIFY(out.contains("Open this address in a web browser to sign in to Dropbox:"));

    QNetworkAccessManager network;
    // Following the printed address stands in for the browser: the local listener answers with a
    // redirect to the service's /authorize, carrying redirect_uri and state.
    const auto toService = fetch(network, QUrl(match.captured(1)));
    const QUrl authorize = toService->header(QNetworkRequest::LocationHeader).toUrl();
    QCOMPARE(authorize.path(), QString("/authorize"));
    const QUrlQuery asked(authorize);
    // The return trip keeps the decoded redirect_uri but replaces its query with the same state
    // and the code the fake accepts. A different state or code would end the login with an error.
    QUrl back(asked.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    back.setQuery("state=" + asked.queryItemValue("state") + "&code=cli-code");
    fetch(network, back);

    // The stand-in answers from this event loop, so the wait keeps it running.
    QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 20000));
    // Reads again after exit, because output written between the last poll and the exit would
    // otherwise be missed.
    err += cli.readAllStandardError();
    out += cli.readAllStandardOutput();
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY2(out.contains("Signed in; the tokens are in " + tokenFile.toUtf8()), out);
    QVERIFY2(err.contains("dropbox.ini could be read by other users; it is now readable by you only"), err);
    QVERIFY(readBytes(tokenFile).contains("AT-cli-0001"));
    // Only the group and other bits are masked in, and the empty result proves that no one but the
    // owner can read or write the token file.
    QCOMPARE(QFile::permissions(tokenFile)
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(!out.contains("AT-cli-0001") && !err.contains("AT-cli-0001"));
}

// Each argument row is expected to give status 2, while the row naming a config folder that does
// not exist is expected to give 1.
void CloudLoginCliTest::loginRefusesWhatItDoesNotTake_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("no service") << QStringList{"cloud", "login"} << 2;
    QTest::newRow("unknown service") << QStringList{"cloud", "login", "--service", "ftp"} << 2;
    QTest::newRow("a path") << QStringList{"cloud", "login", "docs", "--service", "box"} << 2;
    QTest::newRow("a transfer option") << QStringList{"cloud", "login", "--service", "box", "--progress"} << 2;
    QTest::newRow("missing folder") << QStringList{"cloud", "login",        "--service",
                                                   "box",   "--config-dir", "/nonexistent/cryvault"}
                                    << 1;
}

void CloudLoginCliTest::loginRefusesWhatItDoesNotTake()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QProcess cli;
    cli.start(CRYVAULT_CLI_PATH, arguments);
    // waitForFinished returns false on a 20-second timeout, which fails the row instead of
    // hanging.
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), status);
    QVERIFY(!cli.readAllStandardError().isEmpty());
}

// The cloudapps.ini holds a box client_id but no client_secret. The command must exit 1 with the
// message on stderr, print nothing on stdout and create no boxnetdrive.ini.
void CloudLoginCliTest::loginRefusesAKeyWithoutItsSecret()
{
    QTemporaryDir start;
    QVERIFY(writeBytes(start.filePath("cloudapps.ini"), "[box]\nclient_id = abcdefghijklmnopqrstuvwxyz012345\n"));
    QProcess cli;
    cli.start(CRYVAULT_CLI_PATH, {"cloud", "login", "--service", "box", "--config-dir", start.path()});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(cli.readAllStandardError().contains("Please provide a valid application ID for the Storage component"));
    QVERIFY(cli.readAllStandardOutput().isEmpty());
    QVERIFY(!QFile::exists(start.filePath("boxnetdrive.ini")));
}

// Runs under a QCoreApplication without GUI; its event loop is what qWaitFor spins while the fake
// server and the child process work.
QTEST_GUILESS_MAIN(CloudLoginCliTest)
#include "CloudLoginCliTest.moc"
