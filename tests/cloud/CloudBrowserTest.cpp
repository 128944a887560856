// The browser's rules against real rclone remotes on this machine: a WebDAV
// remote served by `rclone serve webdav` on a loopback port, written into the
// Dropbox token file of the test's start folder.
#include "cloud/CloudBrowser.h"
#include "support/FakeHttpServer.h"
#include "support/TestRemotes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace cloud;

namespace {

// Holds three folders inside one temporary folder: the start folder for token files, the root the
// WebDAV server serves as the remote, and a local folder for transfer targets. The members are
// initialised in declaration order, so base exists before the three paths are taken from it, and
// the whole tree goes away with base when the test ends.
struct Workspace {
    QTemporaryDir base;
    QString start = base.filePath("start");
    QString root = base.filePath("remote");
    QString local = base.filePath("local");
    Workspace()
    {
        // The constructor makes the folders at once, so every test can write into them before the
        // server or the browser starts.
        for (const QString& folder : {start, root, local})
            QDir().mkpath(folder);
    }
    // Maps a remote path such as "docs/readme.txt" to the file that the server shows under that
    // path.
    QString inRoot(const QString& path) const { return QDir(root).filePath(path); }
    QString tokenFile() const { return QDir(start).filePath("dropbox.ini"); }
};

// Writes size bytes from patternBytes(size, seed) to the given remote path, first making its
// parent folders, and returns those bytes so a test can compare them with what it reads back
// later.
QByteArray plant(const Workspace& w, const QString& path, qsizetype size, char seed)
{
    QDir().mkpath(QFileInfo(w.inRoot(path)).path());
    const QByteArray bytes = patternBytes(size, seed);
    writeBytes(w.inRoot(path), bytes);
    return bytes;
}

// Paths of the model's entries, each with the path of its parent entry.
QStringList treeLines(const CloudItemModel& model, const QModelIndex& parent = {})
{
    // Walks the model depth first and gives one "parent > child" line per entry. A top-level entry
    // has an invalid parent, whose path reads as empty, so it shows up as " > docs".
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << model.data(parent, CloudItemModel::ItemPathRole).toString() + " > "
                + model.data(index, CloudItemModel::ItemPathRole).toString();
        // The recursion adds the lines of a child right after the child's own line. Callers that
        // need a fixed order sort the result.
        lines << treeLines(model, index);
    }
    return lines;
}

// A small PNG: the preview must show the bytes it fetched.
QByteArray pngBytes()
{
    // The preview test compares the previewed file with exactly these bytes.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

} // namespace

// Each test gets a new workspace through init() and ends through cleanup(). Tests that need a
// connected browser call CONNECT_BROWSER, and the other tests build the server, token file and
// browser themselves.
class CloudBrowserTest : public QObject {
    Q_OBJECT
private slots:
    // If rclone is missing, the whole run fails here rather than in every single test.
    void initTestCase() { QVERIFY2(rcloneInstalled(), RcloneMissing); }
    void init();
    void cleanup();

    void connectsAndShowsTheNestedTree();
    void addsAFolderUnderTheSelectedFolder();
    void uploadsWithProgressToTheEnd();
    void downloadsByteExact();
    void deletesAndRemovesTheEntry();
    void previewGoesToAPrivateFolder();
    void stoppedServerIsReportedWithinTenSeconds_data();
    void stoppedServerIsReportedWithinTenSeconds();
    void cancelledUploadEndsAndAllowsTheNext();
    void readableTokenFileIsNarrowedWithANote();
    void unusableApplicationKeyStopsTheConnection();
    void withoutTokensTheSignInStartsAndCanBeCancelled();
    void disconnectWithClearTokensForgetsThem();
    void signingInToAnotherServiceSaysSo();

private:
    // Serves the remote, writes the token file and connects.
    void connectBrowser(const CloudSettings& settings = CloudSettings{});
    // Selects a remote entry through the model as a user would, and checks that the browser
    // reports it as the selected item.
    void select(const QString& path);
    // Gives an empty string when no message has come yet, so a comparison fails cleanly instead of
    // reading past an empty list.
    QString lastMessage() const { return m_messages.isEmpty() ? QString() : m_messages.last(); }

    std::unique_ptr<Workspace> m_w;
    std::unique_ptr<WebDavServer> m_server;
    std::unique_ptr<CloudBrowser> m_browser;
    // Every text the browser sends through its message signal, in order. The lambda set up after
    // each browser is made fills it.
    QStringList m_messages;
};

void CloudBrowserTest::init()
{
    // Each test starts with new, empty folders and no messages left over from the test before.
    m_w = std::make_unique<Workspace>();
    m_messages.clear();
}

void CloudBrowserTest::cleanup()
{
    // The browser goes first, then the server it talks to, and the temporary folders last, after
    // nothing runs on them any more.
    m_browser.reset();
    m_server.reset();
    m_w.reset();
}

void CloudBrowserTest::connectBrowser(const CloudSettings& settings)
{
    // The server serves the workspace's remote folder. If it fails to start, startError() says
    // why.
    m_server = std::make_unique<WebDavServer>(m_w->root);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
    // The token file is named after Dropbox but describes a WebDAV remote, so the browser treats
    // the local server as Dropbox.
    QVERIFY(
        writeTokenFile(m_w->start, "dropbox.ini", {{"type", "webdav"}, {"url", m_server->url()}, {"vendor", "other"}}));
    m_browser = std::make_unique<CloudBrowser>(
        m_w->start, std::map<CloudService, CloudSettings>{{CloudService::Dropbox, settings}});
    connect(m_browser.get(), &CloudBrowser::message, this, [this](const QString& text) { m_messages << text; });
    // With only dropbox.ini in the start folder, Dropbox must be the chosen service.
    QCOMPARE(m_browser->chosenServiceTag(), CloudBrowser::DropboxTag);
    m_browser->connectService();
    // connectService() changes to Connecting before it returns, and the result comes later through
    // the event loop, which qWaitFor keeps running for up to 20 seconds.
    QCOMPARE(m_browser->state(), CloudBrowser::State::Connecting);
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() != CloudBrowser::State::Connecting; }, 20000));
    QCOMPARE(m_browser->state(), CloudBrowser::State::Connected);
    QCOMPARE(lastMessage(), QString("Connected to Dropbox"));
}

// Rebuilds the item that indexOf looks for. isFolder is read from the served folder on disk, which
// is the same tree the browser lists.
void CloudBrowserTest::select(const QString& path)
{
    CloudItem item;
    item.path = path;
    item.isFolder = QFileInfo(m_w->inRoot(path)).isDir();
    const QModelIndex index = m_browser->model()->indexOf(item);
    QVERIFY2(index.isValid(), qPrintable(path));
    m_browser->selectItem(index);
    QVERIFY(m_browser->selectedItem());
    QCOMPARE(m_browser->selectedItem()->path, path);
}

// A failing QVERIFY inside connectBrowser only returns from that helper. The macro checks the
// failure and also returns from the calling test, so the test does not go on with a browser that
// is not connected.
#define CONNECT_BROWSER(...)            \
    do {                                \
        connectBrowser(__VA_ARGS__);    \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

void CloudBrowserTest::connectsAndShowsTheNestedTree()
{
    plant(*m_w, "docs/reports/q1.enc", 1000, 'a');
    plant(*m_w, "docs/readme.txt", 12, 'b');
    // The tree has six entries in all: docs, docs/reports, q1.enc, readme.txt, top.bin and the
    // empty photos folder. The empty folder must be listed too.
    plant(*m_w, "top.bin", 70, 'c');
    QDir().mkpath(m_w->inRoot("photos"));
    CONNECT_BROWSER();
    QStringList lines = treeLines(*m_browser->model());
    lines.sort();
    QCOMPARE(lines,
             QStringList({" > docs", " > photos", " > top.bin", "docs > docs/readme.txt", "docs > docs/reports",
                          "docs/reports > docs/reports/q1.enc"}));
    QCOMPARE(m_browser->model()->nodeCount(), 6);
    select("docs/reports/q1.enc");
    // The size comes from the listing: the 1000 bytes planted above.
    QCOMPARE(m_browser->selectedItem()->size, 1000);
    QVERIFY(!CloudBrowser::detailsDate(*m_browser->selectedItem()).isEmpty());
}

void CloudBrowserTest::addsAFolderUnderTheSelectedFolder()
{
    QDir().mkpath(m_w->inRoot("docs"));
    plant(*m_w, "docs/a.txt", 3, 'a');
    CONNECT_BROWSER();
    // addFolder works in the background, and treeFilled marks the refilled tree in which the new
    // folder must show up.
    QSignalSpy filled(m_browser.get(), &CloudBrowser::treeFilled);
    select("docs");
    // The name has a space in it, and it must reach the server unchanged as "docs/Neue Ablage".
    m_browser->addFolder("Neue Ablage");
    QVERIFY(filled.wait(20000));
    QVERIFY(QFileInfo(m_w->inRoot("docs/Neue Ablage")).isDir());
    CloudItem added;
    added.path = "docs/Neue Ablage";
    added.isFolder = true;
    QVERIFY(m_browser->model()->indexOf(added).isValid());
    QCOMPARE(m_browser->model()->indexOf(added).parent().data(CloudItemModel::ItemPathRole).toString(),
             QString("docs"));
    QCOMPARE(m_messages.at(m_messages.size() - 1), QString("Folder Neue Ablage added"));

    // With a file selected the folder goes to the top.
    select("docs/a.txt");
    // Unlike upload, where a selected file stands for its folder, a new folder goes to the top
    // here and not into docs.
    m_browser->addFolder("top");
    QVERIFY(filled.wait(20000));
    QVERIFY(QFileInfo(m_w->inRoot("top")).isDir());
}

void CloudBrowserTest::uploadsWithProgressToTheEnd()
{
    QDir().mkpath(m_w->inRoot("inbox"));
    plant(*m_w, "inbox/old.txt", 5, 'o');
    CONNECT_BROWSER();
    // The two sizes differ (2,500,000 and 3,000 bytes), so each progress step can be told apart by
    // its total.
    const QByteArray first = patternBytes(2500000, 'u');
    const QByteArray second = patternBytes(3000, 'v');
    const QString firstFile = QDir(m_w->local).filePath("report.pdf.enc");
    const QString secondFile = QDir(m_w->local).filePath("key.txt");
    QVERIFY(writeBytes(firstFile, first));
    QVERIFY(writeBytes(secondFile, second));
    QSignalSpy progress(m_browser.get(), &CloudBrowser::transferProgress);
    QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
    QSignalSpy started(m_browser.get(), &CloudBrowser::transferStarted);
    // A selected file stands for its folder; the target stays the one of the
    // first file although the tree is refilled after each.
    select("inbox/old.txt");
    m_browser->upload({firstFile, secondFile});
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::Upload);
    // Both files must end within 30 seconds, each with success true.
    QVERIFY(QTest::qWaitFor([&] { return ended.size() == 2; }, 30000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(ended.at(1).at(0).toBool(), true);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(0).at(0).toString(), QString("report.pdf.enc"));
    QVERIFY(!progress.isEmpty());
    qint64 previous = -1;
    bool reachedFirstEnd = false;
    // Steps whose total is 2,500,000 belong to the large file. Their position must never go back,
    // and one of them must reach the total. Every step, of either file, must keep position at or
    // below total.
    for (const auto& step : progress) {
        const qint64 position = step.at(0).toLongLong();
        const qint64 total = step.at(1).toLongLong();
        QVERIFY(position <= total);
        if (total == first.size()) {
            QVERIFY(position >= previous);
            previous = position;
            reachedFirstEnd = reachedFirstEnd || position == total;
        }
    }
    QVERIFY2(reachedFirstEnd, "the progress of the large file never reached its end");
    // The last step belongs to the second file and stands at its full 3000 of 3000.
    QCOMPARE(progress.last().at(0).toLongLong(), second.size());
    QCOMPARE(progress.last().at(1).toLongLong(), second.size());
    QCOMPARE(readBytes(m_w->inRoot("inbox/report.pdf.enc")), first);
    QCOMPARE(readBytes(m_w->inRoot("inbox/key.txt")), second);
    QVERIFY(m_messages.contains("File report.pdf.enc uploaded"));
    // The tree is refilled after the transfers, so the uploaded key.txt may show up in the model
    // only after the transfer has ended.
    QVERIFY(QTest::qWaitFor(
        [&] {
            CloudItem uploaded;
            uploaded.path = "inbox/key.txt";
            return m_browser->model()->indexOf(uploaded).isValid();
        },
        20000));

    // Without a selected entry nothing is uploaded.
    m_browser->selectItem({});
    // With the selection cleared, upload() starts nothing and only leaves a message.
    m_browser->upload({firstFile});
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::None);
    QCOMPARE(lastMessage(), QString("Select the folder to upload into."));
}

void CloudBrowserTest::downloadsByteExact()
{
    const QByteArray bytes = plant(*m_w, "docs/archive.zip", 1500000, 'q');
    CONNECT_BROWSER();
    const QString target = QDir(m_w->local).filePath("archive.zip");
    // A file already at the target holds other content, and the download must replace it
    // completely.
    QVERIFY(writeBytes(target, "an older file"));
    select("docs/archive.zip");
    QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
    QSignalSpy progress(m_browser.get(), &CloudBrowser::transferProgress);
    m_browser->download(*m_browser->selectedItem(), target);
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::Download);
    // The download of 1,500,000 bytes must end within 20 seconds, with success true.
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), true);
    QCOMPARE(readBytes(target), bytes);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), bytes.size());
    QCOMPARE(lastMessage(), QString("File archive.zip downloaded"));
    // Hidden entries are listed too, so no temporary or partial file may stay next to the
    // download.
    QCOMPARE(QDir(m_w->local).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"archive.zip"});
}

void CloudBrowserTest::deletesAndRemovesTheEntry()
{
    plant(*m_w, "old/one.enc", 10, '1');
    plant(*m_w, "old/deeper/two.enc", 10, '2');
    plant(*m_w, "keep/three.enc", 10, '3');
    CONNECT_BROWSER();
    // The six entries are old, old/one.enc, old/deeper, old/deeper/two.enc, keep and
    // keep/three.enc.
    QCOMPARE(m_browser->model()->nodeCount(), 6);
    select("old");
    m_browser->deleteItem(*m_browser->selectedItem());
    // Deleting is finished when the browser no longer has a selected item, since the deleted entry
    // can't stay selected.
    QVERIFY(QTest::qWaitFor([&] { return !m_browser->selectedItem(); }, 20000));
    QVERIFY(!QFileInfo::exists(m_w->inRoot("old")));
    QVERIFY(QFileInfo::exists(m_w->inRoot("keep/three.enc")));
    // The folder's entry went with everything under it.
    QCOMPARE(m_browser->model()->nodeCount(), 2);
    QStringList lines = treeLines(*m_browser->model());
    QCOMPARE(lines, QStringList({" > keep", "keep > keep/three.enc"}));
    QCOMPARE(lastMessage(), QString("old deleted"));
}

void CloudBrowserTest::previewGoesToAPrivateFolder()
{
    const QByteArray picture = pngBytes();
    QDir().mkpath(m_w->inRoot("photos"));
    // The name has an upper-case extension that does not match the PNG content, and a preview is
    // still expected.
    QVERIFY(writeBytes(m_w->inRoot("photos/photo.JPEG"), picture));
    plant(*m_w, "photos/notes.txt", 20, 'n');
    // The process's current folder must stay untouched.
    const QString previous = QDir::currentPath();
    // The current folder is set to the local folder, so a preview written to a relative path would
    // land there and fail the isEmpty check further down.
    QDir::setCurrent(m_w->local);
    CONNECT_BROWSER();
    QSignalSpy preview(m_browser.get(), &CloudBrowser::previewChanged);
    select("photos/photo.JPEG");
    QVERIFY(QTest::qWaitFor([&] { return !preview.isEmpty() && !preview.last().first().toString().isEmpty(); }, 20000));
    const QString shown = preview.last().first().toString();
    QCOMPARE(readBytes(shown), picture);
    // The preview must be neither in the process's current folder nor in the start folder that
    // holds the tokens.
    QVERIFY(!shown.startsWith(m_w->local));
    QVERIFY(!shown.startsWith(m_w->start));
    const QFileInfo folder(QFileInfo(shown).path());
    // The folder that holds the preview must give group and others neither read nor search access.
    QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    QVERIFY(QDir(m_w->local).isEmpty());

    preview.clear();
    select("photos/notes.txt");
    // For a text file the browser sends one empty path at once, with no wait, which clears the
    // preview.
    QCOMPARE(preview.size(), 1);
    QVERIFY(preview.first().first().toString().isEmpty());
    QDir::setCurrent(previous);
}

void CloudBrowserTest::stoppedServerIsReportedWithinTenSeconds_data()
{
    // One row breaks a running upload and the other a new connection, both against a server that
    // has been stopped.
    QTest::addColumn<QString>("operation");
    QTest::newRow("upload") << "upload";
    QTest::newRow("connect") << "connect";
}

void CloudBrowserTest::stoppedServerIsReportedWithinTenSeconds()
{
    // The settings a window gets, not the tests' fast-failing ones.
    QFETCH(QString, operation);
    QDir().mkpath(m_w->inRoot("inbox"));
    CONNECT_BROWSER();
    const QString file = QDir(m_w->local).filePath("report.enc");
    QVERIFY(writeBytes(file, patternBytes(200000, 'r')));
    select("inbox");
    // The server is killed after the connection, so the browser still counts as Connected when the
    // next request is made.
    m_server->kill();
    m_messages.clear();
    // The waits below allow 15 seconds. The check after them needs less than 10, so a slow report
    // still fails, and the failure shows the time it took.
    QElapsedTimer clock;
    clock.start();
    if (operation == "upload") {
        QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
        m_browser->upload({file});
        QVERIFY(ended.wait(15000));
        QCOMPARE(ended.first().first().toBool(), false);
        // A failed upload does not disconnect the browser.
        QCOMPARE(m_browser->state(), CloudBrowser::State::Connected);
    } else {
        // Reconnecting to the stopped server must end in Disconnected.
        m_browser->disconnectService(false);
        m_browser->connectService();
        QVERIFY(QTest::qWaitFor([&] { return m_browser->state() == CloudBrowser::State::Disconnected; }, 15000));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_messages.isEmpty());
    // Both cases must give the same message, starting with the cause of the failure.
    QVERIFY2(lastMessage().startsWith("Dropbox cannot be reached (connection refused)"), qPrintable(lastMessage()));
}

void CloudBrowserTest::cancelledUploadEndsAndAllowsTheNext()
{
    CloudSettings slow;
    // At 256K per second the 3,000,000 bytes take more than eleven seconds, so the upload is still
    // running when it is cancelled.
    slow.bandwidthLimit = "256K";
    QDir().mkpath(m_w->inRoot("inbox"));
    CONNECT_BROWSER(slow);
    const QString file = QDir(m_w->local).filePath("slow.bin");
    QVERIFY(writeBytes(file, patternBytes(3000000, 's')));
    select("inbox");
    QSignalSpy progress(m_browser.get(), &CloudBrowser::transferProgress);
    QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
    m_browser->upload({file});
    // Cancelling after the first progress step means rclone is really sending data at that point.
    QVERIFY(QTest::qWaitFor([&] { return !progress.isEmpty(); }, 10000));
    QElapsedTimer clock;
    clock.start();
    m_browser->cancelTransfer();
    // The cancelled upload must end within five seconds, with success false and no transfer left
    // running.
    QVERIFY(ended.wait(5000));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(ended.first().first().toBool(), false);
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::None);
    QVERIFY(m_messages.contains("Upload of slow.bin cancelled"));
    QCOMPARE(m_browser->state(), CloudBrowser::State::Connected);
    // The browser is free for the next request.
    m_browser->addFolder("after");
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(m_w->inRoot("inbox/after")).isDir(); }, 20000));
}

void CloudBrowserTest::readableTokenFileIsNarrowedWithANote()
{
    m_server = std::make_unique<WebDavServer>(m_w->root);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
    QVERIFY(
        writeTokenFile(m_w->start, "dropbox.ini", {{"type", "webdav"}, {"url", m_server->url()}, {"vendor", "other"}}));
    // The token file is made readable by group and others before the browser reads it.
    QVERIFY(QFile::setPermissions(m_w->tokenFile(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // With an empty settings map, the browser must still connect to Dropbox.
    m_browser = std::make_unique<CloudBrowser>(m_w->start, std::map<CloudService, CloudSettings>{});
    connect(m_browser.get(), &CloudBrowser::message, this, [this](const QString& text) { m_messages << text; });
    m_browser->connectService();
    // The user bits are masked out, because Qt reports them for the user running the test. The
    // remaining bits must be owner read and write only.
    QCOMPARE(QFile::permissions(m_w->tokenFile()) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!m_messages.isEmpty());
    // The note about the narrowed permissions must come first, before any message about the
    // connection.
    QCOMPARE(m_messages.first(), QString("dropbox.ini could be read by other users; it is now readable by you only."));
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() == CloudBrowser::State::Connected; }, 20000));
}

void CloudBrowserTest::unusableApplicationKeyStopsTheConnection()
{
    // The remote is of type local, so nothing is served. The connection has to stop at the key
    // check.
    QVERIFY(writeTokenFile(m_w->start, "dropbox.ini", {{"type", "local"}}));
    CloudSettings keyWithoutSecret;
    keyWithoutSecret.applicationKey = "abcdefghijklmno";
    m_browser = std::make_unique<CloudBrowser>(
        m_w->start, std::map<CloudService, CloudSettings>{{CloudService::Dropbox, keyWithoutSecret}});
    connect(m_browser.get(), &CloudBrowser::message, this, [this](const QString& text) { m_messages << text; });
    QSignalSpy states(m_browser.get(), &CloudBrowser::stateChanged);
    m_browser->connectService();
    // A key with no secret gives exactly one message and no attempt to connect.
    QCOMPARE(m_messages, QStringList{"Please provide a valid application ID for the Storage component"});
    QCOMPARE(m_browser->state(), CloudBrowser::State::Disconnected);
    // Exactly two state changes are seen while the state ends up Disconnected.
    QCOMPARE(states.size(), 2);

    struct Case {
        const char* key;
        const char* secret;
        bool usable;
    };
    // An empty key with an empty secret, and a key with a secret, are usable. A blank or a line
    // break in the key or in the secret makes the pair unusable.
    for (const Case& c : {Case{"", "", true}, Case{"abcdefghijklmno", "s3cret", true}, Case{"abc def", "s", false},
                          Case{"abc\n", "s", false}, Case{"abc", " ", false}}) {
        CloudSettings settings;
        settings.applicationKey = c.key;
        settings.applicationSecret = c.secret;
        QVERIFY2(CloudBrowser::hasUsableApplicationKey(settings) == c.usable, c.key);
    }
}

void CloudBrowserTest::withoutTokensTheSignInStartsAndCanBeCancelled()
{
    // A service remote without a token: the test fails, there is no refresh
    // token, so the sign-in starts on rclone's local address.
    FakeHttpServer oauth([](const FakeHttpServer::Request&) {
        // Every request to the fake OAuth server gets 400 invalid_grant, so no token can ever be
        // issued.
        return FakeHttpServer::Response{400, "application/json", R"({"error":"invalid_grant"})"};
    });
    QVERIFY(writeTokenFile(m_w->start, "dropbox.ini",
                           {{"type", "dropbox"},
                            {"auth_url", oauth.baseUrl() + "/authorize"},
                            {"token_url", oauth.baseUrl() + "/token"}}));
    CloudSettings settings;
    // One retry at each level makes the failed token request give up quickly.
    settings.retries = 1;
    settings.lowLevelRetries = 1;
    m_browser = std::make_unique<CloudBrowser>(
        m_w->start, std::map<CloudService, CloudSettings>{{CloudService::Dropbox, settings}});
    connect(m_browser.get(), &CloudBrowser::message, this, [this](const QString& text) { m_messages << text; });
    QSignalSpy address(m_browser.get(), &CloudBrowser::signInAddress);
    m_browser->connectService();
    // The wait also ends on Disconnected, so a failed sign-in stops at once instead of waiting 20
    // seconds. The messages collected are then shown as the reason.
    QVERIFY(QTest::qWaitFor(
        [&] { return !address.isEmpty() || m_browser->state() == CloudBrowser::State::Disconnected; }, 20000));
    QVERIFY2(!address.isEmpty(), qPrintable(m_messages.join(" | ")));
    QCOMPARE(m_browser->state(), CloudBrowser::State::SigningIn);
    // The sign-in address points to the loopback address 127.0.0.1.
    QCOMPARE(address.first().first().toUrl().host(), QString("127.0.0.1"));
    m_browser->cancelSignIn();
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() == CloudBrowser::State::Disconnected; }, 10000));
    QCOMPARE(lastMessage(), QString("The sign-in was cancelled; Dropbox is not connected."));
    // After the cancel, the browser holds no sign-in.
    QVERIFY(!m_browser->isAuthenticated());
}

void CloudBrowserTest::disconnectWithClearTokensForgetsThem()
{
    CONNECT_BROWSER();
    const QString token = R"({"access_token":"AT-keep-out","token_type":"bearer"})";
    // A token line is added to the token file of the connected WebDAV remote.
    QVERIFY(writeBytes(m_w->tokenFile(), readBytes(m_w->tokenFile()) + "token = " + token.toUtf8() + "\n"));
    // With false, disconnecting empties the tree but leaves the token in the file.
    m_browser->disconnectService(false);
    QVERIFY(readBytes(m_w->tokenFile()).contains("AT-keep-out"));
    QCOMPARE(m_browser->model()->rowCount(), 0);
    QCOMPARE(m_browser->state(), CloudBrowser::State::Disconnected);
    // The token line left in the file does not stop the next connection.
    m_browser->connectService();
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() == CloudBrowser::State::Connected; }, 20000));
    m_browser->disconnectService(true);
    // With true, the token goes but the rest of the remote's entry stays.
    QVERIFY(!readBytes(m_w->tokenFile()).contains("AT-keep-out"));
    QVERIFY(readBytes(m_w->tokenFile()).contains("type = webdav"));
}

// Dropbox was connected, then Google Drive asks for a sign-in: the line no
// longer says "Connected to Dropbox" but what is going on now.
void CloudBrowserTest::signingInToAnotherServiceSaysSo()
{
    // As in the sign-in test, every token request fails, so the Google Drive connection must start
    // a sign-in.
    FakeHttpServer oauth([](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response{400, "application/json", R"({"error":"invalid_grant"})"};
    });
    QVERIFY(writeTokenFile(
        m_w->start, "gdrive.ini",
        {{"type", "drive"}, {"auth_url", oauth.baseUrl() + "/authorize"}, {"token_url", oauth.baseUrl() + "/token"}}));
    // The file is readable by its owner only, so the browser has no permission note to add in
    // front of the messages compared below.
    QVERIFY(QFile::setPermissions(QDir(m_w->start).filePath("gdrive.ini"), QFile::ReadOwner | QFile::WriteOwner));
    CloudSettings settings;
    settings.retries = 1;
    settings.lowLevelRetries = 1;
    // Dropbox is connected first, so "Connected to Dropbox" is the last message before the service
    // is switched.
    CONNECT_BROWSER(settings);
    m_browser->disconnectService(false);
    m_browser->chooseService(CloudBrowser::GoogleDriveTag);
    QSignalSpy address(m_browser.get(), &CloudBrowser::signInAddress);
    m_browser->connectService();
    // The Connecting message is sent before connectService() returns.
    QCOMPARE(lastMessage(), QString("Connecting to GDrive..."));
    QVERIFY(QTest::qWaitFor(
        [&] { return !address.isEmpty() || m_browser->state() == CloudBrowser::State::Disconnected; }, 20000));
    QVERIFY2(!address.isEmpty(), qPrintable(m_messages.join(" | ")));
    QCOMPARE(m_browser->state(), CloudBrowser::State::SigningIn);
    // Once the sign-in starts, the last message describes the sign-in, not the earlier connection.
    QCOMPARE(lastMessage(), QString("Sign in to GDrive in your web browser; it is not connected until then."));
    m_browser->cancelSignIn();
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() == CloudBrowser::State::Disconnected; }, 10000));
    QCOMPARE(lastMessage(), QString("The sign-in was cancelled; GDrive is not connected."));
}

// The tests run without a GUI. QCoreApplication's event loop, run by the waits and signal spies,
// delivers the browser's signals.
QTEST_GUILESS_MAIN(CloudBrowserTest)
#include "CloudBrowserTest.moc"
