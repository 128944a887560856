/*
 * Checks the rules behind folder batches without a window. FolderCollector walks a folder, leaves
 * out hidden entries, links and special files while counting what it skipped, and calls a
 * checkpoint it is given. BatchLayout turns an entry (a path and its root) into relative, mirrored
 * and per-cipher source/destination/tag paths, names a batch, and makes and removes output
 * folders. Each test builds its files in a QTemporaryDir, which removes them when it goes out of
 * scope.
 */
#include "workbench/BatchLayout.h"
#include "workbench/FolderCollector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#include <sys/stat.h>

// Lets FileNaming::Cipher be a column type in QTest data tables, as batchFieldsPerCipher_data
// needs.
Q_DECLARE_METATYPE(FileNaming::Cipher)

namespace {

// Makes the parent folders first. A failed check here returns from this helper only: the test is
// marked failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Makes a symbolic link called name that points at target. A relative target such as ".." resolves
// from the link's own folder.
void link(const QString& target, const QString& name)
{
    QVERIFY2(QFile::link(target, name), qPrintable(name));
}

// The files of a listing below its folder, "/"-separated.
QStringList below(const FolderListing& listing)
{
    QStringList names;
    // Taken relative to listing.folder, so a walk through an alias compares equal to a walk of the
    // real folder.
    for (const QString& file : listing.files)
        names << QDir(listing.folder).relativeFilePath(file);
    return names;
}

} // namespace

// QtTest runs the private slots in declaration order and runs each _data slot before the test of
// the same name.
class FolderBatchRulesTest : public QObject {
    Q_OBJECT
private slots:
    void walkLeavesOutWhatIsNotAsked_data();
    void walkLeavesOutWhatIsNotAsked();
    void walkStopsAtItsCheckpoint();
    void manyFilesAreAskedFor();
    void relativePaths_data();
    void relativePaths();
    void mirrorPathsStayInTheOutputFolder_data();
    void mirrorPathsStayInTheOutputFolder();
    void batchFieldsPerCipher_data();
    void batchFieldsPerCipher();
    void batchNames();
    void madeFoldersAreTakenBackWhenEmpty();
};

void FolderBatchRulesTest::walkLeavesOutWhatIsNotAsked_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("hiddenLeftOut");

    // Without hidden, 2 are counted: .hidden.txt and the .private folder, not d.txt inside it.
    // QCOMPARE on lists checks order, so the expected order is also the listing's order.
    QTest::newRow("without hidden") << false << QStringList{"a.txt", "sub/b.txt", "sub/deep/c.txt"} << 2;
    QTest::newRow("with hidden") << true
                                 << QStringList{".hidden.txt", ".private/d.txt", "a.txt", "sub/b.txt", "sub/deep/c.txt"}
                                 << 0;
}

// A folder with links out of it, into it and round to itself, a dangling
// link, a FIFO, and a hidden file and folder.
void FolderBatchRulesTest::walkLeavesOutWhatIsNotAsked()
{
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, files);
    QFETCH(int, hiddenLeftOut);

    QTemporaryDir scratch;
    const QString folder = scratch.filePath("F");
    writeFile(folder + "/a.txt");
    writeFile(folder + "/sub/b.txt");
    writeFile(folder + "/sub/deep/c.txt");
    writeFile(folder + "/.hidden.txt");
    writeFile(folder + "/.private/d.txt");
    writeFile(scratch.filePath("outside/secret.txt"));
    link(scratch.filePath("outside/secret.txt"), folder + "/out-file");
    link(scratch.filePath("outside"), folder + "/sub/out-folder");
    link(folder + "/missing", folder + "/dangling");
    link(folder + "/a.txt", folder + "/sub/in-file");
    link(folder, folder + "/sub/deep/loop");
    link("..", folder + "/sub/up");
    // The FIFO is neither listed nor counted as unreadable.
    QCOMPARE(mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);

    int checkpoints = 0;
    // {includeHidden} brace-initialises the options. The checkpoint only counts its calls here.
    const FolderListing listing = FolderCollector::collect(folder, {includeHidden}, [&checkpoints] { ++checkpoints; });
    QCOMPARE(below(listing), files);
    // The links that stay inside the folder (in-file, loop, up, where "up" is ".." from sub and so
    // F itself) are neither listed nor counted.
    QCOMPARE(listing.linksLeftOut, 3); // out-file, out-folder, dangling
    QCOMPARE(listing.hiddenLeftOut, hiddenLeftOut);
    QCOMPARE(listing.unreadable, 0);
    // At least one checkpoint call per listed file.
    QVERIFY(checkpoints >= files.size());
    // Paths are absolute and begin with the folder exactly as it was given.
    for (const QString& file : listing.files)
        QVERIFY2(file.startsWith(folder + '/'), qPrintable(file));

    // Through a link to it, the folder is listed under the name it was given.
    link(folder, scratch.filePath("alias"));
    const FolderListing aliased = FolderCollector::collect(scratch.filePath("alias"), {includeHidden});
    QCOMPARE(below(aliased), files);
    QCOMPARE(aliased.folder, scratch.filePath("alias"));
}

// Collection with no checkpoint argument works too, as the alias walk above shows.
void FolderBatchRulesTest::walkStopsAtItsCheckpoint()
{
    QTemporaryDir scratch;
    for (int i = 0; i < 50; ++i)
        writeFile(scratch.filePath(QString("F/%1/f.txt").arg(i % 5)) + QString::number(i));
    int calls = 0;
    const auto stopAfterTen = [&calls] {
        // The 11th call throws.
        if (++calls > 10)
            throw std::runtime_error("stopped");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, FolderCollector::collect(scratch.filePath("F"), {}, stopAfterTen));
    // Exactly 11 calls show the exception leaves collect as it is and no later checkpoint runs.
    QCOMPARE(calls, 11);
    // Not a folder: nothing.
    QCOMPARE(FolderCollector::collect(scratch.filePath("none"), {}).files, QStringList());
}

void FolderBatchRulesTest::manyFilesAreAskedFor()
{
    // 1000 files is the largest count added without asking; 1001 asks.
    QVERIFY(!FolderCollector::asksBeforeAdding(0));
    QVERIFY(!FolderCollector::asksBeforeAdding(1000));
    QVERIFY(FolderCollector::asksBeforeAdding(1001));
}

void FolderBatchRulesTest::relativePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("relative");
    // An empty root keeps only the file name, a root of "/" drops the leading slash, and a path
    // outside its root climbs with "..": two steps up from /home/u.
    QTest::newRow("alone") << "/home/u/x/report.pdf"
                           << ""
                           << "report.pdf";
    QTest::newRow("in a folder") << "/home/u/Photos/2024/a.jpg"
                                 << "/home/u"
                                 << "Photos/2024/a.jpg";
    QTest::newRow("below the root folder") << "/Photos/a.jpg"
                                           << "/"
                                           << "Photos/a.jpg";
    QTest::newRow("not under its root") << "/elsewhere/a.jpg"
                                        << "/home/u"
                                        << "../../elsewhere/a.jpg";
}

void FolderBatchRulesTest::relativePaths()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(QString, relative);
    // The braces build the entry from the path and its root.
    QCOMPARE(BatchLayout::relativePath({path, root}), relative);
}

void FolderBatchRulesTest::mirrorPathsStayInTheOutputFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("mirrored"); // empty: refused

    QTest::newRow("nested") << "Photos/2024/a.jpg"
                            << "/out/Photos/2024/a.jpg";
    QTest::newRow("a name") << "a.jpg"
                            << "/out/a.jpg";
    // Dot segments go and names that merely contain dots stay. Any ".." is refused, even one that
    // stays inside ("up and back"), and so are absolute, empty and "." paths.
    QTest::newRow("a dot folder") << "./a.jpg"
                                  << "/out/a.jpg";
    QTest::newRow("dots in a name") << "a..b/..c"
                                    << "/out/a..b/..c";
    QTest::newRow("up") << "../a.jpg"
                        << "";
    QTest::newRow("up inside") << "Photos/../../a.jpg"
                               << "";
    QTest::newRow("up and back") << "Photos/../a.jpg"
                                 << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("the folder itself") << "."
                                       << "";
}

void FolderBatchRulesTest::mirrorPathsStayInTheOutputFolder()
{
    QFETCH(QString, relative);
    QFETCH(QString, mirrored);
    if (mirrored.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(FileNaming::Refused, BatchLayout::mirrorPath("/out", relative));
        return;
    }
    QCOMPARE(BatchLayout::mirrorPath("/out", relative), mirrored);
    // A trailing slash on the output folder gives the same path, with no doubled separator.
    QCOMPARE(BatchLayout::mirrorPath("/out/", relative), mirrored);
}

void FolderBatchRulesTest::batchFieldsPerCipher_data()
{
    QTest::addColumn<FileNaming::Cipher>("cipher");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("encryption"); // source, destination, tag
    QTest::addColumn<QString>("encrypted");      // a decryption's entry
    QTest::addColumn<QStringList>("decryption"); // empty: passed over

    using C = FileNaming::Cipher;
    // With an output folder, the AES destination has no ".enc", while GCM and SPECK destinations
    // do. Decryption maps the ".enc" entry below /out back to /back/F/s/a.txt, and GCM takes the
    // tag beside it.
    QTest::newRow("AES into a folder") << C::AES << "/out" << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt", ""}
                                       << "/out/F/s/a.txt.enc"
                                       << QStringList{"/back/F/s/a.txt", "/out/F/s/a.txt.enc", ""};
    QTest::newRow("GCM into a folder") << C::AESGCM << "/out"
                                       << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt.enc", "/out/F/s/a.txt.tag"}
                                       << "/out/F/s/a.txt.enc"
                                       << QStringList{"/back/F/s/a.txt", "/out/F/s/a.txt.enc", "/out/F/s/a.txt.tag"};
    // An entry ending in "@" decrypts for GCM with the tag beside it.
    QTest::newRow("GCM's mark") << C::AESGCM << "/out"
                                << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt.enc", "/out/F/s/a.txt.tag"}
                                << "/out/F/s/a.txt@"
                                << QStringList{"/back/F/s/a.txt", "/out/F/s/a.txt@", "/out/F/s/a.txt.tag"};
    QTest::newRow("SPECK into a folder") << C::SPECK << "/out" << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt.enc", ""}
                                         << "/out/F/s/a.txt.enc"
                                         << QStringList{"/back/F/s/a.txt", "/out/F/s/a.txt.enc", ""};
    // With no output folder, the encryption's destination and tag stay empty, and so does the
    // decryption's destination, but GCM still fills in its tag.
    QTest::newRow("Salsa beside") << C::Salsa << "" << QStringList{"/in/F/s/a.txt", "", ""} << "/out/F/s/a.txt.enc"
                                  << QStringList{"", "/out/F/s/a.txt.enc", ""};
    QTest::newRow("GCM beside") << C::AESGCM << "" << QStringList{"/in/F/s/a.txt", "", ""} << "/out/F/s/a.txt.enc"
                                << QStringList{"", "/out/F/s/a.txt.enc", "/out/F/s/a.txt.tag"};
    // A tag file, an "@" entry under AES and a bare ".enc" give no decryption.
    QTest::newRow("a tag is passed over")
        << C::AESGCM << "/out" << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt.enc", "/out/F/s/a.txt.tag"}
        << "/out/F/s/a.txt.tag" << QStringList{};
    QTest::newRow("AES has no @ mark") << C::AES << "/out" << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt", ""}
                                       << "/out/F/s/a.txt@" << QStringList{};
    QTest::newRow("a bare .enc") << C::AES << "/out" << QStringList{"/in/F/s/a.txt", "/out/F/s/a.txt", ""}
                                 << "/out/F/s/.enc" << QStringList{};
}

// The encryption's entry comes from /in/F, the decryption's from the
// output folder's F, back into /back.
void FolderBatchRulesTest::batchFieldsPerCipher()
{
    QFETCH(FileNaming::Cipher, cipher);
    QFETCH(QString, output);
    QFETCH(QStringList, encryption);
    QFETCH(QString, encrypted);
    QFETCH(QStringList, decryption);

    // The root /in makes the relative path F/s/a.txt, which is mirrored under the output folder.
    const FileNaming::Fields fields = BatchLayout::encryptionFields(cipher, {"/in/F/s/a.txt", "/in"}, output);
    QCOMPARE((QStringList{fields.source, fields.destination, fields.tag}), encryption);

    const auto back =
        BatchLayout::decryptionFields(cipher, {encrypted, "/out"}, output.isEmpty() ? QString() : "/back");
    // An empty expected list stands for std::nullopt, and the entry is passed over.
    QCOMPARE(back.has_value(), !decryption.isEmpty());
    if (back)
        QCOMPARE((QStringList{back->source, back->destination, back->tag}), decryption);
}

void FolderBatchRulesTest::batchNames()
{
    // Entries all below one first folder under the root take its name. Different first folders, or
    // an empty root, give a count instead.
    QCOMPARE(BatchLayout::batchName({{"/h/Photos/a.jpg", "/h"}, {"/h/Photos/s/b.jpg", "/h"}}), QString("Photos"));
    QCOMPARE(BatchLayout::batchName({{"/h/Photos/a.jpg", "/h"}, {"/h/Music/b.ogg", "/h"}}), QString("2 file(s)"));
    QCOMPARE(BatchLayout::batchName({{"/h/a.jpg", ""}}), QString("1 file(s)"));
}

void FolderBatchRulesTest::madeFoldersAreTakenBackWhenEmpty()
{
    QTemporaryDir scratch;
    const QString out = scratch.path();
    // Returns only the folders it created for the file's parent, outermost first.
    const QStringList made = BatchLayout::makeFolders(out + "/F/s/t/a.txt.enc");
    QCOMPARE(made, (QStringList{out + "/F", out + "/F/s", out + "/F/s/t"}));
    QVERIFY(QFileInfo(out + "/F/s/t").isDir());
    // Nothing to make the second time.
    QCOMPARE(BatchLayout::makeFolders(out + "/F/s/t/b.txt.enc"), QStringList());
    // kept.enc keeps F from being empty, so only the folders s and t are removed.
    writeFile(out + "/F/kept.enc");
    BatchLayout::removeEmptyFolders(made);
    QVERIFY(!QFileInfo::exists(out + "/F/s"));
    QVERIFY(QFileInfo::exists(out + "/F/kept.enc"));

    // A folder that cannot be made is said so, and what was made goes.
    writeFile(out + "/file");
    // A path that runs through a regular file cannot become a folder, so makeFolders throws
    // Refused.
    QVERIFY_THROWS_EXCEPTION(FileNaming::Refused, BatchLayout::makeFolders(out + "/file/x/y.enc"));
}

// Runs the tests under a QCoreApplication, with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(FolderBatchRulesTest)
#include "FolderBatchRulesTest.moc"
