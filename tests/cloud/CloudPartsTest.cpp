// The pieces under the clients that need no rclone: name reduction, the tree,
// readers of rclone's output (fed with lines rclone 1.60 printed), the
// redaction of secrets and the token file editor.
#include "cloud/CloudApplicationKeys.h"
#include "cloud/CloudItem.h"
#include "cloud/CloudNames.h"
#include "cloud/RcloneConfigFile.h"
#include "cloud/RcloneOutput.h"
#include "cloud/SecretRedactor.h"
#include "support/TestRemotes.h"

#include "RcloneListingInput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cloud;

// Data-driven slots come in pairs: QtTest runs each X() once per row that X_data() adds.
class CloudPartsTest : public QObject {
    Q_OBJECT
private slots:
    void plainFileNames_data();
    void plainFileNames();
    void localPathStaysInTheFolder();
    void treeFromAFlatListing();
    void duplicateFolderNamesGiveOneNodePerItem_data();
    void duplicateFolderNamesGiveOneNodePerItem();
    void statsLines();
    void failureMessages();
    void listingFromLsjson();
    void listingSizes_data();
    void listingSizes();
    void listingSizeFoundByFuzzing();
    void signInUrl();
    void remoteNames();
    void redaction_data();
    void redaction();
    void tokenFileEditsKeepTheRest();
    void tokenFileIsOwnerOnly();
    void applicationKeysComeFromTheirFile();
};

void CloudPartsTest::plainFileNames_data()
{
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "report.pdf.enc"
                           << "report.pdf.enc";
    QTest::newRow("windows climb") << "..\\..\\evil.txt"
                                   << "evil.txt";
    QTest::newRow("unix climb") << "../../etc/passwd"
                                << "passwd";
    QTest::newRow("absolute unix") << "/etc/cron.d/job"
                                   << "job";
    QTest::newRow("drive letter") << "C:\\Windows\\system.ini"
                                  << "system.ini";
    QTest::newRow("drive-relative") << "C:boot.ini"
                                    << "boot.ini";
    QTest::newRow("stream or mac separator") << "a:b.txt"
                                             << "b.txt";
    QTest::newRow("mixed") << "x/y\\z:w.bin"
                           << "w.bin";
    QTest::newRow("blanks trimmed") << "  notes.txt "
                                    << "notes.txt";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("ends in separator") << "folder/"
                                       << "";
    QTest::newRow("climb to nothing") << "..\\.."
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("control character") << "bad\nname"
                                       << "";
    QTest::newRow("hidden file kept") << ".profile"
                                      << ".profile";
    QTest::newRow("unicode") << "Fotos/Übersicht – 2024.png"
                             << "Übersicht – 2024.png";
}

void CloudPartsTest::plainFileNames()
{
    QFETCH(QString, serviceName);
    QFETCH(QString, plain);
    QCOMPARE(plainFileName(serviceName), plain);
}

// Every name reduces to x.txt directly inside the folder. Even "sub/../x.txt" is not resolved as a
// path; only its last part counts. "../.." leaves no file name, so no path at all is returned.
void CloudPartsTest::localPathStaysInTheFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"../../x.txt", "..\\x.txt", "/x.txt", "sub/../x.txt"})
        QCOMPARE(localPathFor(folder.path(), name), folder.filePath("x.txt"));
    QVERIFY(localPathFor(folder.path(), "../..").isEmpty());
}

void CloudPartsTest::treeFromAFlatListing()
{
    // Builds an item whose name is the part of its path after the last '/', or the whole path when
    // there is none.
    auto item = [](const QString& path, bool folder) {
        CloudItem i;
        i.path = path;
        i.name = path.mid(path.lastIndexOf('/') + 1);
        i.isFolder = folder;
        return i;
    };
    // lsjson order: a folder can come after its first child's siblings.
    const QList<CloudItem> items{item("a", true),          item("top.txt", false),      item("a/b", true),
                                 item("a/one.txt", false), item("a/b/deep.txt", false), item("lost/orphan.txt", false)};
    // Top-level nodes keep listing order, and "lost/orphan.txt", whose folder is not listed, stays
    // a root under its full path. Children keep listing order too, so a/b comes before a/one.txt
    // even though a/b was listed after top.txt.
    const auto tree = buildCloudTree(items);
    QCOMPARE(tree.size(), std::size_t(3));
    QCOMPARE(tree[0].item.path, QString("a"));
    QCOMPARE(tree[1].item.path, QString("top.txt"));
    QCOMPARE(tree[2].item.path, QString("lost/orphan.txt"));
    QCOMPARE(tree[0].children.size(), std::size_t(2));
    QCOMPARE(tree[0].children[0].item.path, QString("a/b"));
    QCOMPARE(tree[0].children[1].item.path, QString("a/one.txt"));
    QCOMPARE(tree[0].children[0].children.size(), std::size_t(1));
    QCOMPARE(tree[0].children[0].children[0].item.name, QString("deep.txt"));
    QVERIFY(tree[1].children.empty());
}

namespace {

// Walks the tree depth-first, counting every node and collecting each node's id, or its path when
// the id is empty. *deepest receives the depth of the deepest non-empty level; roots are counted
// at the depth the caller passes, here 1.
std::size_t countNodes(const std::vector<CloudTreeNode>& nodes, QStringList* ids, int depth, int* deepest)
{
    std::size_t count = nodes.size();
    if (!nodes.empty())
        *deepest = std::max(*deepest, depth);
    for (const CloudTreeNode& node : nodes) {
        ids->append(node.item.id.isEmpty() ? node.item.path : node.item.id);
        count += countNodes(node.children, ids, depth + 1, deepest);
    }
    return count;
}

} // namespace

// Twenty levels of two twins give 40 distinct nodes with identifiers. Without identifiers each
// level's two entries merge into one folder, giving 20.
void CloudPartsTest::duplicateFolderNamesGiveOneNodePerItem_data()
{
    QTest::addColumn<bool>("withIds");
    QTest::addColumn<int>("expectedNodes");
    // A service with identifiers keeps both folders of one name; without
    // them two entries of one path are the same folder.
    QTest::newRow("identifiers") << true << 40;
    QTest::newRow("no identifiers") << false << 20;
}

void CloudPartsTest::duplicateFolderNamesGiveOneNodePerItem()
{
    QFETCH(bool, withIds);
    QFETCH(int, expectedNodes);
    // Twenty levels, each with two folders named "d": a tree that linked
    // every folder of a path to every child of that path had 2^21 nodes.
    QList<CloudItem> items;
    QString path;
    for (int level = 0; level < 20; ++level) {
        // The path grows as "d", "d/d", "d/d/d" and so on, and both twins of a level share that
        // path.
        path = path.isEmpty() ? QStringLiteral("d") : path + QStringLiteral("/d");
        for (int twin = 0; twin < 2; ++twin) {
            CloudItem folder;
            folder.path = path;
            folder.name = QStringLiteral("d");
            folder.isFolder = true;
            if (withIds)
                folder.id = QStringLiteral("id-%1-%2").arg(level).arg(twin);
            items.append(folder);
        }
    }
    const auto tree = buildCloudTree(items);
    QStringList ids;
    int deepest = 0;
    // A depth of 20 in both rows means every level still hangs under the one above instead of
    // being flattened.
    QCOMPARE(countNodes(tree, &ids, 1, &deepest), std::size_t(expectedNodes));
    QCOMPARE(deepest, 20);
    // Once duplicates are removed, the number of ids still equals the node count, so no item is
    // placed in the tree twice.
    ids.removeDuplicates();
    QCOMPARE(ids.size(), expectedNodes);
    // With identifiers, both first-level twins are roots and each level's two twins sit under the
    // first twin of the level above: two nodes per level.
    QCOMPARE(tree.size(), std::size_t(withIds ? 2 : 1));
    QCOMPARE(tree[0].children.size(), std::size_t(withIds ? 2 : 1));
    if (withIds)
        QVERIFY(tree[1].children.empty()); // the children went under the first twin
}

// Progress comes from stats.bytes as the position and stats.totalBytes as the total: 454656 of
// 3000000 while transferring, 3000000 of 3000000 when done. A stats line with an error and no
// bytes, an error line without stats and a plain-text log line all give no progress.
void CloudPartsTest::statsLines()
{
    const QByteArray running =
        R"({"level":"warning","msg":"...","source":"accounting/stats.go:482","stats":{"bytes":454656,"checks":0,)"
        R"("elapsedTime":0.268,"errors":0,"eta":null,"fatalError":false,"renames":0,"retryError":false,"speed":0,)"
        R"("totalBytes":3000000,"totalChecks":0,"totalTransfers":1,"transferTime":0,"transferring":[{"bytes":454656,)"
        R"("eta":null,"group":"global_stats","name":"big.bin","percentage":15,"size":3000000,"speed":2274705.6}],)"
        R"("transfers":0},"time":"2026-12-13T15:06:44.927737+00:00"})";
    const QByteArray done =
        R"({"level":"warning","msg":"...","stats":{"bytes":3000000,"checks":0,"deletedDirs":0,"deletes":0,)"
        R"("elapsedTime":0.083,"errors":0,"eta":null,"fatalError":false,"renames":0,"retryError":false,"speed":0,)"
        R"("totalBytes":3000000,"totalChecks":0,"totalTransfers":1,"transferTime":0,"transfers":1},"time":"x"})";
    const QByteArray failedEnd =
        R"({"level":"warning","msg":"...","stats":{"bytes":0,"checks":0,"errors":1,"fatalError":false,)"
        R"("lastError":"directory not found","totalBytes":0,"totalTransfers":0,"transfers":0},"time":"x"})";
    const auto first = RcloneOutput::parseStatsLine(running);
    QVERIFY(first);
    QCOMPARE(first->position, 454656);
    QCOMPARE(first->total, 3000000);
    const auto last = RcloneOutput::parseStatsLine(done);
    QVERIFY(last);
    QCOMPARE(last->position, 3000000);
    QCOMPARE(last->total, 3000000);
    QVERIFY(!RcloneOutput::parseStatsLine(failedEnd));
    QVERIFY(!RcloneOutput::parseStatsLine(R"({"level":"error","msg":"directory not found"})"));
    QVERIFY(!RcloneOutput::parseStatsLine("2026/12/13 15:07:39 Failed to copyto: directory not found"));
}

// In each case the result is the message of the last line that carries one. The plain-text line
// loses its timestamp prefix, the trailing blank of "second " is trimmed, an empty line is passed
// over, and no lines at all give an empty message.
void CloudPartsTest::failureMessages()
{
    const QList<QByteArray> copyFailed{
        R"({"level":"error","msg":"error reading source root directory: directory not found"})",
        R"({"level":"error","msg":"Attempt 1/1 failed with 1 errors and: directory not found"})",
        R"({"level":"warning","msg":"...","stats":{"errors":1}})",
        "2026/12/13 15:07:39 Failed to copyto: directory not found"};
    QCOMPARE(RcloneOutput::failureMessage(copyFailed), QString("Failed to copyto: directory not found"));
    const QList<QByteArray> onlyErrors{R"({"level":"error","msg":"first"})", R"({"level":"error","msg":"second "})"};
    QCOMPARE(RcloneOutput::failureMessage(onlyErrors), QString("second"));
    QCOMPARE(RcloneOutput::failureMessage({"", "panic: something"}), QString("panic: something"));
    QVERIFY(RcloneOutput::failureMessage({}).isEmpty());
}

// Paths gain the "base/dir/" prefix. A folder's size of -1 becomes 0, while a non-folder keeps -1.
// ModTime is converted to UTC with millisecond precision. created comes from Metadata.btime and
// stays invalid without it, and a missing ID leaves the id empty.
void CloudPartsTest::listingFromLsjson()
{
    const QByteArray json = R"([
{"Path":"a","Name":"a","Size":-1,"MimeType":"inode/directory","ModTime":"2026-12-13T15:06:48.923576275Z","IsDir":true,"ID":"0AbC-1"},
{"Path":"a/x.txt","Name":"x.txt","Size":3,"MimeType":"text/plain","ModTime":"2026-12-13T16:06:48.5+01:00","IsDir":false,
 "Metadata":{"btime":"2025-01-02T03:04:05.123456789Z","mtime":"2026-12-13T15:06:48Z"}},
{"Path":"doc","Name":"doc","Size":-1,"ModTime":"2026-12-13T15:06:48Z","IsDir":false},
{"Path":"huge.bin","Name":"huge.bin","Size":6000000000,"ModTime":"2026-12-13T15:06:48Z","IsDir":false}
])";
    const auto items = RcloneOutput::parseListing(json, "base/dir");
    QVERIFY(items);
    QCOMPARE(items->size(), 4);
    QCOMPARE(items->at(0).path, QString("base/dir/a"));
    QVERIFY(items->at(0).isFolder);
    QCOMPARE(items->at(0).size, 0);
    // The nanoseconds .923576275 are cut to 923 ms.
    QCOMPARE(items->at(0).modified, QDateTime(QDate(2026, 12, 13), QTime(15, 6, 48, 923), Qt::UTC));
    QVERIFY(!items->at(0).created.isValid());
    QCOMPARE(items->at(0).id, QString("0AbC-1"));
    QVERIFY(items->at(1).id.isEmpty());
    QCOMPARE(items->at(1).path, QString("base/dir/a/x.txt"));
    QCOMPARE(items->at(1).size, 3);
    // 16:06:48.5 at +01:00 becomes 15:06:48.500 in UTC.
    QCOMPARE(items->at(1).modified, QDateTime(QDate(2026, 12, 13), QTime(15, 6, 48, 500), Qt::UTC));
    QCOMPARE(items->at(1).created, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 123), Qt::UTC));
    QCOMPARE(items->at(2).size, -1); // a file of unknown size, such as an online document
    QCOMPARE(items->at(3).size, Q_INT64_C(6000000000));
    // Malformed JSON gives no listing at all, whereas an empty array gives an empty one.
    QVERIFY(!RcloneOutput::parseListing("[", "").has_value());
    QCOMPARE(RcloneOutput::parseListing("[]", "")->size(), 0);
}

// Sizes are whole numbers of bytes that fit in 64 bits; anything else is an
// unknown size, never a number made up by a conversion.
void CloudPartsTest::listingSizes_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("zero") << QByteArray("0") << Q_INT64_C(0);
    // 2^63 - 1 is the largest value a qint64 holds and must come through exactly.
    QTest::newRow("largest") << QByteArray("9223372036854775807") << Q_INT64_C(9223372036854775807);
    // 2^53 + 1 has no exact double, so the right answer only comes from reading the digits as an
    // integer.
    QTest::newRow("beyond a double's integers") << QByteArray("9007199254740993") << Q_INT64_C(9007199254740993);
    // One past the qint64 range is unknown, not wrapped round to a negative number.
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << Q_INT64_C(-1);
    QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << Q_INT64_C(-1);
    QTest::newRow("exponent") << QByteArray("1e30") << Q_INT64_C(-1);
    QTest::newRow("fraction") << QByteArray("1.5") << Q_INT64_C(-1);
    QTest::newRow("text") << QByteArray("\"12\"") << Q_INT64_C(-1);
    QTest::newRow("unknown") << QByteArray("-1") << Q_INT64_C(-1);
}

// Each size goes through both parseListing and parseStat, so the two readers must agree on every
// row.
void CloudPartsTest::listingSizes()
{
    QFETCH(QByteArray, size);
    QFETCH(qint64, expected);
    const auto items =
        RcloneOutput::parseListing(R"([{"Path":"f","Name":"f","Size":)" + size + R"(,"IsDir":false}])", "");
    QVERIFY(items && items->size() == 1);
    QCOMPARE(items->first().size, expected);
    const auto stat = RcloneOutput::parseStat(R"({"Path":"f","Name":"f","Size":)" + size + "}", "f");
    QVERIFY(stat);
    QCOMPARE(stat->size, expected);
}

// The input a fuzzer found: a listing whose size is 2^64 - 256.
void CloudPartsTest::listingSizeFoundByFuzzing()
{
    // CRYVAULT_FUZZ_DIR is a path the build defines for this test.
    QFile fixture(QStringLiteral(CRYVAULT_FUZZ_DIR "/regressions/cloud_output_fuzz/size-beyond-int64"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray input = fixture.readAll();
    // Pins the fixture's bytes, so a changed file fails here instead of silently testing other
    // input.
    QCOMPARE(input.toHex(), QByteArray("19ffffffffffffff000fffff0000a92f"));
    // The bytes after the first are turned into listing text by rcloneListing, and the size it
    // writes must then be read as unknown.
    const QByteArray listing =
        fuzzinput::rcloneListing(reinterpret_cast<const std::uint8_t*>(input.constData()) + 1, input.size() - 1);
    QVERIFY(listing.contains("\"Size\":18446744073709551360"));
    const auto items = RcloneOutput::parseListing(listing, "");
    QVERIFY(items && items->size() == 1);
    QCOMPARE(items->first().size, Q_INT64_C(-1));
}

// The URL is taken from the notice's message text after "following link: ", query and all. A
// notice without a link gives no URL.
void CloudPartsTest::signInUrl()
{
    const QByteArray notice =
        R"({"level":"notice","msg":"If your browser doesn't open automatically go to the )"
        R"(following link: http://127.0.0.1:53682/auth?state=lZD5M3bk3DJbR8norqjKmg","time":"x"})";
    QCOMPARE(RcloneOutput::parseSignInUrl(notice), QUrl("http://127.0.0.1:53682/auth?state=lZD5M3bk3DJbR8norqjKmg"));
    QVERIFY(!RcloneOutput::parseSignInUrl(R"({"level":"notice","msg":"Waiting for code..."})"));
    // Only the local listener's address is offered, never a link from elsewhere.
    QVERIFY(!RcloneOutput::parseSignInUrl("go to the following link: http://evil.example/auth?state=x"));
}

void CloudPartsTest::remoteNames()
{
    // As rclone 1.60 prints them, with a notice line and a blank line mixed in.
    const QByteArray output = "archiv:\nmein nas:\r\n\nNOTICE: Config file not found - using defaults\n"
                              "s3-büro:\narchiv:\nhttp://x:\n:\n";
    QCOMPARE(RcloneOutput::parseRemoteNames(output), QStringList({"archiv", "mein nas", "s3-büro"}));
    QCOMPARE(RcloneOutput::parseRemoteNames(""), QStringList());
}

// The first two rows mask values registered with the redactor. The rest mask values found by
// shape: JSON and form token fields, Bearer credentials and a code query parameter. Each keeps the
// surrounding text.
void CloudPartsTest::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("known secret") << "invalid client sEcReT-42x given"
                                  << "invalid client *** given";
    QTest::newRow("known token inside json")
        << R"(token {"access_token":"AT-9f8e7d6c","token_type":"Bearer","refresh_token":"RT-1a2b3c4d"})"
        << "token ***";
    QTest::newRow("unknown token field") << R"(oauth2: "access_token":"zzzzzzzzzz" expired)"
                                         << R"(oauth2: "access_token":"***" expired)";
    QTest::newRow("form field") << "refresh_token=abcdef123&grant_type=refresh_token"
                                << "refresh_token=***&grant_type=refresh_token";
    QTest::newRow("authorization header") << "Authorization: Bearer ya29.abc.def"
                                          << "Authorization: Bearer ***";
    QTest::newRow("code in a redirect") << "GET /?state=s&code=4/0AbCdEf HTTP/1.1"
                                        << "GET /?state=s&code=*** HTTP/1.1";
    // The row contains "exit", which redaction() registers as a secret, yet the text must come
    // back unchanged.
    QTest::newRow("ordinary message kept") << "Failed to copyto: directory not found, exit code: 3"
                                           << "Failed to copyto: directory not found, exit code: 3";
}

void CloudPartsTest::redaction()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    SecretRedactor redactor;
    redactor.addSecret("sEcReT-42x");
    redactor.addSecret("exit"); // too short to be a secret: never blanks words
    redactor.addTokenJson(R"({"access_token":"AT-9f8e7d6c","token_type":"Bearer","refresh_token":"RT-1a2b3c4d"})");
    QCOMPARE(redactor.redacted(text), expected);
}

// Loads, edits and saves an existing file. The comment, the other sections and the blank lines
// stay byte for byte. A value containing '=' is read whole, and a key missing from a section reads
// as empty.
void CloudPartsTest::tokenFileEditsKeepTheRest()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("dropbox.ini");
    const QByteArray original =
        "# written by hand\n[other]\ntype = local\n\n[TOKENS]\ntype = dropbox\n"
        "token = {\"access_token\":\"a=b\",\"expiry\":\"2030-01-01T00:00:00Z\"}\n\n[last]\nx = 1\n";
    QVERIFY(writeBytes(path, original));
    RcloneConfigFile file(path);
    QVERIFY(file.load());
    QCOMPARE(file.value("TOKENS", "token"), QString(R"({"access_token":"a=b","expiry":"2030-01-01T00:00:00Z"})"));
    QCOMPARE(file.value("other", "token"), QString());
    file.setValue("TOKENS", "client_id", "app");
    file.removeValue("TOKENS", "token");
    file.setValue("new", "type", "box");
    QVERIFY(file.save());
    // client_id is appended to the end of TOKENS ahead of its blank line, the token line is gone,
    // and the new section comes last after a blank line.
    QCOMPARE(readBytes(path),
             QByteArray("# written by hand\n[other]\ntype = local\n\n[TOKENS]\ntype = dropbox\n"
                        "client_id = app\n\n[last]\nx = 1\n\n[new]\ntype = box\n"));
}

// load() succeeds on a file that does not exist yet, and save() creates it owner-only. An existing
// file readable by group and others is narrowed when saved.
void CloudPartsTest::tokenFileIsOwnerOnly()
{
    QTemporaryDir folder;
    const QString created = folder.filePath("gdrive.ini");
    RcloneConfigFile fresh(created);
    QVERIFY(fresh.load());
    fresh.setValue("TOKENS", "type", "drive");
    QVERIFY(fresh.save());
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // ReadUser and WriteUser are masked out because Qt sets them for the current user's access,
    // whether or not that user owns the file.
    QCOMPARE(QFile::permissions(created) & everyone & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    QVERIFY(!(QFile::permissions(created) & (QFile::ReadGroup | QFile::ReadOther)));

    const QString loose = folder.filePath("skydrive.ini");
    QVERIFY(writeBytes(loose, "[TOKENS]\ntype = onedrive\n"));
    QVERIFY(QFile::setPermissions(loose, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    RcloneConfigFile existing(loose);
    QVERIFY(existing.load());
    existing.setValue("TOKENS", "token", "{}");
    QVERIFY(existing.save());
    QVERIFY(!(QFile::permissions(loose) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup)));
}

// Without a cloudapps.ini all four services are present with empty keys and no note. With the
// file, [gdrive] fills GoogleDrive and [box] fills Box. A missing secret or section leaves the
// fields empty, and a file others can read is narrowed and reported in the note.
void CloudPartsTest::applicationKeysComeFromTheirFile()
{
    QTemporaryDir start;
    QString note;
    auto settings = cloudSettingsFor(start.path(), &note);
    QCOMPARE(settings.size(), std::size_t(4));
    QVERIFY(settings[CloudService::Box].applicationKey.isEmpty());
    QVERIFY(note.isEmpty());

    const QString path = start.filePath("cloudapps.ini");
    QVERIFY(writeBytes(path,
                       "[gdrive]\nclient_id = 123456789012-abc.apps.googleusercontent.com\n"
                       "client_secret = gd-secret\n[box]\nclient_id = boxkey\n"));
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther));
    settings = cloudSettingsFor(start.path(), &note);
    QCOMPARE(settings[CloudService::GoogleDrive].applicationKey,
             QString("123456789012-abc.apps.googleusercontent.com"));
    QCOMPARE(settings[CloudService::GoogleDrive].applicationSecret, QString("gd-secret"));
    QCOMPARE(settings[CloudService::Box].applicationKey, QString("boxkey"));
    QVERIFY(settings[CloudService::Box].applicationSecret.isEmpty());
    QVERIFY(settings[CloudService::Dropbox].applicationKey.isEmpty());
    QCOMPARE(note, QString("cloudapps.ini could be read by other users; it is now readable by you only."));
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Runs under a QCoreApplication without GUI; nothing in these tests needs widgets.
QTEST_GUILESS_MAIN(CloudPartsTest)
#include "CloudPartsTest.moc"
