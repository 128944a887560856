// Sign-in, token refresh and the user agent, with a small HTTP server on the
// loopback interface standing in for the service's OAuth and API endpoints.
#include "cloud/BoxStorage.h"
#include "cloud/CloudSettings.h"
#include "cloud/OneDriveStorage.h"
#include "support/FakeHttpServer.h"
#include "support/RequestRecorder.h"
#include "support/TestRemotes.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace cloud;

namespace {

// The token the code exchange returns; the tests look for its access token in the token file to
// tell which exchange was written.
const QByteArray FirstToken =
    R"({"access_token":"AT-first-0001","token_type":"Bearer","refresh_token":"RT-first-0001","expires_in":3600})";
// Returned only for a refresh with the first refresh token, so finding its access token in the
// file proves the refresh token was traded in.
const QByteArray RefreshedToken =
    R"({"access_token":"AT-second-0002","token_type":"Bearer","refresh_token":"RT-second-0002","expires_in":3600})";

// The OAuth token endpoint: a code or a refresh token buys a token.
FakeHttpServer::Response tokenEndpoint(const FakeHttpServer::Request& request)
{
    // Anything that is not a POST to a path starting with /token, a wrong code, or any other
    // refresh token falls through to the 400 invalid_grant reply.
    if (request.method == "POST" && request.target.startsWith("/token")) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        if (form.queryItemValue("grant_type") == "authorization_code" && form.queryItemValue("code") == "test-code")
            return {200, "application/json", FirstToken};
        if (form.queryItemValue("grant_type") == "refresh_token"
            && form.queryItemValue("refresh_token") == "RT-first-0001")
            return {200, "application/json", RefreshedToken};
    }
    return {400, "application/json", R"({"error":"invalid_grant"})"};
}

// A GET without following redirects; the reply once it has finished.
std::unique_ptr<QNetworkReply> fetch(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkRequest request(url);
    // Manual redirects keep the 3xx reply and its Location header, so the test can read where the
    // listener points the browser instead of following it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 15000);
    return reply;
}

bool ownerOnly(const QString& path)
{
    // True only when no group or other read or write bit is set; execute bits are not checked.
    return !(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

} // namespace

class SignInTest : public QObject {
    Q_OBJECT
private slots:
    // A failing initTestCase stops QtTest from running any test function, so a missing
    // prerequisite ends the run with this message.
    void initTestCase() { QVERIFY2(rcloneInstalled(), RcloneMissing); }
    void signInThroughTheLocalListenerStoresTheToken();
    void cancelledSignInClosesWithoutAToken();
    void refreshTradesTheRefreshToken();
    void refreshWithoutARefreshTokenFails();
    void everyRequestCarriesTheUserAgent();
};

void SignInTest::signInThroughTheLocalListenerStoresTheToken()
{
    QTemporaryDir start;
    FakeHttpServer oauth(tokenEndpoint);
    // Pointing both OAuth URLs at the fake server keeps the whole sign-in on the loopback
    // interface.
    QVERIFY(writeTokenFile(start.path(), "boxnetdrive.ini",
                           {{"auth_url", oauth.baseUrl() + "/authorize"}, {"token_url", oauth.baseUrl() + "/token"}}));
    CloudSettings settings;
    settings.applicationKey = "cryvault-test-app";
    settings.applicationSecret = "cryvault-test-secret";
    BoxStorage box(start.path(), settings);
    RequestRecorder recorder(box);

    const auto request = box.signIn();
    // Waiting on either a sign-in URL or the request ending lets an early failure return at once,
    // and the next line then shows its error.
    QVERIFY(QTest::qWaitFor([&] { return !recorder.signInUrls.isEmpty() || recorder.outcome(request).ended; }, 15000));
    QVERIFY2(!recorder.signInUrls.isEmpty(), qPrintable(recorder.outcome(request).error));
    const QUrl local = recorder.signInUrls.first();
    QCOMPARE(local.host(), QString("127.0.0.1"));

    // What the browser would do: the local listener sends it to the service's
    // authorisation page, which comes back to the listener with a code.
    QNetworkAccessManager network;
    const auto toService = fetch(network, local);
    const QUrl authorize = toService->header(QNetworkRequest::LocationHeader).toUrl();
    // The fake server never receives /authorize itself, because fetch does not follow the
    // redirect; that is why only one request reaches it below.
    QCOMPARE(authorize.port(), int(oauth.port()));
    QCOMPARE(authorize.path(), QString("/authorize"));
    const QUrlQuery asked(authorize);
    QCOMPARE(asked.queryItemValue("client_id"), QString("cryvault-test-app"));
    const QUrl redirect(asked.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    QCOMPARE(redirect.host(), QString("127.0.0.1"));
    QUrl back = redirect;
    // The state is echoed back unchanged, and the code is the one tokenEndpoint accepts.
    back.setQuery("state=" + asked.queryItemValue("state") + "&code=test-code");
    // The returned reply is dropped, and its unique_ptr deletes it at once.
    fetch(network, back);

    const auto& outcome = recorder.wait(request, 20000);
    QVERIFY2(outcome.succeeded, qPrintable(outcome.error));
    QCOMPARE(recorder.tokensReceived, 1);
    // One token and one closing: the listener closes once after a successful exchange.
    QCOMPARE(recorder.signInsClosed, 1);
    QVERIFY(box.loadTokens());
    QVERIFY(box.hasAccessToken());
    const QString path = QDir(start.path()).filePath("boxnetdrive.ini");
    QVERIFY(readBytes(path).contains("AT-first-0001"));
    QVERIFY(readBytes(path).contains("client_id = cryvault-test-app"));
    QVERIFY(ownerOnly(path));

    // The code went to the token endpoint with the application's credentials.
    QCOMPARE(oauth.requests().size(), 1);
    const auto& exchange = oauth.requests().first();
    // Credentials may travel in the form body or in a Basic authorization header; mid(6) skips
    // "Basic ", the rest is decoded, and joining both lets either placement pass.
    const QByteArray credentials =
        exchange.body + QByteArray::fromBase64(exchange.headers.value("authorization").mid(6));
    QVERIFY(exchange.body.contains("code=test-code"));
    QVERIFY(credentials.contains("cryvault-test-app"));
    QVERIFY(credentials.contains("cryvault-test-secret"));
    // The token exchange must carry the same user agent as every other request.
    QCOMPARE(exchange.headers.value("user-agent"), DefaultUserAgent.toUtf8());
}

void SignInTest::cancelledSignInClosesWithoutAToken()
{
    QTemporaryDir start;
    OneDriveStorage oneDrive(start.path(), CloudSettings{});
    RequestRecorder recorder(oneDrive);
    const auto request = oneDrive.signIn();
    // Default settings and no fake server: this test never lets the sign-in get past the local
    // listener.
    QVERIFY(QTest::qWaitFor([&] { return !recorder.signInUrls.isEmpty() || recorder.outcome(request).ended; }, 15000));
    QVERIFY2(!recorder.signInUrls.isEmpty(), qPrintable(recorder.outcome(request).error));
    const QString path = QDir(start.path()).filePath("skydrive.ini");
    // The token file already exists with its section and type, owner-only, before any token has
    // arrived.
    QVERIFY(readBytes(path).contains("[TOKENS]\ntype = onedrive\n"));
    QVERIFY(ownerOnly(path));

    // Cancelling still counts as one closed sign-in, ends the request unsuccessful and leaves the
    // file loadable but without an access token.
    oneDrive.cancelSignIn();
    const auto& outcome = recorder.wait(request);
    QVERIFY(outcome.ended && !outcome.succeeded);
    QCOMPARE(recorder.tokensReceived, 0);
    QCOMPARE(recorder.signInsClosed, 1);
    QVERIFY(oneDrive.loadTokens());
    QVERIFY(!oneDrive.hasAccessToken());
}

void SignInTest::refreshTradesTheRefreshToken()
{
    QTemporaryDir start;
    FakeHttpServer oauth(tokenEndpoint);
    // Its refresh token is the one tokenEndpoint accepts, so the refresh gets RefreshedToken back.
    const QString oldToken = R"({"access_token":"AT-first-0000","token_type":"Bearer","refresh_token":"RT-first-0001",)"
                             R"("expiry":"2099-01-01T00:00:00Z"})";
    QVERIFY(writeTokenFile(start.path(), "boxnetdrive.ini",
                           {{"type", "box"}, {"token_url", oauth.baseUrl() + "/token"}, {"token", oldToken}}));
    CloudSettings settings;
    // A single retry and a short connect timeout keep the failing request to the real service
    // short.
    settings.retries = 1;
    settings.lowLevelRetries = 1;
    settings.connectTimeoutSeconds = 3;
    BoxStorage box(start.path(), settings);
    RequestRecorder recorder(box);
    QVERIFY(box.loadTokens());
    const auto& outcome = recorder.wait(box.refreshAccess(), 30000);
    // Only the ending is checked, since success depends on reaching the real service.
    QVERIFY(outcome.ended);

    // The refresh token was traded in, and the new token is what the file
    // holds now, still owner-only.
    QVERIFY(!oauth.requests().isEmpty());
    const QUrlQuery form(QString::fromUtf8(oauth.requests().first().body));
    QCOMPARE(form.queryItemValue("grant_type"), QString("refresh_token"));
    const QString path = QDir(start.path()).filePath("boxnetdrive.ini");
    QVERIFY(readBytes(path).contains("AT-second-0002"));
    QVERIFY(ownerOnly(path));
    // This machine has no way to the service itself, so the test request
    // after the refresh fails; its message must not carry any token.
    if (!outcome.succeeded) {
        // The old and new tokens, access and refresh, are all checked, since any of them could
        // leak into the message.
        for (const char* secret : {"AT-first-0000", "RT-first-0001", "AT-second-0002", "RT-second-0002"})
            QVERIFY2(!outcome.error.contains(secret), qPrintable(outcome.error));
    }
}

void SignInTest::refreshWithoutARefreshTokenFails()
{
    QTemporaryDir start;
    // A token file with a type but no token at all.
    QVERIFY(writeTokenFile(start.path(), "boxnetdrive.ini", {{"type", "box"}}));
    BoxStorage box(start.path(), CloudSettings{});
    RequestRecorder recorder(box);
    const auto& outcome = recorder.wait(box.refreshAccess());
    QVERIFY(outcome.ended && !outcome.succeeded);
    // The error must tell the user to sign in, not just report a failure.
    QVERIFY(outcome.error.contains("sign in"));
}

void SignInTest::everyRequestCarriesTheUserAgent()
{
    QTemporaryDir start;
    // Every request gets a 404, so both operations fail, but the server still records each
    // request's headers.
    FakeHttpServer service([](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response{404, "text/plain", "not here"};
    });
    QVERIFY(writeTokenFile(start.path(), "boxnetdrive.ini",
                           {{"type", "webdav"}, {"url", service.baseUrl() + "/dav/"}, {"vendor", "other"}}));
    CloudSettings settings;
    settings.retries = 1;
    settings.lowLevelRetries = 1;
    BoxStorage box(start.path(), settings);
    RequestRecorder recorder(box);
    const auto& listing = recorder.wait(box.listItems("somewhere"));
    QVERIFY(listing.ended && !listing.succeeded);
    const auto& upload = recorder.wait(box.createFolder({}, "new"));
    QVERIFY(upload.ended && !upload.succeeded);
    // At least one request per operation; retries may add more, and each is checked.
    QVERIFY(service.requests().size() >= 2);
    for (const auto& request : service.requests())
        QCOMPARE(request.headers.value("user-agent"), DefaultUserAgent.toUtf8());
    // Pins the exact constant, so any change to it fails here as well.
    QCOMPARE(DefaultUserAgent, QString("Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101"));
}

// Builds main around a QCoreApplication with no GUI; the moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(SignInTest)
#include "SignInTest.moc"
