// The clients against real rclone remotes on this machine: a "local" remote
// and a WebDAV remote served by `rclone serve webdav` on a loopback port,
// each written into the service's token file in the test's own folder.
#include "cloud/CloudNames.h"
#include "cloud/DropboxStorage.h"
#include "cloud/GoogleDriveStorage.h"
#include "support/RequestRecorder.h"
#include "support/TestRemotes.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace cloud;

namespace {

// A fixed UTC time given to planted files, so listings can compare modification times exactly.
const QDateTime KnownTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// One test's folders: the start folder with the token file, the remote's
// contents, and a folder for downloads.
struct Workspace {
    // Declared first: the paths below are built from it, and members are initialised in
    // declaration order.
    QTemporaryDir base;
    QString config = base.filePath("start");
    QString root = base.filePath("remote");
    QString downloads = base.filePath("downloads");
    // Creates the three folders; the temporary base folder removes them when the workspace is
    // destroyed.
    Workspace()
    {
        QDir().mkpath(config);
        QDir().mkpath(root);
        QDir().mkpath(downloads);
    }
    QString inRoot(const QString& path) const { return QDir(root).filePath(path); }
};

// Puts a file with known content and time into the remote's folder.
QByteArray plant(const Workspace& w, const QString& path, qsizetype size, char seed)
{
    // Parent folders are made first, so nested paths can be planted.
    QDir().mkpath(QFileInfo(w.inRoot(path)).path());
    const QByteArray bytes = patternBytes(size, seed);
    writeBytes(w.inRoot(path), bytes);
    QFile file(w.inRoot(path));
    // The file is opened so that its modification time can be set to KnownTime.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(KnownTime, QFileDevice::FileModificationTime);
    // The bytes are returned for byte-exact comparisons later.
    return bytes;
}

// Fills *shown with the actual entries for a failure message; the comparison is between sets, so
// order plays no part.
bool sameTree(QSet<QString> actual, QSet<QString> expected, QByteArray* shown)
{
    *shown = "got: " + QStringList(actual.values()).join(", ").toUtf8();
    return actual == expected;
}

} // namespace

// A failed check inside the helper ends the test too.
#define CONNECT_CLIENT()                \
    do {                                \
        connectClient();                \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

class RcloneStorageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsANestedTreeWithSizesAndDates_data() { backends(); }
    void listsANestedTreeWithSizesAndDates();
    void createsFolders_data() { backends(); }
    void createsFolders();
    void uploadsThreeFilesIntoOneFolderWithProgress_data() { backends(); }
    void uploadsThreeFilesIntoOneFolderWithProgress();
    void downloadsByteExact_data() { backends(); }
    void downloadsByteExact();
    void deletesFilesAndFolders_data() { backends(); }
    void deletesFilesAndFolders();
    void missingItemsFail_data() { backends(); }
    void missingItemsFail();
    void namesWithSeparatorsBecomePlainFileNames_data() { backends(); }
    void namesWithSeparatorsBecomePlainFileNames();
    void serverGoneMidUploadFails();
    void serverGoneMidDownloadFailsAndLeavesNoFile();
    void readsDriveInformation();
    void tokenFileIsOwnerOnlyAndClearForgetsTheToken();
    void withoutAnAccountNothingRuns();
    void missingRcloneNamesThePackage();
    void cancelAllEndsEveryRequest();

private:
    // Rows "local" and "webdav"; tests without data rows connect to the local remote.
    void backends();
    // Writes the token file for the row's backend and makes the client.
    void connectClient(const CloudSettings& settings = fastFailing());
    static CloudSettings fastFailing();

    std::unique_ptr<Workspace> m_w;
    std::unique_ptr<WebDavServer> m_server;
    // A Dropbox or Google Drive client; the token file decides which rclone backend it reaches.
    std::unique_ptr<RcloneStorage> m_storage;
    // Collects each request's outcome and progress from the client's signals; it is made after the
    // client it watches.
    std::unique_ptr<RequestRecorder> m_recorder;
    // Working folder at start; local-remote tests change it and cleanup puts it back.
    QString m_previousFolder;
};

void RcloneStorageTest::initTestCase()
{
    // Without rclone every test here would fail; failing here stops the whole run with one
    // message.
    QVERIFY2(rcloneInstalled(), RcloneMissing);
    m_previousFolder = QDir::currentPath();
}

void RcloneStorageTest::init()
{
    m_w = std::make_unique<Workspace>();
    QVERIFY(m_w->base.isValid());
}

void RcloneStorageTest::cleanup()
{
    // The recorder goes before the client it watches and the client before the server. The working
    // folder is restored before the workspace that contains it is removed.
    m_recorder.reset();
    m_storage.reset();
    m_server.reset();
    QDir::setCurrent(m_previousFolder);
    m_w.reset();
}

void RcloneStorageTest::backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("local") << "local";
    QTest::newRow("webdav") << "webdav";
}

CloudSettings RcloneStorageTest::fastFailing()
{
    // One try, one low-level try, 3 s to connect and 10 s idle, so failing requests end within
    // seconds.
    CloudSettings settings;
    settings.retries = 1;
    settings.lowLevelRetries = 1;
    settings.connectTimeoutSeconds = 3;
    settings.idleTimeoutSeconds = 10;
    return settings;
}

void RcloneStorageTest::connectClient(const CloudSettings& settings)
{
    // No data tag means the local remote.
    const QString backend =
        QTest::currentDataTag() && QString(QTest::currentDataTag()) == "webdav" ? "webdav" : "local";
    if (backend == "webdav") {
        m_server = std::make_unique<WebDavServer>(m_w->root);
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
        // The Dropbox client's token file here describes a WebDAV remote pointing at the test's
        // server.
        QVERIFY(writeTokenFile(m_w->config, "dropbox.ini",
                               {{"type", "webdav"}, {"url", m_server->url()}, {"vendor", "other"}}));
    } else {
        // A local remote's top is the folder rclone runs in.
        QDir::setCurrent(m_w->root);
        QVERIFY(writeTokenFile(m_w->config, "dropbox.ini", {{"type", "local"}}));
    }
    // Always a DropboxStorage; the token file written above decides the backend.
    m_storage = std::make_unique<DropboxStorage>(m_w->config, settings);
    m_recorder = std::make_unique<RequestRecorder>(*m_storage);
    // The token file just written must load before any request.
    QVERIFY(m_storage->loadTokens());
}

void RcloneStorageTest::listsANestedTreeWithSizesAndDates()
{
    plant(*m_w, "docs/reports/q1.enc", 1000, 'a');
    plant(*m_w, "docs/readme.txt", 12, 'b');
    plant(*m_w, "top.bin", 70000, 'c');
    plant(*m_w, "empty.txt", 0, 'd');
    QDir().mkpath(m_w->inRoot("photos"));
    // Four files, two of them nested, and folders docs, docs/reports and the empty photos.
    CONNECT_CLIENT();

    const auto& all = m_recorder->wait(m_storage->listItems());
    QVERIFY2(all.succeeded, qPrintable(all.error));
    QSet<QString> seen;
    for (const CloudItem& item : all.items) {
        // Entries read "d|f path size"; folders list with size 0.
        seen.insert(QStringLiteral("%1 %2 %3").arg(item.isFolder ? "d" : "f", item.path).arg(item.size));
        // An item's name is the last segment of its path.
        QCOMPARE(item.name, item.path.mid(item.path.lastIndexOf('/') + 1));
        if (!item.isFolder)
            QCOMPARE(item.modified, KnownTime);
        else
            QVERIFY(item.modified.isValid());
    }
    QByteArray shown;
    QVERIFY2(sameTree(seen,
                      {"d docs 0", "d docs/reports 0", "f docs/reports/q1.enc 1000", "f docs/readme.txt 12",
                       "f top.bin 70000", "f empty.txt 0", "d photos 0"},
                      &shown),
             shown);

    // Top level: docs, top.bin, empty.txt and photos make 4; docs holds reports and readme.txt,
    // which makes 2.
    const auto tree = buildCloudTree(all.items);
    QCOMPARE(tree.size(), std::size_t(4));
    const auto docs =
        std::find_if(tree.begin(), tree.end(), [](const CloudTreeNode& n) { return n.item.name == "docs"; });
    QVERIFY(docs != tree.end());
    QCOMPARE(docs->children.size(), std::size_t(2));

    // Leading and trailing slashes are accepted. The listing is recursive, its paths stay relative
    // to the remote's top, and docs itself is not listed.
    const auto& sub = m_recorder->wait(m_storage->listItems("/docs/"));
    QVERIFY2(sub.succeeded, qPrintable(sub.error));
    seen.clear();
    for (const CloudItem& item : sub.items)
        seen.insert(item.path);
    QVERIFY2(sameTree(seen, {"docs/reports", "docs/reports/q1.enc", "docs/readme.txt"}, &shown), shown);

    // Reads one file's information without listing its folder.
    const auto& info = m_recorder->wait(m_storage->readItemInfo("docs/reports/q1.enc"));
    QVERIFY2(info.succeeded, qPrintable(info.error));
    QCOMPARE(info.item.size, 1000);
    QCOMPARE(info.item.name, QString("q1.enc"));
    QCOMPARE(info.item.modified, KnownTime);
}

void RcloneStorageTest::createsFolders()
{
    QDir().mkpath(m_w->inRoot("docs"));
    CONNECT_CLIENT();
    // An empty parent creates the folder at the remote's top; the name may contain a space.
    const auto& top = m_recorder->wait(m_storage->createFolder({}, "Neue Ablage"));
    QVERIFY2(top.succeeded, qPrintable(top.error));
    const auto& under = m_recorder->wait(m_storage->createFolder("docs", "inner"));
    QVERIFY2(under.succeeded, qPrintable(under.error));
    QVERIFY(QFileInfo(m_w->inRoot("Neue Ablage")).isDir());
    QVERIFY(QFileInfo(m_w->inRoot("docs/inner")).isDir());

    // An empty name, a name with a separator and ".." must each end as a failure, and "a/b" must
    // not create docs/a.
    for (const char* bad : {"", "a/b", ".."}) {
        const auto& refused = m_recorder->wait(m_storage->createFolder("docs", bad));
        QVERIFY(refused.ended && !refused.succeeded);
    }
    QVERIFY(!QFileInfo::exists(m_w->inRoot("docs/a")));
}

void RcloneStorageTest::uploadsThreeFilesIntoOneFolderWithProgress()
{
    QDir().mkpath(m_w->inRoot("inbox"));
    CONNECT_CLIENT();
    const QList<QPair<QString, QByteArray>> files{{"first.enc", patternBytes(300000, 'x')},
                                                  {"second.txt", patternBytes(1, 'y')},
                                                  {"third.zip", patternBytes(2500000, 'z')}};
    QList<CloudStorage::RequestId> requests;
    // All three uploads start before any is awaited.
    for (const auto& [name, bytes] : files) {
        const QString local = m_w->base.filePath(name);
        QVERIFY(writeBytes(local, bytes));
        requests.append(m_storage->upload(local, "inbox"));
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& outcome = m_recorder->wait(requests[i]);
        QVERIFY2(outcome.succeeded, qPrintable(outcome.error));
        const qint64 size = files[i].second.size();
        QVERIFY2(!outcome.progress.isEmpty(), qPrintable(files[i].first));
        qint64 previous = -1;
        for (const auto& step : outcome.progress) {
            // Every report names the file and its full size; positions never go back and stay
            // within the size.
            QCOMPARE(step.fileName, files[i].first);
            QCOMPARE(step.total, size);
            QVERIFY(step.position >= previous && step.position <= size);
            previous = step.position;
        }
        // The last report reaches the full size, even for the one-byte file.
        QCOMPARE(outcome.progress.last().position, size);
        QCOMPARE(readBytes(m_w->inRoot("inbox/" + files[i].first)), files[i].second);
    }
    QCOMPARE(QDir(m_w->inRoot("inbox")).entryList(QDir::Files).size(), 3);

    // Uploading again replaces the file, even with the same size and time.
    QByteArray changed = files[0].second;
    // One byte changes while the size and modification time stay the same, so the upload must not
    // skip a file that only looks unchanged.
    changed[7] = static_cast<char>(changed[7] ^ 0x55);
    const QString local = m_w->base.filePath(files[0].first);
    const QDateTime before = QFileInfo(local).lastModified();
    QVERIFY(writeBytes(local, changed));
    QFile file(local);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(before, QFileDevice::FileModificationTime));
    file.close();
    const auto& again = m_recorder->wait(m_storage->upload(local, "inbox"));
    QVERIFY2(again.succeeded, qPrintable(again.error));
    QCOMPARE(readBytes(m_w->inRoot("inbox/first.enc")), changed);
}

void RcloneStorageTest::downloadsByteExact()
{
    const QByteArray bytes = plant(*m_w, "docs/archive.zip", 1500000, 'q');
    const QByteArray small = plant(*m_w, "docs/key.txt", 33, 'k');
    CONNECT_CLIENT();
    const QString target = QDir(m_w->downloads).filePath("archive copy.zip");
    // An existing file at the target must be replaced.
    QVERIFY(writeBytes(target, "an older file in the way"));
    const auto& outcome = m_recorder->wait(m_storage->download("docs/archive.zip", target));
    QVERIFY2(outcome.succeeded, qPrintable(outcome.error));
    QCOMPARE(readBytes(target), bytes);
    QVERIFY(!outcome.progress.isEmpty());
    // Progress names the remote file, not the local target.
    QCOMPARE(outcome.progress.last().fileName, QString("archive.zip"));
    QCOMPARE(outcome.progress.last().position, bytes.size());
    QCOMPARE(outcome.progress.last().total, bytes.size());

    const auto& listing = m_recorder->wait(m_storage->listItems("docs"));
    QVERIFY(listing.succeeded);
    const auto key = std::find_if(listing.items.begin(), listing.items.end(),
                                  [](const CloudItem& i) { return i.name == "key.txt"; });
    QVERIFY(key != listing.items.end());
    // downloadInto keeps the item's own name inside the folder.
    const auto& into = m_recorder->wait(m_storage->downloadInto(*key, m_w->downloads));
    QVERIFY2(into.succeeded, qPrintable(into.error));
    QCOMPARE(readBytes(QDir(m_w->downloads).filePath("key.txt")), small);
    // Nothing but the two files: no part file or working folder left over.
    QCOMPARE(QDir(m_w->downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

void RcloneStorageTest::deletesFilesAndFolders()
{
    plant(*m_w, "old/one.enc", 10, '1');
    plant(*m_w, "old/deeper/two.enc", 10, '2');
    plant(*m_w, "keep/three.enc", 10, '3');
    CONNECT_CLIENT();
    CloudItem file;
    file.path = "keep/three.enc";
    CloudItem folder;
    folder.path = "old";
    folder.isFolder = true;
    // Deleting a file leaves its folder, even though it is now empty.
    const auto& deletedFile = m_recorder->wait(m_storage->deleteItem(file));
    QVERIFY2(deletedFile.succeeded, qPrintable(deletedFile.error));
    // A folder goes with everything under it, nested folders included.
    const auto& deletedFolder = m_recorder->wait(m_storage->deleteItem(folder));
    QVERIFY2(deletedFolder.succeeded, qPrintable(deletedFolder.error));
    QVERIFY(!QFileInfo::exists(m_w->inRoot("keep/three.enc")));
    QVERIFY(QFileInfo(m_w->inRoot("keep")).isDir());
    QVERIFY(!QFileInfo::exists(m_w->inRoot("old")));

    CloudItem top;
    top.isFolder = true;
    // The remote's top is refused as a delete target, and nothing is removed.
    top.path = "/";
    const auto& refused = m_recorder->wait(m_storage->deleteItem(top));
    QVERIFY(refused.ended && !refused.succeeded);
    QVERIFY(QFileInfo(m_w->inRoot("keep")).isDir());
}

void RcloneStorageTest::missingItemsFail()
{
    plant(*m_w, "docs/there.txt", 5, 't');
    CONNECT_CLIENT();
    const QString target = QDir(m_w->downloads).filePath("nope.bin");
    CloudItem missingFile;
    missingFile.path = "docs/nope.bin";
    CloudItem missingFolder;
    missingFolder.path = "nofolder";
    missingFolder.isFolder = true;
    // All seven requests start before any is awaited; each must end with failure and an error
    // text.
    const QList<QPair<const char*, CloudStorage::RequestId>> requests{
        {"download", m_storage->download("docs/nope.bin", target)},
        {"list", m_storage->listItems("nofolder")},
        {"item info", m_storage->readItemInfo("docs/nope.bin")},
        {"delete file", m_storage->deleteItem(missingFile)},
        {"delete folder", m_storage->deleteItem(missingFolder)},
        {"upload of a missing local file", m_storage->upload(m_w->base.filePath("not-here.bin"), "docs")},
        {"upload into a file", m_storage->upload(m_w->inRoot("docs/there.txt"), "docs/there.txt")},
    };
    for (const auto& [what, request] : requests) {
        const auto& outcome = m_recorder->wait(request);
        QVERIFY2(outcome.ended, what);
        QVERIFY2(!outcome.succeeded, what);
        QVERIFY2(!outcome.error.isEmpty(), what);
    }
    // A failed download creates no file at its target.
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(m_w->downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
}

void RcloneStorageTest::namesWithSeparatorsBecomePlainFileNames()
{
    // Valid file names on this system, path-like on others. (They sit in a
    // folder: rclone's WebDAV client cannot reach a top-level name with ":".)
    const QByteArray evil = plant(*m_w, "in/..\\..\\evil.txt", 4, 'e');
    const QByteArray colon = plant(*m_w, "in/C:boot.ini", 5, 'c');
    CONNECT_CLIENT();
    const auto& listing = m_recorder->wait(m_storage->listItems("in"));
    QVERIFY2(listing.succeeded, qPrintable(listing.error));
    QCOMPARE(listing.items.size(), 2);
    const QString inner = QDir(m_w->downloads).filePath("inner");
    QDir().mkpath(inner);
    // Each name is cut to what follows its last backslash or colon: "..\..\evil.txt" gives
    // evil.txt and "C:boot.ini" gives boot.ini.
    for (const CloudItem& item : listing.items) {
        const auto& outcome = m_recorder->wait(m_storage->downloadInto(item, inner));
        QVERIFY2(outcome.succeeded, qPrintable(outcome.error));
    }
    QCOMPARE(readBytes(QDir(inner).filePath("evil.txt")), evil);
    QCOMPARE(readBytes(QDir(inner).filePath("boot.ini")), colon);
    QCOMPARE(QDir(inner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    QCOMPARE(QDir(m_w->downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"inner"});
    // Nothing was written above the download folder.
    QVERIFY(!QFileInfo::exists(m_w->base.filePath("evil.txt")));
}

void RcloneStorageTest::serverGoneMidUploadFails()
{
    CloudSettings slow = fastFailing();
    // The 512K bandwidth limit keeps the 4,000,000-byte upload running long enough for the server
    // to be stopped mid-way.
    slow.bandwidthLimit = "512K";
    m_server = std::make_unique<WebDavServer>(m_w->root);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
    QVERIFY(
        writeTokenFile(m_w->config, "gdrive.ini", {{"type", "webdav"}, {"url", m_server->url()}, {"vendor", "other"}}));
    // A Google Drive client, whose token file gdrive.ini points at the WebDAV server.
    m_storage = std::make_unique<GoogleDriveStorage>(m_w->config, slow);
    m_recorder = std::make_unique<RequestRecorder>(*m_storage);
    const QString local = m_w->base.filePath("large.bin");
    QVERIFY(writeBytes(local, patternBytes(4000000, 'L')));
    // The first report with data moved kills the server.
    connect(m_storage.get(), &CloudStorage::transferProgress, this,
            [this](quint64, const QString&, qint64 position, qint64) {
                if (position > 0)
                    m_server->kill();
            });
    const auto& outcome = m_recorder->wait(m_storage->upload(local, {}));
    QVERIFY(outcome.ended);
    QVERIFY2(!outcome.succeeded, "an upload cut off by the server must not report success");
    QVERIFY(!outcome.error.isEmpty());
    QVERIFY(!outcome.progress.isEmpty());
    // The upload stopped before its end.
    QVERIFY(outcome.progress.last().position < 4000000);
}

void RcloneStorageTest::serverGoneMidDownloadFailsAndLeavesNoFile()
{
    // Larger than what the loopback's socket buffers hold, so that the
    // server's end cuts the data short rather than only its connection.
    CloudSettings slow = fastFailing();
    // The 8M limit keeps the 48 MiB download running after the first report of progress.
    slow.bandwidthLimit = "8M";
    plant(*m_w, "large.bin", 48 * 1024 * 1024, 'D');
    m_server = std::make_unique<WebDavServer>(m_w->root);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
    QVERIFY(
        writeTokenFile(m_w->config, "gdrive.ini", {{"type", "webdav"}, {"url", m_server->url()}, {"vendor", "other"}}));
    m_storage = std::make_unique<GoogleDriveStorage>(m_w->config, slow);
    m_recorder = std::make_unique<RequestRecorder>(*m_storage);
    connect(m_storage.get(), &CloudStorage::transferProgress, this,
            [this](quint64, const QString&, qint64 position, qint64) {
                if (position > 0)
                    m_server->kill();
            });
    const QString target = QDir(m_w->downloads).filePath("large.bin");
    const auto& outcome = m_recorder->wait(m_storage->download("large.bin", target));
    QVERIFY(outcome.ended);
    QVERIFY2(!outcome.succeeded, "a download cut off by the server must not report success");
    QVERIFY(!outcome.error.isEmpty());
    // Neither the target nor a part file is left behind.
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(m_w->downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
}

void RcloneStorageTest::readsDriveInformation()
{
    // No data row, so this uses the local remote's drive information.
    CONNECT_CLIENT();
    const auto& outcome = m_recorder->wait(m_storage->readDriveInfo());
    QVERIFY2(outcome.succeeded, qPrintable(outcome.error));
    QVERIFY(outcome.driveInfo.total > 0);
    QVERIFY(outcome.driveInfo.free >= 0 && outcome.driveInfo.free <= outcome.driveInfo.total);
}

void RcloneStorageTest::tokenFileIsOwnerOnlyAndClearForgetsTheToken()
{
    DropboxStorage storage(m_w->config, fastFailing());
    // There is no token file yet, so loading fails.
    QVERIFY(!storage.loadTokens());
    // Saving creates the file even without a token.
    QVERIFY(storage.saveTokens());
    const QString path = QDir(m_w->config).filePath("dropbox.ini");
    QCOMPARE(storage.tokenFilePath(), path);
    const auto groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QVERIFY(QFile::exists(path));
    // Neither group nor others may read or write the file.
    QVERIFY(!(QFile::permissions(path) & groupOrOther));
    QVERIFY(storage.loadTokens());
    // The saved file holds the type but no access token.
    QVERIFY(!storage.hasAccessToken());
    QVERIFY(readBytes(path).contains("[TOKENS]\ntype = dropbox\n"));

    QVERIFY(writeBytes(path, readBytes(path) + "token = {\"access_token\":\"AT-abcdefgh\"}\n"));
    // Others are given read access, so clearTokens must take it away again.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther));
    QVERIFY(storage.loadTokens());
    QVERIFY(storage.hasAccessToken());
    // Clearing removes the token from the file and leaves the file owner-only.
    QVERIFY(storage.clearTokens());
    QVERIFY(storage.loadTokens());
    QVERIFY(!storage.hasAccessToken());
    QVERIFY(!readBytes(path).contains("AT-abcdefgh"));
    QVERIFY(!(QFile::permissions(path) & groupOrOther));

    // The Google Drive client writes gdrive.ini with type drive and its scopes.
    GoogleDriveStorage drive(m_w->config, fastFailing());
    QVERIFY(drive.saveTokens());
    const QByteArray driveFile = readBytes(QDir(m_w->config).filePath("gdrive.ini"));
    QVERIFY(driveFile.contains("type = drive\n"));
    QVERIFY(driveFile.contains("scope = drive,drive.file\n"));
}

void RcloneStorageTest::withoutAnAccountNothingRuns()
{
    DropboxStorage storage(m_w->config, fastFailing());
    RequestRecorder recorder(storage);
    // Without a token file the request fails with a text naming the file and asking to sign in,
    // and no file is created.
    const auto& outcome = recorder.wait(storage.listItems());
    QVERIFY(outcome.ended && !outcome.succeeded);
    QVERIFY2(outcome.error.contains("dropbox.ini") && outcome.error.contains("sign in"), qPrintable(outcome.error));
    QVERIFY(!QFile::exists(QDir(m_w->config).filePath("dropbox.ini")));
}

void RcloneStorageTest::missingRcloneNamesThePackage()
{
    // A valid local token file, so the failure comes from the missing program alone.
    QVERIFY(writeTokenFile(m_w->config, "dropbox.ini", {{"type", "local"}}));
    CloudSettings settings = fastFailing();
    settings.rcloneProgram = m_w->base.filePath("no-rclone-here");
    DropboxStorage storage(m_w->config, settings);
    RequestRecorder recorder(storage);
    const auto first = storage.listItems();
    const auto second = storage.readDriveInfo();
    QVERIFY(recorder.wait(first).ended);
    QVERIFY(recorder.wait(second).ended);
    // Both the listing and the drive information fail with a text that quotes "rclone" and asks to
    // install it.
    for (const auto request : {first, second}) {
        const auto& outcome = recorder.outcome(request);
        QVERIFY(!outcome.succeeded);
        QVERIFY2(outcome.error.contains("\"rclone\"") && outcome.error.contains("install"), qPrintable(outcome.error));
    }
}

void RcloneStorageTest::cancelAllEndsEveryRequest()
{
    CloudSettings slow = fastFailing();
    slow.bandwidthLimit = "256K";
    // A local remote whose top is the test's remote folder.
    QDir::setCurrent(m_w->root);
    QVERIFY(writeTokenFile(m_w->config, "dropbox.ini", {{"type", "local"}}));
    DropboxStorage storage(m_w->config, slow);
    RequestRecorder recorder(storage);
    const QString local = m_w->base.filePath("slow.bin");
    QVERIFY(writeBytes(local, patternBytes(3000000, 's')));
    // The listing is started while the upload runs.
    const auto running = storage.upload(local, {});
    const auto waiting = storage.listItems();
    // Waits until the upload has moved data, so cancelAll meets a running transfer.
    QVERIFY(QTest::qWaitFor([&] { return !recorder.outcome(running).progress.isEmpty(); }, 10000));
    // Both the running upload and the listing end without success.
    storage.cancelAll();
    QVERIFY(recorder.wait(running).ended);
    QVERIFY(recorder.wait(waiting).ended);
    QVERIFY(!recorder.outcome(running).succeeded);
    QVERIFY(!recorder.outcome(waiting).succeeded);
}

QTEST_GUILESS_MAIN(RcloneStorageTest)
#include "RcloneStorageTest.moc"
