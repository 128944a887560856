// The rules of encrypted cloud copies without a server: names, history
// references, fresh keys, the name a decrypted copy gets, and the file
// operations, whose output OpenSSL's AES-256-GCM must open.
#include "cloud/EncryptedCopy.h"
#include "crypto/CryptEngine.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "support/TestRemotes.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>

using namespace cloud;

namespace {

// OpenSSL's reading of a copy: IV (12 bytes) ‖ C in the file, T in the tag.
std::optional<QByteArray> opensslDecrypt(const QByteArray& key, const QByteArray& file, const QByteArray& tag)
{
    // A copy shorter than the IV, or a tag of any size other than 16, cannot be read.
    if (file.size() < 12 || tag.size() != 16)
        return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // GCM output is as long as its input, so the plain text is the file minus the 12-byte IV.
    QByteArray plain(file.size() - 12, Qt::Uninitialized);
    int length = 0;
    int last = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
    // The first init picks AES-256-GCM without key or IV, so the IV length can be set to 12 before
    // the second init gives the key and the IV, which is the file's first 12 bytes. The key's
    // bytes are used as they are. Final checks the tag; any failing step stops the chain and gives
    // no result.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), bytes)
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length, bytes + 12,
                             static_cast<int>(file.size() - 12))
            == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(tag.constData())) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + length, &last) == 1;
    // Freed on both paths, since the chain above never returns early.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return plain;
}

QStringList filesIn(const QString& folder)
{
    // Folders count too, so a leftover working folder or part file shows as a non-empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class EncryptedCopyTest : public QObject {
    Q_OBJECT
private slots:
    void namesFollowTheGcmPanel();
    void referencesNameTheLocationAndPath_data();
    void referencesNameTheLocationAndPath();
    void malformedReferencesAreRefused_data();
    void malformedReferencesAreRefused();
    void freshKeysAreLongUnbiasedAndNew();
    void aFailingRandomSourceGivesNoKey();
    void decryptedNamesReplaceNothing_data();
    void decryptedNamesReplaceNothing();
    void copiesOpenWithOpenSslAndComeBackByteExact_data();
    void copiesOpenWithOpenSslAndComeBackByteExact();
    void aChangedByteOrTagOrKeyWritesNothing_data();
    void aChangedByteOrTagOrKeyWritesNothing();
    void cancelledWorkLeavesNoOutput();
};

void EncryptedCopyTest::namesFollowTheGcmPanel()
{
    // The suffix is appended to the whole name, extension included.
    QCOMPARE(EncryptedCopy::encryptedName("report.pdf"), QString("report.pdf.enc"));
    QCOMPARE(EncryptedCopy::tagName("report.pdf"), QString("report.pdf.tag"));
}

void EncryptedCopyTest::referencesNameTheLocationAndPath_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("pathBack");
    // Each row builds a reference from location and path and reads it back; pathBack is the path
    // without leading and trailing slashes.
    QTest::newRow("service") << "dropbox"
                             << "docs/a.pdf.enc"
                             << "cloud://dropbox/docs/a.pdf.enc"
                             << "docs/a.pdf.enc";
    QTest::newRow("top") << "gdrive"
                         << "a.enc"
                         << "cloud://gdrive/a.enc"
                         << "a.enc";
    QTest::newRow("slashes trimmed") << "box"
                                     << "/x/y.enc/"
                                     << "cloud://box/x/y.enc"
                                     << "x/y.enc";
    // userRemoteLocation("nas") gives rclone.nas; non-ASCII letters and spaces stay as they are in
    // the reference.
    QTest::newRow("user remote") << EncryptedCopy::userRemoteLocation("nas") << "Ablage/ä ö.enc"
                                 << "cloud://rclone.nas/Ablage/ä ö.enc"
                                 << "Ablage/ä ö.enc";
}

void EncryptedCopyTest::referencesNameTheLocationAndPath()
{
    QFETCH(QString, location);
    QFETCH(QString, path);
    QFETCH(QString, reference);
    QFETCH(QString, pathBack);
    QCOMPARE(EncryptedCopy::remoteReference(location, path), reference);
    const auto place = EncryptedCopy::remotePlace(reference);
    QVERIFY(place);
    QCOMPARE(place->location, location);
    QCOMPARE(place->path, pathBack);
}

void EncryptedCopyTest::malformedReferencesAreRefused_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("local path") << "/home/u/report.pdf.enc";
    QTest::newRow("no path") << "cloud://dropbox/";
    QTest::newRow("no location") << "cloud:///a.enc";
    QTest::newRow("no slash") << "cloud://dropbox";
    QTest::newRow("empty") << "";
}

void EncryptedCopyTest::malformedReferencesAreRefused()
{
    QFETCH(QString, reference);
    QVERIFY(!EncryptedCopy::remotePlace(reference));
}

void EncryptedCopyTest::freshKeysAreLongUnbiasedAndNew()
{
    // 32 characters from the 64 letters, digits, "_" and "-".
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
    QSet<QString> keys;
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i) {
        const QString key = EncryptedCopy::freshKey();
        QVERIFY2(shape.match(key).hasMatch(), qPrintable(key));
        keys.insert(key);
        for (QChar c : key)
            seen.insert(c);
    }
    // All 200 keys differ.
    QCOMPARE(keys.size(), 200);
    // 6400 draws over 64 characters miss one with a chance of about 1e-40.
    QCOMPARE(seen.size(), 64);
}

void EncryptedCopyTest::aFailingRandomSourceGivesNoKey()
{
    // The hook makes the random source fail; it is switched off again before the check, so a
    // failed check cannot leave it on for later tests.
    cryvault::testhooks::forceRandomFailure(true);
    bool thrown = false;
    try {
        EncryptedCopy::freshKey();
    } catch (const cryvault::ECryptoPack& error) {
        // Only an ECryptoPack with code RandomFailed counts as the expected outcome.
        thrown = error.FCode == cryvault::ErrorCode::RandomFailed;
    }
    cryvault::testhooks::forceRandomFailure(false);
    QVERIFY(thrown);
}

void EncryptedCopyTest::decryptedNamesReplaceNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("encryptedName");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    // The decrypted name comes from the record's source file, with " (n)" before the last suffix
    // for the first free n; the copy's name is used only when there is no source.
    QTest::newRow("free") << "/home/u/report.pdf"
                          << "report.pdf.enc" << QStringList() << "report.pdf";
    QTest::newRow("taken") << "/home/u/report.pdf"
                           << "report.pdf.enc" << QStringList{"report.pdf"} << "report (1).pdf";
    // report.pdf and report (1).pdf are taken, so n = 2.
    QTest::newRow("taken twice") << "/home/u/report.pdf"
                                 << "x.enc" << QStringList{"report.pdf", "report (1).pdf"} << "report (2).pdf";
    // Backslashes count as separators, so a source recorded on Windows still gives Brief.docx.
    QTest::newRow("windows source") << "C:\\Users\\u\\Brief.docx"
                                    << "x.enc" << QStringList() << "Brief.docx";
    // A leading dot is not a suffix: ".profile" becomes ".profile (1)".
    QTest::newRow("leading dot") << "/home/u/.profile"
                                 << "x.enc" << QStringList{".profile"} << ".profile (1)";
    // With no source, ".enc" is dropped from the copy's name: notes.txt.enc gives notes.txt.
    QTest::newRow("no source") << ""
                               << "notes.txt.enc" << QStringList() << "notes.txt";
}

void EncryptedCopyTest::decryptedNamesReplaceNothing()
{
    QFETCH(QString, source);
    QFETCH(QString, encryptedName);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    for (const QString& name : present)
        QVERIFY(writeBytes(folder.filePath(name), "mine"));
    // Fields in order: local source, remote file, remote tag, key; the key plays no part in
    // naming.
    const EncryptedCopyRecord record{source, "cloud://dropbox/" + encryptedName, "cloud://dropbox/x.tag", "k"};
    QCOMPARE(EncryptedCopy::decryptedTarget(folder.path(), record, encryptedName), folder.filePath(expected));
}

void EncryptedCopyTest::copiesOpenWithOpenSslAndComeBackByteExact_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    // Empty and one-byte files are edge cases; the third size is named for crossing a chunk
    // boundary.
    QTest::newRow("beyond one chunk") << 160000 + 7;
}

void EncryptedCopyTest::copiesOpenWithOpenSslAndComeBackByteExact()
{
    QFETCH(int, size);
    QTemporaryDir folder;
    const QByteArray plain = patternBytes(size, 'p');
    const QString source = folder.filePath("plain.bin");
    const QString copy = folder.filePath("plain.bin.enc");
    const QString tag = folder.filePath("plain.bin.tag");
    const QString back = folder.filePath("back.bin");
    QVERIFY(writeBytes(source, plain));
    const QString key = EncryptedCopy::freshKey();
    int lastPercent = -1;
    // There is no cancel flag, and the progress callback keeps the last percent it was given.
    EncryptedCopy::encryptFile(source, copy, tag, key, nullptr, [&](int percent) { lastPercent = percent; });
    // Even an empty file reports 100.
    QCOMPARE(lastPercent, 100);
    const QByteArray encrypted = readBytes(copy);
    // 12 bytes of IV come before the cipher text: 0 gives 12, 1 gives 13, 160007 gives 160019.
    QCOMPARE(encrypted.size(), size + 12);
    // The key's 32 Latin-1 characters are the 32 bytes of the AES-256 key, so OpenSSL opens the
    // copy with that string's bytes and no further step.
    const auto opened = opensslDecrypt(key.toLatin1(), encrypted, readBytes(tag));
    QVERIFY2(opened, "OpenSSL refused the copy");
    QVERIFY(*opened == plain);
    // decryptFile returns true on success and writes the plain text to back.
    QVERIFY(EncryptedCopy::decryptFile(copy, tag, back, key, nullptr, {}));
    QVERIFY(readBytes(back) == plain);
}

void EncryptedCopyTest::aChangedByteOrTagOrKeyWritesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("iv") << "iv";
    QTest::newRow("cipher text") << "text";
    QTest::newRow("tag") << "tag";
    QTest::newRow("key") << "key";
}

void EncryptedCopyTest::aChangedByteOrTagOrKeyWritesNothing()
{
    QFETCH(QString, change);
    QTemporaryDir folder;
    const QString source = folder.filePath("plain.bin");
    const QString copy = folder.filePath("copy.enc");
    const QString tag = folder.filePath("copy.tag");
    QVERIFY(writeBytes(source, patternBytes(5000, 'q')));
    QString key = EncryptedCopy::freshKey();
    EncryptedCopy::encryptFile(source, copy, tag, key, nullptr, {});
    // XORs the lowest bit at index at and writes the file back.
    const auto flip = [](const QString& path, qsizetype at) {
        QByteArray bytes = readBytes(path);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return writeBytes(path, bytes);
    };
    // Byte 3 is inside the 12-byte IV, byte 2500 is inside the cipher text of the 5012-byte copy,
    // and byte 15 is the tag's last.
    if (change == "iv")
        QVERIFY(flip(copy, 3));
    else if (change == "text")
        QVERIFY(flip(copy, 2500));
    else if (change == "tag")
        QVERIFY(flip(tag, 15));
    else
        key[0] = key[0] == u'A' ? u'B' : u'A';
    QDir(folder.path()).mkdir("out");
    const QString out = folder.filePath("out/plain.bin");
    // Every change fails the tag check: decryptFile returns false and out holds nothing, not even
    // a partial or temporary file.
    QVERIFY(!EncryptedCopy::decryptFile(copy, tag, out, key, nullptr, {}));
    QCOMPARE(filesIn(folder.filePath("out")), QStringList());
}

void EncryptedCopyTest::cancelledWorkLeavesNoOutput()
{
    QTemporaryDir folder;
    const QString source = folder.filePath("plain.bin");
    QVERIFY(writeBytes(source, patternBytes(2 * 1024 * 1024, 'c')));
    QDir(folder.path()).mkdir("out");
    // Set before either call, so the work is cancelled at its first check.
    const std::atomic<bool> cancel{true};
    // Cancelling throws EOperationCancelled rather than returning false.
    QVERIFY_THROWS_EXCEPTION(cryvault::EOperationCancelled,
                             EncryptedCopy::encryptFile(source, folder.filePath("out/c.enc"),
                                                        folder.filePath("out/c.tag"), EncryptedCopy::freshKey(),
                                                        &cancel, {}));
    QCOMPARE(filesIn(folder.filePath("out")), QStringList());

    const QString key = EncryptedCopy::freshKey();
    // A complete copy is made outside out without a cancel flag, so only the decryption is
    // cancelled.
    EncryptedCopy::encryptFile(source, folder.filePath("c.enc"), folder.filePath("c.tag"), key, nullptr, {});
    QVERIFY_THROWS_EXCEPTION(cryvault::EOperationCancelled,
                             EncryptedCopy::decryptFile(folder.filePath("c.enc"), folder.filePath("c.tag"),
                                                        folder.filePath("out/plain.bin"), key, &cancel, {}));
    QCOMPARE(filesIn(folder.filePath("out")), QStringList());
}

QTEST_GUILESS_MAIN(EncryptedCopyTest)
#include "EncryptedCopyTest.moc"
