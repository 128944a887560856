// Encrypted copies through the browser, against remotes of the user's own
// rclone configuration: `rclone serve webdav` and `rclone serve sftp` on
// loopback ports, named in a configuration the test points RCLONE_CONFIG at.
// The records go to a book in memory (the history's side has its own test).
#include "cloud/CloudBrowser.h"
#include "support/TestRemotes.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace cloud;

namespace {

// Text that is easy to find again in whatever the server holds.
QByteArray secretText(qsizetype size)
{
    QByteArray text;
    // Appends numbered lines until at least size bytes exist, then cuts to exactly size bytes; the
    // number grows with each line, so no two lines are alike.
    for (int line = 0; text.size() < size; ++line)
        text += "Kontonummer " + QByteArray::number(line * 7919) + " - streng vertraulich, nur fuer Erika\n";
    return text.left(size);
}

// Files under folder, by path relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system entries count as well, so dot files or leftover temporaries are not
    // overlooked; the sorted relative paths let tests compare whole lists.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Whether any file under folder holds a 32-byte piece of text.
bool holdsAnyPiece(const QString& folder, const QByteArray& text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray bytes = readBytes(it.next());
        // Checks 32-byte windows every 997 bytes: for 700000 bytes of text that is 703 windows,
        // starting at 0, 997, … up to 699894. Text shorter than 32 bytes checks nothing and gives
        // false.
        for (qsizetype at = 0; at + 32 <= text.size(); at += 997) {
            if (bytes.contains(text.mid(at, 32)))
                return true;
        }
    }
    return false;
}

// Walks the model depth first, each item's path followed by those of its children; only rows the
// model already holds are visited.
QStringList allPaths(const CloudItemModel& model, const QModelIndex& parent = {})
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        paths << model.data(index, CloudItemModel::ItemPathRole).toString() << allPaths(model, index);
    }
    return paths;
}

} // namespace

class EncryptedCopyRemoteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void userRemotesAreListedAndBrowsed_data() { kinds(); }
    void userRemotesAreListedAndBrowsed();
    void encryptedUploadHoldsNoClearTextAndComesBackByteExact_data() { kinds(); }
    void encryptedUploadHoldsNoClearTextAndComesBackByteExact();
    void aChangedByteOnTheServerIsRefusedWithNothingKept_data() { kinds(); }
    void aChangedByteOnTheServerIsRefusedWithNothingKept();
    void cancelLeavesNothingOnTheLocalSide();
    void itemsTheBookDoesNotKnowAreNotDecrypted();
    void aCopyThatCannotBeRecordedIsRemoved();

private:
    void kinds();
    // Serves the row's kind, writes the configuration and connects to it.
    void connectRemote();
    void select(const QString& path);
    // Uploads file encrypted into the selected folder and waits for the end.
    bool uploadEncrypted(const QString& file);
    bool downloadDecrypted(const QString& path);
    // Gives an empty string while the browser has sent no message, instead of reading from an
    // empty list.
    QString lastMessage() const { return m_messages.isEmpty() ? QString() : m_messages.last(); }

    // Values of RCLONE_CONFIG and TMPDIR at start, put back in cleanupTestCase; TMPDIR is also put
    // back after each test.
    QByteArray m_previousConfig;
    QByteArray m_previousTemp;
    // Owns every folder of one test (the served root, local sources, the save folder, the
    // temporaries) and the configuration file; a new one is made for each test and each data row.
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_root;
    QString m_local;
    QString m_save;
    QString m_temp;
    QString m_remoteName;
    // Serves m_root, so what the remote holds can be read and changed directly under m_root.
    std::unique_ptr<ServedRemote> m_server;
    std::unique_ptr<CloudBrowser> m_browser;
    // Records the browser hands to the copy book; lookups search it by remoteFile.
    QList<EncryptedCopyRecord> m_book;
    // When true, the book's writer throws, as a history that cannot be written would.
    bool m_bookFails = false;
    // Every text of the browser's message signal, in order of arrival.
    QStringList m_messages;
};

void EncryptedCopyRemoteTest::initTestCase()
{
    // Without rclone every test here would fail; failing here stops the whole run with one
    // message.
    QVERIFY2(rcloneInstalled(), RcloneMissing);
    m_previousConfig = qgetenv("RCLONE_CONFIG");
    m_previousTemp = qgetenv("TMPDIR");
}

void EncryptedCopyRemoteTest::cleanupTestCase()
{
    qputenv("RCLONE_CONFIG", m_previousConfig);
    qputenv("TMPDIR", m_previousTemp);
}

void EncryptedCopyRemoteTest::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    m_root = m_base->filePath("served");
    m_local = m_base->filePath("local");
    m_save = m_base->filePath("save");
    m_temp = m_base->filePath("tmp");
    // If a folder cannot be made, init fails and Qt Test skips that test function.
    for (const QString& folder : {m_root, m_local, m_save, m_temp})
        QVERIFY(QDir().mkpath(folder));
    // The browser's temporaries go where the test can see them.
    qputenv("TMPDIR", m_temp.toLocal8Bit());
    // Records, the failure switch and messages from the previous test are dropped.
    m_book.clear();
    m_bookFails = false;
    m_messages.clear();
}

void EncryptedCopyRemoteTest::cleanup()
{
    // The browser goes first, then the server that serves from inside m_base, and only then is the
    // folder itself removed.
    m_browser.reset();
    m_server.reset();
    // TMPDIR is put back before its folder is deleted, so it never names a removed folder.
    qputenv("TMPDIR", m_previousTemp);
    m_base.reset();
}

void EncryptedCopyRemoteTest::kinds()
{
    QTest::addColumn<bool>("sftp");
    QTest::newRow("webdav") << false;
    QTest::newRow("sftp") << true;
}

void EncryptedCopyRemoteTest::connectRemote()
{
    // Tests without data rows have no data tag and get WebDAV; only the row tagged sftp serves
    // over SFTP.
    const bool sftp = QTest::currentDataTag() && QByteArray(QTest::currentDataTag()) == "sftp";
    m_server = std::make_unique<ServedRemote>(sftp ? ServedRemote::Kind::Sftp : ServedRemote::Kind::WebDav, m_root);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->startError()));
    // The remote's name in the configuration depends on the kind; the tests read it back from
    // m_remoteName.
    m_remoteName = sftp ? "meinsftp" : "nextcloud";
    // A second remote, never reached, shows that the list is the configuration's.
    const QString config = m_server->configSection(m_remoteName) + "\n[archiv]\ntype = local\n";
    QVERIFY(writeBytes(m_base->filePath("rclone.conf"), config.toUtf8()));
    // Set before the browser lists remotes, so rclone reads this file rather than the user's own.
    qputenv("RCLONE_CONFIG", m_base->filePath("rclone.conf").toLocal8Bit());

    // An empty settings map and a start folder that is not created here;
    // userRemotesAreListedAndBrowsed checks that it receives no files.
    m_browser = std::make_unique<CloudBrowser>(m_base->filePath("start"), std::map<CloudService, CloudSettings>{});
    connect(m_browser.get(), &CloudBrowser::message, this, [this](const QString& text) { m_messages << text; });
    // The first callback writes a record, the second finds one by the copy's remote reference.
    m_browser->setCopyBook({[this](const EncryptedCopyRecord& record) {
                                // The thrown text reaches the browser's message;
                                // aCopyThatCannotBeRecordedIsRemoved looks for it.
                                if (m_bookFails)
                                    throw std::runtime_error("the history is read-only");
                                m_book << record;
                            },
                            [this](const QString& remoteFile) -> std::optional<EncryptedCopyRecord> {
                                // Linear search returning the first match; an unknown reference
                                // gives no record, which the browser treats as a copy it cannot
                                // decrypt.
                                for (const EncryptedCopyRecord& record : std::as_const(m_book))
                                    if (record.remoteFile == remoteFile)
                                        return record;
                                return std::nullopt;
                            }});
    // Created before the call, so a signal sent at once is still caught.
    QSignalSpy listed(m_browser.get(), &CloudBrowser::userRemotesListed);
    m_browser->listUserRemotes();
    QVERIFY(listed.wait(20000));
    QStringList expected{m_remoteName, "archiv"};
    expected.sort(); // rclone lists them by name
    QCOMPARE(listed.at(0).at(0).toStringList(), expected);
    // The signal's second argument is empty when listing succeeded.
    QCOMPARE(listed.at(0).at(1).toString(), QString());
    // Service, remote and connection are chosen in this order.
    m_browser->chooseService(CloudBrowser::OtherRemoteTag);
    m_browser->chooseUserRemote(m_remoteName);
    m_browser->connectService();
    // Waits for the browser to leave Connecting, then requires Connected, so a failed connection
    // shows as a wrong state rather than a timeout.
    QVERIFY(QTest::qWaitFor([&] { return m_browser->state() != CloudBrowser::State::Connecting; }, 20000));
    QCOMPARE(m_browser->state(), CloudBrowser::State::Connected);
    QCOMPARE(lastMessage(), "Connected to " + m_remoteName);
}

// A QVERIFY in connectRemote only leaves the helper; this macro also ends the calling test when it
// failed. The do-while makes it one statement.
#define CONNECT_REMOTE()                \
    do {                                \
        connectRemote();                \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

void EncryptedCopyRemoteTest::select(const QString& path)
{
    CloudItem item;
    item.path = path;
    // Whether the item is a folder is read from the served folder on disk, which holds the tree
    // the browser lists.
    item.isFolder = QFileInfo(QDir(m_root).filePath(path)).isDir();
    const QModelIndex index = m_browser->model()->indexOf(item);
    QVERIFY2(index.isValid(), qPrintable(path));
    m_browser->selectItem(index);
}

bool EncryptedCopyRemoteTest::uploadEncrypted(const QString& file)
{
    // Both spies exist before the call, so no signal is missed.
    QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
    QSignalSpy filled(m_browser.get(), &CloudBrowser::treeFilled);
    m_browser->uploadEncrypted({file});
    if (!ended.wait(30000))
        return false;
    // The tree shows the copy before the test goes on with it.
    if (ended.at(0).at(0).toBool() && !filled.wait(20000))
        return false;
    // True only when the transfer ended with success; a failure returns at once without waiting
    // for the tree.
    return ended.at(0).at(0).toBool();
}

bool EncryptedCopyRemoteTest::downloadDecrypted(const QString& path)
{
    select(path);
    QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
    // selectedItem is dereferenced without a check, so select must have found the path.
    m_browser->downloadDecrypted(*m_browser->selectedItem(), m_save);
    return ended.wait(30000) && ended.at(0).at(0).toBool();
}

void EncryptedCopyRemoteTest::userRemotesAreListedAndBrowsed()
{
    // Content is in place before connecting, so the first listing already holds it.
    QVERIFY(QDir(m_root).mkpath("Ablage"));
    QVERIFY(writeBytes(QDir(m_root).filePath("Ablage/Rechnung.pdf"), patternBytes(1234, 'r')));
    QVERIFY(writeBytes(QDir(m_root).filePath("top.txt"), "top"));
    CONNECT_REMOTE();
    QStringList paths = allPaths(*m_browser->model());
    paths.sort();
    QCOMPARE(paths, QStringList({"Ablage", "Ablage/Rechnung.pdf", "top.txt"}));
    select("Ablage/Rechnung.pdf");
    QCOMPARE(m_browser->selectedItem()->size, 1234);
    // Nothing of the remote was written into the start folder's token files.
    QCOMPARE(filesUnder(m_base->filePath("start")), QStringList());
}

void EncryptedCopyRemoteTest::encryptedUploadHoldsNoClearTextAndComesBackByteExact()
{
    QVERIFY(QDir(m_root).mkpath("tresor"));
    CONNECT_REMOTE();
    // Large enough for many 32-byte probes by holdsAnyPiece.
    const QByteArray secret = secretText(700000);
    const QString file = QDir(m_local).filePath("Kontoauszug.txt");
    QVERIFY(writeBytes(file, secret));
    select("tresor");
    QSignalSpy progress(m_browser.get(), &CloudBrowser::transferProgress);
    QVERIFY2(uploadEncrypted(file), qPrintable(lastMessage()));
    // Exactly the copy and its tag are on the server: no clear file and no leftovers.
    QCOMPARE(filesUnder(m_root), QStringList({"tresor/Kontoauszug.txt.enc", "tresor/Kontoauszug.txt.tag"}));
    // The copy is the 12-byte IV followed by cipher text as long as the plain text: 700000 + 12 =
    // 700012 bytes. The 16-byte GCM tag sits in its own file.
    QCOMPARE(QFileInfo(QDir(m_root).filePath("tresor/Kontoauszug.txt.enc")).size(), secret.size() + 12);
    QCOMPARE(QFileInfo(QDir(m_root).filePath("tresor/Kontoauszug.txt.tag")).size(), 16);
    QVERIFY2(!holdsAnyPiece(m_root, secret), "the server holds clear text");
    // The record names the copy and its tag on this remote, with the key.
    QCOMPARE(m_book.size(), 1);
    const QString location = "cloud://rclone." + m_remoteName + "/";
    QCOMPARE(m_book.at(0).localSource, QFileInfo(file).absoluteFilePath());
    QCOMPARE(m_book.at(0).remoteFile, location + "tresor/Kontoauszug.txt.enc");
    QCOMPARE(m_book.at(0).remoteTag, location + "tresor/Kontoauszug.txt.tag");
    // The key is a 32-character string, as EncryptedCopy::freshKey makes them.
    QCOMPARE(m_book.at(0).key.size(), 32);
    // One progress for the whole: it only grows, and reaches its total.
    QVERIFY(!progress.isEmpty());
    qint64 last = -1;
    for (const QList<QVariant>& step : std::as_const(progress)) {
        QVERIFY(step.at(0).toLongLong() >= last);
        last = step.at(0).toLongLong();
    }
    // The last report's position equals its total.
    QCOMPARE(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
    QVERIFY(lastMessage().startsWith("File Kontoauszug.txt encrypted and uploaded as tresor/Kontoauszug.txt.enc"));
    // Temporaries the browser made under TMPDIR are gone once the upload has ended.
    QCOMPARE(filesUnder(m_temp), QStringList());

    // Back, decrypted into the save folder; the source may be gone by then.
    QVERIFY(QFile::remove(file));
    CloudItem copy;
    copy.path = "tresor/Kontoauszug.txt.enc";
    // copyRecordOf finds the record by the item's path alone; the lookup callback matches that
    // path against remoteFile.
    QVERIFY(m_browser->copyRecordOf(copy));
    QVERIFY2(downloadDecrypted("tresor/Kontoauszug.txt.enc"), qPrintable(lastMessage()));
    // The decrypted file takes its name from the record's source, Kontoauszug.txt, not from the
    // copy.
    QVERIFY(readBytes(QDir(m_save).filePath("Kontoauszug.txt")) == secret);
    QCOMPARE(lastMessage(),
             "Kontoauszug.txt.enc downloaded and decrypted into " + QDir(m_save).filePath("Kontoauszug.txt"));
    // A second time replaces nothing.
    QVERIFY2(downloadDecrypted("tresor/Kontoauszug.txt.enc"), qPrintable(lastMessage()));
    // The existing file keeps its name and the new one gets " (1)" before its suffix.
    QCOMPARE(filesUnder(m_save), QStringList({"Kontoauszug (1).txt", "Kontoauszug.txt"}));
    QVERIFY(readBytes(QDir(m_save).filePath("Kontoauszug (1).txt")) == secret);
    QCOMPARE(filesUnder(m_temp), QStringList());
}

void EncryptedCopyRemoteTest::aChangedByteOnTheServerIsRefusedWithNothingKept()
{
    QVERIFY(QDir(m_root).mkpath("box"));
    CONNECT_REMOTE();
    const QString file = QDir(m_local).filePath("plan.txt");
    QVERIFY(writeBytes(file, secretText(40000)));
    select("box");
    QVERIFY2(uploadEncrypted(file), qPrintable(lastMessage()));
    const QString served = QDir(m_root).filePath("box/plan.txt.enc");
    QByteArray bytes = readBytes(served);
    // Byte 20000 lies inside the cipher text of the 40012-byte copy; XOR with 0x40 changes one
    // bit.
    bytes[20000] = static_cast<char>(bytes[20000] ^ 0x40);
    QVERIFY(writeBytes(served, bytes));
    // A download whose tag check fails reports failure and leaves neither a plain file nor a
    // temporary.
    QVERIFY(!downloadDecrypted("box/plan.txt.enc"));
    QVERIFY2(lastMessage().contains("was refused") && lastMessage().contains("Nothing was kept"),
             qPrintable(lastMessage()));
    QCOMPARE(filesUnder(m_save), QStringList());
    QCOMPARE(filesUnder(m_temp), QStringList());
}

void EncryptedCopyRemoteTest::cancelLeavesNothingOnTheLocalSide()
{
    QVERIFY(QDir(m_root).mkpath("big"));
    CONNECT_REMOTE();
    select("big");

    // While the file is being encrypted.
    const QString file = QDir(m_local).filePath("big.bin");
    // 64 MiB keeps the encryption running long enough for cancelTransfer to reach it before it
    // ends.
    QVERIFY(writeBytes(file, patternBytes(64 * 1024 * 1024, 'b')));
    QSignalSpy ended(m_browser.get(), &CloudBrowser::transferEnded);
    m_browser->uploadEncrypted({file});
    // The transfer kind is set during the call, before any event loop runs.
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::EncryptedUpload);
    m_browser->cancelTransfer();
    // The end signal may already have come during cancelTransfer; otherwise it is awaited.
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QCOMPARE(lastMessage(), QString("Encrypted upload of big.bin cancelled; nothing of it was kept."));
    QVERIFY(m_book.isEmpty());
    // Temporaries can be removed after the end signal, so the check retries for up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_temp), QStringList(), 20000);
    QCOMPARE(filesUnder(m_root), QStringList());

    // While the copy is being downloaded.
    const QString small = QDir(m_local).filePath("small.bin");
    QVERIFY(writeBytes(small, patternBytes(300000, 's')));
    // A new transfer starts only once the cancelled one has fully ended.
    QVERIFY(QTest::qWaitFor([&] { return m_browser->transfer() == CloudBrowser::Transfer::None; }, 20000));
    select("big");
    QVERIFY2(uploadEncrypted(small), qPrintable(lastMessage()));
    select("big/small.bin.enc");
    // Drops the first part's signal, so index 0 refers to this download's end.
    ended.clear();
    m_browser->downloadDecrypted(*m_browser->selectedItem(), m_save);
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::DecryptedDownload);
    m_browser->cancelTransfer();
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QCOMPARE(lastMessage(), QString("Download and decryption of small.bin.enc cancelled; nothing was kept."));
    QCOMPARE(filesUnder(m_save), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_temp), QStringList(), 20000);
}

void EncryptedCopyRemoteTest::itemsTheBookDoesNotKnowAreNotDecrypted()
{
    // Placed on the server directly, so the book has no record for it.
    QVERIFY(writeBytes(QDir(m_root).filePath("fremd.enc"), patternBytes(100, 'f')));
    CONNECT_REMOTE();
    select("fremd.enc");
    QVERIFY(!m_browser->copyRecordOf(*m_browser->selectedItem()));
    m_browser->downloadDecrypted(*m_browser->selectedItem(), m_save);
    // The request is refused before any transfer starts.
    QCOMPARE(m_browser->transfer(), CloudBrowser::Transfer::None);
    QCOMPARE(lastMessage(),
             QString("The history has no key for fremd.enc; only encrypted copies made here can be decrypted."));
    QCOMPARE(filesUnder(m_save), QStringList());
}

void EncryptedCopyRemoteTest::aCopyThatCannotBeRecordedIsRemoved()
{
    QVERIFY(QDir(m_root).mkpath("ziel"));
    CONNECT_REMOTE();
    const QString file = QDir(m_local).filePath("brief.txt");
    QVERIFY(writeBytes(file, secretText(5000)));
    select("ziel");
    m_bookFails = true;
    // The browser reports failure because the writer threw, even though the copy reached the
    // server.
    QVERIFY(!uploadEncrypted(file));
    QVERIFY2(lastMessage().contains("could not be recorded in the history (the history is read-only)"),
             qPrintable(lastMessage()));
    // Without its key the copy could never be opened: it is deleted again.
    QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_root), QStringList(), 20000);
    // No record was kept either.
    QVERIFY(m_book.isEmpty());
}

// A main on QCoreApplication: the signals need an event loop but no GUI.
QTEST_GUILESS_MAIN(EncryptedCopyRemoteTest)
#include "EncryptedCopyRemoteTest.moc"
