/*
 * Tests the encrypted history store by building a HistoryStore in a temporary folder, opening it,
 * writing HistoryWrite values and reading them back through record, listEntry, ids and count. Two
 * helpers look past the store's own interface. PlainSqlite opens the same SQLite file under a
 * separate connection, so tests can read raw sealed columns or overwrite them. FakeKeychain stands
 * in for the desktop secret store; it has a reachable flag and keeps its key in a buffer the test
 * owns. main runs this same executable again as a child process, either to write a record and be
 * killed or to hold an exclusive lock, and otherwise runs the QTest slots.
 */
#include "history/HistoryKeySource.h"
#include "history/HistoryRecord.h"
#include "history/HistorySourceKind.h"
#include "history/HistoryStamp.h"
#include "history/HistoryStore.h"
#include "history/StoreKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds a fixed AES write with mode OFB, format hexa, key length "192" and the value "9F00AA",
// leaving the last two fields empty. Only the source, the destination and the key vary between
// calls.
HistoryWrite aesWrite(const QString& source, const QString& destination, const QString& key = "0123456789abcdef")
{
    return {source, destination, "OFB", "hexa", "192", key, "AES", "9F00AA", {}, {}};
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncate replaces any earlier content. The corrupt-store rows and the swapped key file need
// this, because they overwrite files the store already made.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// A plain SQLite connection to the store file, as anyone holding a copy of it has.
class PlainSqlite {
public:
    // The connection name "plain" is fixed, so only one PlainSqlite may be alive at a time. Tests
    // keep each one in its own block so the destructor removes the connection before the next one
    // is made.
    explicit PlainSqlite(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plain");
        db.setDatabaseName(path);
        db.open();
    }
    // The QSqlDatabase handle from the constructor and every QSqlQuery are locals that are already
    // gone here, so no handle still uses the connection when it is removed.
    ~PlainSqlite() { QSqlDatabase::removeDatabase("plain"); }
    QSqlDatabase db() const { return QSqlDatabase::database("plain"); }
    // Gives the first column of the first row. When the query fails or returns no row, it gives an
    // invalid QVariant.
    QVariant value(const QString& sql) const
    {
        QSqlQuery query(db());
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }
    // Binds at most one positional value, for a single "?" in the SQL. An invalid QVariant means
    // nothing is bound.
    bool exec(const QString& sql, const QVariant& bound = {}) const
    {
        QSqlQuery query(db());
        query.prepare(sql);
        if (bound.isValid())
            query.addBindValue(bound);
        return query.exec();
    }
};

// A desktop secret store that tests control: reachable or not, and what it holds.
class FakeKeychain : public HistoryKeySource {
public:
    // held points to a buffer the test owns and must outlive this object. A later FakeKeychain
    // given the same pointer sees what an earlier one wrote, the way a secret store persists
    // between runs.
    explicit FakeKeychain(bool reachable, QByteArray* held)
        : m_reachable(reachable),
          m_held(held)
    {
    }
    QString name() const override { return "keychain"; }
    // The name is ignored, so every name shares one slot. When unreachable it answers Unavailable
    // before looking at the buffer; an empty buffer answers NotFound.
    Result read(const QString&, StoreKey& key) override
    {
        if (!m_reachable)
            return Result::Unavailable;
        if (m_held->isEmpty())
            return Result::NotFound;
        key.assign(*m_held);
        return Result::Found;
    }
    // Fails when unreachable and leaves the buffer as it was. Otherwise it overwrites the buffer
    // with the key's bytes.
    bool write(const QString&, const StoreKey& key) override
    {
        if (!m_reachable)
            return false;
        *m_held = key.toBytes();
        return true;
    }

private:
    bool m_reachable;
    QByteArray* m_held;
};

// The keychain is first in the list and the key file, named KeyFileName inside the folder, is
// second. keySourceChoice checks which one the store ends up using.
HistoryStore::KeySources keychainThenFile(const QString& folder, bool reachable, QByteArray* held)
{
    HistoryStore::KeySources sources;
    sources.push_back(std::make_unique<FakeKeychain>(reachable, held));
    sources.push_back(std::make_unique<FileKeySource>(QDir(folder).filePath(HistoryStore::KeyFileName)));
    return sources;
}

// main compares argv[1] with these strings, and the slots that start a child pass one of them with
// a path.
constexpr const char* WriteAndDieArgument = "--write-and-die";
constexpr const char* HoldLockArgument = "--hold-lock";

// The files of a folder, with their bytes.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    // QDir::Hidden also takes dot files, so any hidden file the store leaves in the folder is part
    // of the comparison. Subfolders are not listed.
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, fileBytes(QDir(folder).filePath(name)));
    return contents;
}

} // namespace

class HistoryStoreTest : public QObject {
    Q_OBJECT
private slots:
    void stampForms();
    void captionOrder();
    void sourceKinds_data();
    void sourceKinds();
    void sameSourceAndDestinationUpdatesInPlace();
    void valuesAreStoredWhole();
    void unsetFieldsHaveNoValue();
    void textSourceKeepsItsLines_data();
    void textSourceKeepsItsLines();
    void largeSourcesAreNotKept_data();
    void largeSourcesAreNotKept();
    void secretsAreNotReadableInTheFile();
    void valueCopiedIntoAnotherRecordDoesNotOpen();
    void wrongKeyShowsUnavailableAndRecordsNothing();
    void deletionReachesTheFileAtOnce();
    void recordSurvivesAKilledProcess();
    void unreadableStoreIsKeptAside_data();
    void unreadableStoreIsKeptAside();
    void lockedStoreIsLeftInPlaceAndReadOnly();
    void filesAreOwnerOnly();
    void filesReadableByOthersAreNarrowed();
    void sortOrders();
    void keySourceChoice();
    void unreachableKeychainNeverLeadsToASecondKey();
    void keychainAnswersWithinItsTimeLimit();
};

// A stamp is fourteen digits, year, month, day, hour, minute and second. Formatting turns
// 20240503090507 into "05/03/2024 09:05", month first and the seconds dropped.
void HistoryStoreTest::stampForms()
{
    const QDateTime moment(QDate(2024, 5, 3), QTime(9, 5, 7));
    QCOMPARE(MakeHistoryStamp(moment), QString("20240503090507"));
    QCOMPARE(MakeHistoryStamp(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58))), QString("20311231235958"));
    QCOMPARE(FormatHistoryStamp("20240503090507"), QString("05/03/2024 09:05"));
    // Without at least four characters of time, hour and minute stay empty.
    QCOMPARE(FormatHistoryStamp("20240503091"), QString("05/03/2024 :"));
    // A stamp with no time part at all gives the same empty hour and minute as a short one.
    QCOMPARE(FormatHistoryStamp("20240503"), QString("05/03/2024 :"));
}

void HistoryStoreTest::captionOrder()
{
    HistoryListEntry entry;
    entry.OrgFilePath = "/data/a.txt";
    entry.DstFilePath = "/data/a.txt.enc";
    entry.DstFileName = "a.txt.enc";
    entry.Mode = "CBC";
    entry.Format = "base64";
    entry.Key.value = "secret-key";
    entry.Yearmnday = "20240503090507";
    // The hidden key shows as eight bullet characters even though "secret-key" has ten. Parts are
    // joined by " - " in this order: source path, destination path, destination name, mode,
    // format, key, stamp.
    QCOMPARE(historyCaption(entry, false),
             QString("/data/a.txt - /data/a.txt.enc - a.txt.enc - CBC - base64 - •••••••• - 05/03/2024 09:05"));
    QCOMPARE(historyCaption(entry, true),
             QString("/data/a.txt - /data/a.txt.enc - a.txt.enc - CBC - base64 - secret-key - 05/03/2024 09:05"));

    // Fields without a value are left out; an empty text is a value.
    entry.OrgFilePath.reset();
    entry.DstFileName.reset();
    entry.Mode = "";
    entry.Key = {};
    QCOMPARE(historyCaption(entry, true), QString(" - /data/a.txt.enc -  - base64 - 05/03/2024 09:05"));

    // An unavailable key shows the marker whether or not keys are shown.
    entry.Key.unavailable = true;
    QVERIFY(historyCaption(entry, true).contains("(key unavailable)"));
    QVERIFY(historyCaption(entry, false).contains("(key unavailable)"));
}

// The picture and text flags, and the icon name when pictures are not shown, for each path. The
// rows show the extension is taken from the last name after a slash or backslash, regardless of
// letter case.
void HistoryStoreTest::sourceKinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("icon");
    QTest::newRow("jpg") << "/p/cat.jpg" << true << false << "Question";
    QTest::newRow("upper JPEG") << "/p/CAT.JPEG" << true << false << "Question";
    QTest::newRow("txt") << "/p/notes.txt" << false << true << "Text";
    QTest::newRow("pdf") << "/p/report.pdf" << false << true << "Document";
    QTest::newRow("docx is plain text") << "/p/letter.docx" << false << true << "Text";
    QTest::newRow("zip") << "/p/bundle.zip" << false << false << "Question";
    QTest::newRow("wav") << "/p/bell.wav" << false << false << "Sound";
    QTest::newRow("mp3") << "/p/song.mp3" << false << false << "Music";
    QTest::newRow("mov") << "/p/clip.mov" << false << false << "Video";
    QTest::newRow("db") << "/p/store.db" << false << false << "Database";
    QTest::newRow("no extension") << "/p/README" << false << false << "Question";
    // The only dot is in the folder name, so the file has no extension.
    QTest::newRow("dot in folder only") << "/p.jpg/README" << false << false << "Question";
    QTest::newRow("backslash path") << "C:\\p.d\\cat.png" << true << false << "Question";
}

void HistoryStoreTest::sourceKinds()
{
    QFETCH(QString, path);
    QFETCH(bool, picture);
    QFETCH(bool, text);
    QFETCH(QString, icon);
    const HistorySourceKind kind = historySourceKind(path);
    QCOMPARE(kind.picture, picture);
    QCOMPARE(kind.text, text);
    // With true as the second argument, a picture's icon becomes "Picture"; non-pictures are
    // checked only with false.
    QCOMPARE(historyIconName(kind, false), icon);
    if (picture)
        QCOMPARE(historyIconName(kind, true), QString("Picture"));
}

void HistoryStoreTest::sameSourceAndDestinationUpdatesInPlace()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();

    const qint64 first = store.WriteHistoryRecord(aesWrite("/d/a.bin", "/d/a.bin.enc", "key-one"));
    const auto before = store.record(first);
    QVERIFY(before && before->LastUpdate);
    // The short wait lets time pass between the two writes, which the strictly later LastUpdate
    // check further down needs.
    QTest::qWait(5);
    const qint64 again = store.WriteHistoryRecord(aesWrite("/d/a.bin", "/d/a.bin.enc", "key-two"));
    QCOMPARE(again, first);
    QCOMPARE(store.count(), 1);
    const auto after = store.record(first);
    QCOMPARE(*after->Key.value, QString("key-two"));
    QVERIFY(*after->LastUpdate > *before->LastUpdate);

    // Another destination, or a source differing only in letter case, is another record.
    const qint64 otherDestination = store.WriteHistoryRecord(aesWrite("/d/a.bin", "/d/other.enc"));
    // The match on source is case-sensitive: "/d/A.bin" does not match "/d/a.bin", so it is a new
    // record.
    const qint64 otherCase = store.WriteHistoryRecord(aesWrite("/d/A.bin", "/d/a.bin.enc"));
    QVERIFY(otherDestination != first && otherCase != first && otherCase != otherDestination);
    QCOMPARE(store.count(), 3);

    // IDs survive a reopening.
    HistoryStore reopened(root.path(), HistoryStore::fileKeySources(root.path()));
    reopened.OpenHistoryStore();
    // A new store object over the same folder still returns the first ID, so the match is made
    // against stored rows, not against state kept in one object.
    QCOMPARE(reopened.WriteHistoryRecord(aesWrite("/d/a.bin", "/d/a.bin.enc", "key-three")), first);
    QCOMPARE(reopened.count(), 3);
}

// Long values go in: a 200-character folder name, a 30-character file name, a key of 1502
// characters ending in two non-ASCII letters, and 3000 characters in the ninth field. Each must
// come back unshortened, and the file names are taken from the paths.
void HistoryStoreTest::valuesAreStoredWhole()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    const QString longName = QString(30, u'n') + ".bin";
    const QString source = "/" + QString(200, u'f') + "/" + longName;
    const QString longKey = QString(1500, u'K') + "é€";
    HistoryWrite write{source, source + ".enc", "OAEP/PSS",          "base64", "4096", longKey,
                       "RSA",  "cipher",        QString(3000, u'd'), "AQAB"};
    const qint64 id = store.WriteHistoryRecord(write);
    const auto record = store.record(id);
    QCOMPARE(*record->OrgFilePath, source);
    QCOMPARE(*record->OrgFileName, longName);
    QCOMPARE(*record->DstFileName, longName + ".enc");
    QCOMPARE(*record->Key.value, longKey);
    QCOMPARE(*record->ExtraField.value, QString(3000, u'd'));
    QCOMPARE(*record->XtraKey.value, QString("AQAB"));
    // The key length is written as the text "4096" and read back as the number 4096.
    QCOMPARE(*record->KeyLength, 4096);
    QCOMPARE(*record->EncrpType, QString("RSA"));
}

// The source has a ".zip" name, so neither a picture nor a memo is kept. A key length of "" gives
// no number, while a mode of "" is kept as an empty text.
void HistoryStoreTest::unsetFieldsHaveNoValue()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    const QString zip = root.filePath("bundle.zip");
    writeFile(zip, "PK\x03\x04 not really");
    // A key-length selector left without an entry gives an empty text.
    HistoryWrite write{zip, zip + ".enc", "", "", "", "k", "AES", "", "tag.path", "exp"};
    const auto record = store.record(store.WriteHistoryRecord(write));
    QVERIFY(record->OrgPhoto.isNull());
    QVERIFY(record->OrgMemo.isNull());
    // For plain AES neither the ninth value ("tag.path") nor the tenth ("exp") is kept.
    QVERIFY(record->ExtraField.isNull());
    QVERIFY(record->XtraKey.isNull());
    QVERIFY(!record->KeyLength);
    QCOMPARE(*record->Mode, QString(""));
    QVERIFY(!record->anyUnavailable());

    // AES GCM keeps the tag-file path, nothing else.
    write.encrpType = "AES GCM";
    write.keyLength = "256";
    const auto gcm = store.record(store.WriteHistoryRecord(write));
    QCOMPARE(*gcm->ExtraField.value, QString("tag.path"));
    QVERIFY(gcm->XtraKey.isNull());
    QCOMPARE(*gcm->KeyLength, 256);
}

// The expected memos show that a bare LF becomes CR LF, a final line end is dropped, and no
// byte-order mark is left in the text.
void HistoryStoreTest::textSourceKeepsItsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("memo");
    QTest::newRow("code page") << QByteArray("caf\xe9\r\n\x80 5\nend\n") << QString("café\r\n€ 5\r\nend");
    QTest::newRow("utf-8 mark") << QByteArray("\xef\xbb\xbf"
                                              "caf\xc3\xa9\r\nx")
                                << QString("café\r\nx");
    // The explicit length of 10 is needed because the literal holds zero bytes, where a plain char
    // pointer constructor would stop.
    QTest::newRow("utf-16 mark") << QByteArray("\xff\xfe"
                                               "a\0\r\0\n\0b\0",
                                               10)
                                 << QString("a\r\nb");
    // Without a mark, bytes that are valid UTF-8 are UTF-8, as the viewer reads them.
    QTest::newRow("utf-8 without mark") << QByteArray("\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\n")
                                        << QString::fromUtf8("äöü €");
    // These bytes are not valid UTF-8, so they take the other reading and give the same letters as
    // the row above.
    QTest::newRow("code page, same letters") << QByteArray("\xe4\xf6\xfc \x80") << QString::fromUtf8("äöü €");
}

void HistoryStoreTest::textSourceKeepsItsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, memo);
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    // The extension is upper case, so text detection must ignore case here as well.
    const QString source = root.filePath("notes.TXT");
    writeFile(source, bytes);
    const auto record = store.record(store.WriteHistoryRecord(aesWrite(source, source + ".enc")));
    QCOMPARE(*record->OrgMemo.value, memo);
    QVERIFY(record->OrgPhoto.isNull());
}

void HistoryStoreTest::largeSourcesAreNotKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("kept");
    // Each row is either exactly at the limit, which is kept, or over it, which is not. One text
    // row is sixteen times the limit.
    constexpr qint64 limit = HistoryStore::MaxKeptSourceBytes;
    QTest::newRow("text at the limit") << "notes.txt" << limit << true;
    QTest::newRow("text one byte over") << "notes.txt" << limit + 1 << false;
    QTest::newRow("large text") << "notes.txt" << 16 * limit << false;
    QTest::newRow("picture at the limit") << "cat.jpg" << limit << true;
    QTest::newRow("picture one byte over") << "cat.jpg" << limit + 1 << false;
}

// A large source is neither read nor kept, and its record is written all the same.
void HistoryStoreTest::largeSourcesAreNotKept()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, kept);
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    int pictureReads = 0;
    // The stub counts its calls and returns fixed bytes, so an oversized picture must not even
    // reach the reader: zero calls.
    store.setPictureReader([&pictureReads](const QString&) {
        ++pictureReads;
        return std::optional<QByteArray>(QByteArray("\x89PNG picture"));
    });
    const QString source = root.filePath(name);
    writeFile(source, QByteArray(size, 'x'));

    const auto record = store.record(store.WriteHistoryRecord(aesWrite(source, source + ".enc", "large-source key")));
    QVERIFY(record);
    QCOMPARE(*record->Key.value, QString("large-source key"));
    QCOMPARE(*record->DstFileName, name + ".enc");
    const bool picture = name.endsWith(".jpg");
    if (picture) {
        QCOMPARE(pictureReads, kept ? 1 : 0);
        QCOMPARE(record->OrgPhoto.isNull(), !kept);
        QVERIFY(record->OrgMemo.isNull());
    } else {
        QCOMPARE(record->OrgMemo.isNull(), !kept);
        if (kept)
            QCOMPARE(record->OrgMemo.value->size(), size);
        QVERIFY(record->OrgPhoto.isNull());
    }
}

void HistoryStoreTest::secretsAreNotReadableInTheFile()
{
    QTemporaryDir root;
    // Each secret is a distinct marker string, so finding it anywhere in the file's raw bytes
    // means it was stored readable.
    const QString key = "KEY-7f3a9c-marker";
    const QString memo = "MEMO-5d21e-marker";
    const QString encrypted = "ENCMEMO-88c1-marker";
    const QString source = root.filePath("diary.txt");
    writeFile(source, memo.toUtf8());
    {
        HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
        store.OpenHistoryStore();
        HistoryWrite write{source,    source + ".enc",      "ECB",           "hexa", "2048", key, "RSA",
                           encrypted, "PRIVATE-9e0-marker", "EXP-1b2-marker"};
        // The block ends the store before the file's bytes are read.
        store.WriteHistoryRecord(write);
    }
    const QByteArray file = fileBytes(root.filePath(HistoryStore::FileName));
    // The file is searched for each marker in UTF-8 and, below, in the UTF-16 byte form of the
    // QString.
    QVERIFY(file.contains(source.toUtf8())); // the plain columns are there, as a check of the search
    for (const QString& secret : {key, memo, encrypted, QString("PRIVATE-9e0-marker"), QString("EXP-1b2-marker")}) {
        QVERIFY2(!file.contains(secret.toUtf8()), qPrintable(secret));
        QVERIFY2(!file.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)),
                 qPrintable(secret));
    }
    PlainSqlite plain(root.filePath(HistoryStore::FileName));
    // The Key column holds bytes, so it is not empty, yet those bytes do not contain the key's
    // text.
    QVERIFY(!plain.value("SELECT Key FROM History").toByteArray().isEmpty());
    QVERIFY(!plain.value("SELECT Key FROM History").toByteArray().contains(key.toUtf8()));
}

void HistoryStoreTest::valueCopiedIntoAnotherRecordDoesNotOpen()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    const qint64 first = store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc", "first-key"));
    const qint64 second = store.WriteHistoryRecord(aesWrite("/d/2", "/d/2.enc", "second-key"));
    {
        PlainSqlite plain(store.filePath());
        const QVariant sealed = plain.value(QString("SELECT Key FROM History WHERE ID = %1").arg(first));
        // The sealed key of the first record is copied into the second record's Key column. It
        // must then fail to open, which ties a sealed value to its record.
        QVERIFY(plain.exec(QString("UPDATE History SET Key = ? WHERE ID = %1").arg(second), sealed));
        // Within the first record, from one column into another.
        QVERIFY(plain.exec(QString("UPDATE History SET EncMemo = ? WHERE ID = %1").arg(first), sealed));
    }
    const auto moved = store.record(second);
    QVERIFY(moved->Key.unavailable);
    QVERIFY(!moved->Key.value);
    QVERIFY(store.listEntry(second)->Key.unavailable);
    const auto original = store.record(first);
    QCOMPARE(*original->Key.value, QString("first-key"));
    // The first record's own Key still opens, but the same bytes placed in its EncMemo column do
    // not, so the column is bound in too.
    QVERIFY(original->EncMemo.unavailable);

    // One flipped bit in a sealed value is caught as well.
    {
        PlainSqlite plain(store.filePath());
        QByteArray sealed = plain.value(QString("SELECT Key FROM History WHERE ID = %1").arg(first)).toByteArray();
        // XOR with 1 flips the lowest bit of the middle byte.
        sealed[sealed.size() / 2] = static_cast<char>(sealed[sealed.size() / 2] ^ 1);
        QVERIFY(plain.exec(QString("UPDATE History SET Key = ? WHERE ID = %1").arg(first), sealed));
    }
    QVERIFY(store.record(first)->Key.unavailable);
}

void HistoryStoreTest::wrongKeyShowsUnavailableAndRecordsNothing()
{
    QTemporaryDir root;
    qint64 id = 0;
    {
        HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
        store.OpenHistoryStore();
        id = store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc"));
    }
    const QString keyFile = root.filePath(HistoryStore::KeyFileName);
    const QByteArray otherKey(32, 'x');
    // Overwriting the key file means the store reopens with a key that did not seal the existing
    // record.
    writeFile(keyFile, otherKey);

    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    QVERIFY(store.openReport().keysUnavailable);
    QCOMPARE(store.count(), 1);
    QVERIFY(store.record(id)->Key.unavailable);
    QVERIFY(store.listEntry(id)->Key.unavailable);
    // Writing with keys that do not open must throw and add nothing. The count stays 1 and the key
    // file keeps the bytes written here.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.WriteHistoryRecord(aesWrite("/d/2", "/d/2.enc")));
    QCOMPARE(store.count(), 1);
    QCOMPARE(fileBytes(keyFile), otherKey); // the key file is never replaced
}

void HistoryStoreTest::deletionReachesTheFileAtOnce()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    const QString source = "/d/unique-4c1d-source-path.bin";
    const qint64 kept = store.WriteHistoryRecord(aesWrite("/d/kept", "/d/kept.enc"));
    const qint64 gone = store.WriteHistoryRecord(aesWrite(source, source + ".enc", "doomed-key"));
    QByteArray sealedKey;
    {
        PlainSqlite plain(store.filePath());
        sealedKey = plain.value(QString("SELECT Key FROM History WHERE ID = %1").arg(gone)).toByteArray();
    }
    // More than 16 bytes makes the byte search below meaningful, and the file is shown to hold the
    // sealed key before deletion.
    QVERIFY(sealedKey.size() > 16);
    QVERIFY(fileBytes(store.filePath()).contains(sealedKey));

    QVERIFY(store.deleteRecord(gone));
    // A second delete of the same ID returns false.
    QVERIFY(!store.deleteRecord(gone));
    // No restart, no further write: the file no longer holds the record.
    const QByteArray file = fileBytes(store.filePath());
    QVERIFY(!file.contains(sealedKey));
    QVERIFY(!file.contains(source.toUtf8()));
    QCOMPARE(store.ids(), QList<qint64>{kept});
}

void HistoryStoreTest::recordSurvivesAKilledProcess()
{
    QTemporaryDir root;
    QProcess child;
    // The child is this executable running writeAndDie. It is killed while the store is still
    // open, so the exit status must be CrashExit.
    child.start(QCoreApplication::applicationFilePath(), {WriteAndDieArgument, root.path()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    // A store left by a killed process must open normally, not be kept aside as unreadable, and
    // still hold the record written before the kill.
    QVERIFY(store.openReport().keptAsidePath.isEmpty());
    QCOMPARE(store.count(), 1);
    const auto record = store.record(store.ids().first());
    QCOMPARE(*record->OrgFilePath, QString("/d/written-before-the-kill"));
    QCOMPARE(*record->Key.value, QString("survivor-key"));
}

void HistoryStoreTest::unreadableStoreIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("foreignDatabase");
    QTest::newRow("garbage") << QByteArray("this is no database at all, but the user's data", 48) << false;
    // The explicit length is needed because the literal holds zero bytes.
    QTest::newRow("truncated header") << QByteArray("SQLite format 3\0\x10\0", 19) << false;
    QTest::newRow("another program's database") << QByteArray() << true;
}

void HistoryStoreTest::unreadableStoreIsKeptAside()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, foreignDatabase);
    QTemporaryDir root;
    const QString path = root.filePath(HistoryStore::FileName);
    if (foreignDatabase) {
        // PlainSqlite lives only in this block, so its connection is removed before the store
        // opens the file.
        PlainSqlite plain(path);
        QVERIFY(plain.exec("CREATE TABLE Customers (Name TEXT)"));
        QVERIFY(plain.exec("INSERT INTO Customers VALUES ('Ann')"));
    } else {
        writeFile(path, contents);
    }
    // The original bytes are taken before opening, to compare them with the file the store keeps
    // aside.
    const QByteArray original = fileBytes(path);

    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    const QString aside = store.openReport().keptAsidePath;
    QVERIFY(!aside.isEmpty());
    QVERIFY(aside != path);
    // The kept-aside file is a byte-for-byte copy of the old file, while the store itself starts
    // empty and still accepts writes.
    QCOMPARE(fileBytes(aside), original);
    QCOMPARE(store.count(), 0);
    store.WriteHistoryRecord(aesWrite("/d/new", "/d/new.enc"));
    QCOMPARE(store.count(), 1);
}

// Another program (here a second process) holds the store in an exclusive
// transaction for longer than the wait for a lock: the store is opened
// read-only and reported, and nothing in the folder is renamed or changed.
void HistoryStoreTest::lockedStoreIsLeftInPlaceAndReadOnly()
{
    QTemporaryDir root;
    qint64 id = 0;
    {
        HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
        store.OpenHistoryStore();
        id = store.WriteHistoryRecord(aesWrite("/d/kept.txt", "/d/kept.txt.enc", "kept-key"));
    }
    // This snapshot of every file and its bytes is compared again after the lock is released.
    const QMap<QString, QByteArray> before = folderContents(root.path());

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {HoldLockArgument, root.filePath(HistoryStore::FileName)});
    QVERIFY(holder.waitForStarted());
    // The child prints "locked" only after BEGIN EXCLUSIVE succeeds, so once this line is read the
    // lock is held.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    QElapsedTimer waited;
    waited.start();
    store.OpenHistoryStore();
    QVERIFY(store.openReport().inUse);
    QVERIFY(store.isReadOnly());
    QVERIFY(store.openReport().keptAsidePath.isEmpty());
    // One wait for the lock, not one for every read after it.
    QVERIFY2(waited.elapsed() < 6000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.WriteHistoryRecord(aesWrite("/d/new", "/d/new.enc")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.deleteRecord(id));
    // While the lock is held, the list comes back empty rather than throwing.
    QCOMPARE(store.ids(), QList<qint64>());
    QCOMPARE(fileBytes(store.filePath()), before.value(HistoryStore::FileName));
    // No file matching "*unreadable*" appears, so a locked store is not mistaken for a corrupt one
    // and renamed.
    QVERIFY(QDir(root.path()).entryList({"*unreadable*"}).isEmpty());

    // The other program lets go: what the store holds can be read, and it
    // still holds exactly what it held.
    holder.write("release\n");
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);
    // After the release, the same store object lists the record without being reopened.
    QCOMPARE(store.ids(), QList<qint64>{id});
    QCOMPARE(*store.listEntry(id)->OrgFilePath, QString("/d/kept.txt"));
    QCOMPARE(folderContents(root.path()), before);

    HistoryStore reopened(root.path(), HistoryStore::fileKeySources(root.path()));
    reopened.OpenHistoryStore();
    // A fresh store over the released file is neither in use nor read-only, and its key opens.
    QVERIFY(!reopened.openReport().inUse && !reopened.isReadOnly());
    QCOMPARE(*reopened.record(id)->Key.value, QString("kept-key"));
}

void HistoryStoreTest::filesAreOwnerOnly()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc"));
    // Only group and other read and write bits are checked; execute bits are not.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const char* name : {HistoryStore::FileName, HistoryStore::KeyFileName}) {
        const QFileDevice::Permissions permissions = QFile::permissions(root.filePath(name));
        QVERIFY2(permissions & QFileDevice::ReadOwner, name);
        QVERIFY2(!(permissions & others), name);
    }
    // The key file holds exactly StoreKey::Bytes bytes.
    QCOMPARE(QFileInfo(root.filePath(HistoryStore::KeyFileName)).size(), qint64(StoreKey::Bytes));
}

// A store and key file that others could read (an older build, a copy) are
// narrowed to their owner when opened, and the report names them.
void HistoryStoreTest::filesReadableByOthersAreNarrowed()
{
    QTemporaryDir root;
    {
        HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
        store.OpenHistoryStore();
        store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc", "narrow-key"));
        // A store this code created has nothing to narrow on its first open.
        QVERIFY(store.openReport().narrowedFiles.isEmpty());
    }
    const QFileDevice::Permissions wide =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QString keyFile = root.filePath(HistoryStore::KeyFileName);
    QVERIFY(QFile::setPermissions(keyFile, wide));
    QVERIFY(QFile::setPermissions(root.filePath(HistoryStore::FileName), wide));

    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    // The report lists the store file first and then the key file.
    QCOMPARE(store.openReport().narrowedFiles, (QStringList{HistoryStore::FileName, HistoryStore::KeyFileName}));
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const char* name : {HistoryStore::FileName, HistoryStore::KeyFileName})
        QVERIFY2(!(QFile::permissions(root.filePath(name)) & others), name);
    QCOMPARE(*store.record(store.ids().first())->Key.value, QString("narrow-key"));

    // Only the key file this time: the note names it alone.
    QVERIFY(QFile::setPermissions(keyFile, wide));
    // OpenHistoryStore is called again on the same object and checks permissions again. The report
    // of each open lists only what that open narrowed, so the second call names none.
    store.OpenHistoryStore();
    QCOMPARE(store.openReport().narrowedFiles, QStringList{HistoryStore::KeyFileName});
    store.OpenHistoryStore();
    QVERIFY(store.openReport().narrowedFiles.isEmpty());
}

void HistoryStoreTest::sortOrders()
{
    QTemporaryDir root;
    HistoryStore store(root.path(), HistoryStore::fileKeySources(root.path()));
    store.OpenHistoryStore();
    // The variable names do not follow the paths: b is "/z/b.bin", a is "/y/c.bin" and c is
    // "/x/a.bin".
    const qint64 b = store.WriteHistoryRecord({"/z/b.bin", "/z/b.enc", "CBC", "hexa", "128", "k", "AES", "", "", ""});
    const qint64 a =
        store.WriteHistoryRecord({"/y/c.bin", "/y/c.enc", "ECB", "base64", "256", "k", "SPECK", "", "", ""});
    const qint64 c =
        store.WriteHistoryRecord({"/x/a.bin", "/x/a.enc", "OFB", "base32", "192", "k", "Salsa", "", "", ""});
    QCOMPARE(store.order(), QString("OrgFilePath;DstFilePath"));
    // The default order sorts by source path: /x (c), /y (a), /z (b).
    QCOMPARE(store.ids(), (QList<qint64>{c, a, b}));
    store.setOrder("OrgFileName;DstFileName");
    // By file name: a.bin (c), b.bin (b), c.bin (a).
    QCOMPARE(store.ids(), (QList<qint64>{c, b, a}));
    store.setOrder("Mode;OrgFileName");
    QCOMPARE(store.ids(), (QList<qint64>{b, a, c}));
    store.setOrder("Format;OrgFileName");
    // By format: base32 (c), base64 (a), hexa (b).
    QCOMPARE(store.ids(), (QList<qint64>{c, a, b}));
    store.setOrder("EncrpType;OrgFileName");
    // "SPECK" sorts before "Salsa" because 'P' comes before 'a' in a byte-wise comparison, so the
    // type order is AES (b), SPECK (a), Salsa (c).
    QCOMPARE(store.ids(), (QList<qint64>{b, a, c}));
    // Secret columns and names that are no column are refused, not passed into SQL.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.setOrder("Key"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, store.setOrder("Mode; DROP TABLE History"));
    // A refused order leaves the previous order in place.
    QCOMPARE(store.order(), QString("EncrpType;OrgFileName"));
}

void HistoryStoreTest::keySourceChoice()
{
    // The desktop's secret store when it answers: no key file is made.
    {
        QTemporaryDir root;
        QByteArray held;
        HistoryStore store(root.path(), keychainThenFile(root.path(), true, &held));
        store.OpenHistoryStore();
        QVERIFY(!store.openReport().usesFileKey);
        // The store made a new key and wrote it to the reachable keychain, StoreKey::Bytes long.
        QCOMPARE(held.size(), qsizetype(StoreKey::Bytes));
        QVERIFY(!QFile::exists(root.filePath(HistoryStore::KeyFileName)));
        const qint64 id = store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc", "kept-in-keychain"));
        // The second store gets the same buffer, as if the same secret store were asked again.
        HistoryStore again(root.path(), keychainThenFile(root.path(), true, &held));
        again.OpenHistoryStore();
        QCOMPARE(*again.record(id)->Key.value, QString("kept-in-keychain"));
    }
    // No secret store: the key file, and the report says so.
    {
        QTemporaryDir root;
        QByteArray held;
        HistoryStore store(root.path(), keychainThenFile(root.path(), false, &held));
        store.OpenHistoryStore();
        QVERIFY(store.openReport().usesFileKey);
        QVERIFY(!store.openReport().keysUnavailable);
        QVERIFY(QFile::exists(root.filePath(HistoryStore::KeyFileName)));
        const qint64 id = store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc", "kept-in-file"));
        // A secret store that appears later does not take over a file-key history.
        HistoryStore again(root.path(), keychainThenFile(root.path(), true, &held));
        again.OpenHistoryStore();
        QVERIFY(again.openReport().usesFileKey);
        QCOMPARE(*again.record(id)->Key.value, QString("kept-in-file"));
        // The keychain buffer stays empty, so the file-key history never put a key into it.
        QVERIFY(held.isEmpty());
    }
}

void HistoryStoreTest::unreachableKeychainNeverLeadsToASecondKey()
{
    QTemporaryDir root;
    QByteArray held;
    qint64 id = 0;
    {
        HistoryStore store(root.path(), keychainThenFile(root.path(), true, &held));
        store.OpenHistoryStore();
        id = store.WriteHistoryRecord(aesWrite("/d/1", "/d/1.enc", "keychain-key"));
    }
    HistoryStore store(root.path(), keychainThenFile(root.path(), false, &held));
    store.OpenHistoryStore();
    // The keychain that holds this history's key cannot be reached. The store reports keys
    // unavailable instead of falling back to a new file key, and no key file is made.
    QVERIFY(store.openReport().keysUnavailable);
    QVERIFY(!QFile::exists(root.filePath(HistoryStore::KeyFileName)));
    QVERIFY(store.record(id)->Key.unavailable);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.WriteHistoryRecord(aesWrite("/d/2", "/d/2.enc")));

    // Once the secret store answers again, everything opens as before.
    HistoryStore back(root.path(), keychainThenFile(root.path(), true, &held));
    back.OpenHistoryStore();
    QCOMPARE(*back.record(id)->Key.value, QString("keychain-key"));
}

void HistoryStoreTest::keychainAnswersWithinItsTimeLimit()
{
    // Whatever this machine offers (no secret service, a locked one, a working
    // one), asking it never holds the caller much past the limit.
    KeychainKeySource keychain(500);
    StoreKey key;
    QElapsedTimer clock;
    clock.start();
    const HistoryKeySource::Result result = keychain.read("probe-that-is-never-written", key);
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(result != HistoryKeySource::Result::Found);
    QVERIFY(!key.isSet());
}

// The child of recordSurvivesAKilledProcess: writes one record and is killed
// at once, without closing the store.
static int writeAndDie(const QString& folder)
{
    HistoryStore store(folder, HistoryStore::fileKeySources(folder));
    store.OpenHistoryStore();
    store.WriteHistoryRecord(aesWrite("/d/written-before-the-kill", "/d/x.enc", "survivor-key"));
#if defined(SIGKILL)
    std::raise(SIGKILL);
#endif
    std::abort();
}

// The child of lockedStoreIsLeftInPlaceAndReadOnly: another program that
// holds the store in an exclusive transaction until told to let go.
static int holdLock(const QString& path)
{
    // Stays 1 when the database does not open or the exclusive transaction cannot start. In that
    // case nothing is printed and the parent's wait for "locked" times out.
    int code = 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holder");
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() && query.exec("BEGIN EXCLUSIVE")) {
            std::fputs("locked\n", stdout);
            // The flush makes "locked" reach the parent's pipe at once, rather than sitting in
            // stdout's buffer.
            std::fflush(stdout);
            char line[64];
            // Blocks until the parent writes a line, which keeps the exclusive lock held until
            // then.
            std::fgets(line, sizeof line, stdin);
            code = query.exec("ROLLBACK") ? 0 : 1;
        }
        // The query and the database are finished and closed, and both handles go out of scope
        // before removeDatabase below.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("holder");
    return code;
}

// main is written out instead of using a QTest main macro, so the two child arguments can be
// handled before QTest sees the command line.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly two arguments after the program name, a mode and a path, select a child run;
    // anything else runs the tests.
    if (argc == 3 && QByteArray(argv[1]) == WriteAndDieArgument)
        return writeAndDie(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == HoldLockArgument)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    HistoryStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HistoryStoreTest.moc"
