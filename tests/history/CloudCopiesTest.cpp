// Encrypted cloud copies in the history: recorded as the AES GCM panel
// records a file, found again by the reference of the encrypted file, and
// never confused with a record of a local file.
#include "history/CloudCopies.h"
#include "history/HistoryStore.h"

#include <QTemporaryDir>
#include <QtTest>

using cloud::EncryptedCopyRecord;

// Each slot makes its own QTemporaryDir and builds a fresh HistoryStore over it, with file key
// sources in that same folder, so no records or keys are shared between slots.
class CloudCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void aRecordedCopyIsFoundByItsReference();
    void theNewestRecordOfAReferenceWins();
    void recordsOfLocalFilesAreNoCopies_data();
    void recordsOfLocalFilesAreNoCopies();
};

void CloudCopiesTest::aRecordedCopyIsFoundByItsReference()
{
    QTemporaryDir folder;
    HistoryStore store(folder.path(), HistoryStore::fileKeySources(folder.path()));
    store.OpenHistoryStore();
    int recorded = 0;
    // The lambda counts its calls, so a count of 1 after one record() shows the book calls it once
    // for each recorded copy.
    const cloud::EncryptedCopyBook book = CloudCopies::book(store, [&] { ++recorded; });
    // The four values come back below as localSource, remoteFile, remoteTag and key, in that
    // order.
    const EncryptedCopyRecord copy{"/home/erika/Steuer 2025.pdf", "cloud://rclone.nas/Ablage/Steuer 2025.pdf.enc",
                                   "cloud://rclone.nas/Ablage/Steuer 2025.pdf.tag", "abcdefghijklmnopqrstuvwxyz-_0123"};
    book.record(copy);
    QCOMPARE(recorded, 1);
    QCOMPARE(store.count(), 1);

    // The record reopens in the AES GCM panel: its selectors' texts, the tag field.
    const auto record = store.record(store.ids().at(0));
    QVERIFY(record);
    QCOMPARE(record->EncrpType, std::optional<QString>("AES GCM"));
    QCOMPARE(record->Mode, std::optional<QString>("CTR"));
    QCOMPARE(record->Format, std::optional<QString>("hexa"));
    QCOMPARE(record->KeyLength, std::optional<int>(256));
    QCOMPARE(record->OrgFilePath, std::optional<QString>(copy.localSource));
    QCOMPARE(record->DstFilePath, std::optional<QString>(copy.remoteFile));
    // DstFileName is the part of the remote reference after its last slash, so "Steuer
    // 2025.pdf.enc" here.
    QCOMPARE(record->DstFileName, std::optional<QString>("Steuer 2025.pdf.enc"));
    // The tag reference is kept in ExtraField, the field the AES GCM panel uses for its tag file,
    // and the key in Key.
    QCOMPARE(record->ExtraField.value, std::optional<QString>(copy.remoteTag));
    QCOMPARE(record->Key.value, std::optional<QString>(copy.key));

    const auto found = book.find(copy.remoteFile);
    QVERIFY(found);
    QCOMPARE(found->localSource, copy.localSource);
    QCOMPARE(found->remoteFile, copy.remoteFile);
    QCOMPARE(found->remoteTag, copy.remoteTag);
    QCOMPARE(found->key, copy.key);
    // Another remote's file of the same path is another file.
    QVERIFY(!book.find("cloud://dropbox/Ablage/Steuer 2025.pdf.enc"));
    // The tag reference finds nothing: only the reference of the encrypted file leads to a copy.
    QVERIFY(!book.find(copy.remoteTag));
}

void CloudCopiesTest::theNewestRecordOfAReferenceWins()
{
    QTemporaryDir folder;
    HistoryStore store(folder.path(), HistoryStore::fileKeySources(folder.path()));
    store.OpenHistoryStore();
    // An empty callback is passed here; the book must still record without it.
    const cloud::EncryptedCopyBook book = CloudCopies::book(store, {});
    // The same remote name uploaded again from another source: its key is the newer one.
    book.record({"/a/report.pdf", "cloud://box/report.pdf.enc", "cloud://box/report.pdf.tag", "old-key"});
    book.record({"/b/report.pdf", "cloud://box/report.pdf.enc", "cloud://box/report.pdf.tag", "new-key"});
    // Both records stay, because the sources differ and the store updates in place only when
    // source and destination both match; find then gives the key of the later write.
    QCOMPARE(store.count(), 2);
    QCOMPARE(book.find("cloud://box/report.pdf.enc")->key, QString("new-key"));
}

// Each row breaks one condition of a cloud copy: a local destination, a local tag path, or an
// algorithm other than AES GCM.
void CloudCopiesTest::recordsOfLocalFilesAreNoCopies_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("tag");
    QTest::newRow("local gcm file") << "AES GCM"
                                    << "/home/u/a.pdf.enc"
                                    << "/home/u/a.pdf.tag";
    QTest::newRow("local tag") << "AES GCM"
                               << "cloud://box/a.pdf.enc"
                               << "/home/u/a.pdf.tag";
    QTest::newRow("other algorithm") << "AES"
                                     << "cloud://box/a.pdf.enc"
                                     << "cloud://box/a.pdf.tag";
}

void CloudCopiesTest::recordsOfLocalFilesAreNoCopies()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, destination);
    QFETCH(QString, tag);
    QTemporaryDir folder;
    HistoryStore store(folder.path(), HistoryStore::fileKeySources(folder.path()));
    store.OpenHistoryStore();
    // The tag sits in the ninth place, the one kept as ExtraField for AES GCM, so the "local tag"
    // row differs from a real copy only in that path.
    HistoryWrite write{"/home/u/a.pdf", destination, "CTR", "hexa", "256", "KEYKEYKEYKEYKEYKEYKEYKEYKEYKEYKE",
                       algorithm,       {},          tag,   {}};
    store.WriteHistoryRecord(write);
    // The record is written straight to the store, not through a book, and a book made afterwards
    // must still not report it as a copy.
    QVERIFY(!CloudCopies::book(store, {}).find(destination));
}

QTEST_GUILESS_MAIN(CloudCopiesTest)
#include "CloudCopiesTest.moc"
