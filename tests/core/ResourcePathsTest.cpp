/*
 * Checks how ResourcePaths turns an executable's folder into a list of resource folders, and how
 * it resolves a relative resource name against that list. Each case either builds a throwaway tree
 * under QTemporaryDir or uses the build and source folders named in TestPaths.h. It then compares
 * searchFolders and locate with canonical paths, so links or relative parts in the temporary path
 * cannot cause false mismatches. The cases cover an installed share folder beside bin, an install
 * that has been moved, names that try to climb out of the folder, and the build folder falling
 * back to the repository's resources.
 */
#include "core/ResourcePaths.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Resolves links and . or .. parts, but returns an empty string for a path that does not exist, so
// expected values must be computed after the files are written.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Creates any missing parent folders first, and reports success only when the file opened and
// every byte was written. The default one-byte body just makes the file exist.
bool writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class ResourcePathsTest : public QObject {
    Q_OBJECT
private slots:
    void installedTreeIsFoundBesideBin();
    void relocatedTreeWorksToo();
    void pathsThatLeaveTheFolderAreRefused_data();
    void pathsThatLeaveTheFolderAreRefused();
    void buildFolderFallsBackToTheRepository();
    void buildFolderReachedThroughALinkCountsToo();
    void installedCopyNeverLooksIntoTheBuildFolder();
};

void ResourcePathsTest::installedTreeIsFoundBesideBin()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    // Only the share tree holds a file and bin stays empty, so any lookup that succeeds must start
    // from bin's parent.
    QVERIFY(writeFile(prefix.filePath("share/cryvault/styles/Dark.style")));

    const QString bin = prefix.filePath("bin");
    const QString shareDir = canonical(prefix.filePath("share/cryvault"));
    // The list holds the share folder alone, as a canonical path.
    QCOMPARE(ResourcePaths::searchFolders(bin), QStringList{shareDir});
    QCOMPARE(ResourcePaths::locate("styles/Dark.style", bin), shareDir + "/styles/Dark.style");
    // Stored names may carry Windows separators.
    QCOMPARE(ResourcePaths::locate("styles\\Dark.style", bin), shareDir + "/styles/Dark.style");
    // A name found in no folder yields an empty string rather than a path that does not exist.
    QCOMPARE(ResourcePaths::locate("styles/Light.style", bin), QString());
}

void ResourcePathsTest::relocatedTreeWorksToo()
{
    QTemporaryDir first;
    QVERIFY(first.isValid());
    QVERIFY(writeFile(first.filePath("opt/cv/share/cryvault/icons/cryvault.png")));
    QVERIFY(QDir().mkpath(first.filePath("opt/cv/bin")));
    // Renaming after the files are written shows that the lookup follows the bin path it is given,
    // not a location fixed when the files were made.
    QVERIFY(QDir(first.path()).rename("opt/cv", "opt/moved"));

    const QString found = ResourcePaths::locate("icons/cryvault.png", first.filePath("opt/moved/bin"));
    QCOMPARE(found, canonical(first.filePath("opt/moved/share/cryvault/icons/cryvault.png")));
    // A folder without share/cryvault beside it has no resources at all.
    QVERIFY(ResourcePaths::searchFolders(first.filePath("opt")).isEmpty());
}

void ResourcePathsTest::pathsThatLeaveTheFolderAreRefused_data()
{
    QTest::addColumn<QString>("path");
    // Each row names a path that must not resolve, covering both separator styles, a root, a
    // drive-relative name, the folder itself and the empty name.
    QTest::newRow("parent") << "../secret.txt";
    QTest::newRow("parent after a folder") << "styles/../../secret.txt";
    QTest::newRow("parent, Windows separators") << "..\\secret.txt";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("absolute, Windows root") << "\\secret.txt";
    QTest::newRow("drive") << "C:secret.txt";
    QTest::newRow("the folder itself") << ".";
    QTest::newRow("empty") << "";
}

void ResourcePathsTest::pathsThatLeaveTheFolderAreRefused()
{
    QFETCH(QString, path);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    QVERIFY(QDir().mkpath(prefix.filePath("share/cryvault")));
    // The file a climbing path would reach exists, so only the refusal keeps it out.
    QVERIFY(writeFile(prefix.filePath("share/secret.txt")));
    QVERIFY(writeFile(prefix.filePath("secret.txt")));

    // Every row expects an empty result even though secret.txt exists one and two levels above
    // share/cryvault.
    QCOMPARE(ResourcePaths::locate(path, prefix.filePath("bin")), QString());
}

void ResourcePathsTest::buildFolderFallsBackToTheRepository()
{
    // An executable anywhere in the build folder reads the repository's
    // resources, after the build folder's own generated ones.
    const QString exeDir = QStringLiteral(TEST_BUILD_DIR "/src/app");
    // TEST_BUILD_DIR and TEST_SOURCE_RESOURCES_DIR come from TestPaths.h.
    const QStringList folders = ResourcePaths::searchFolders(exeDir);
    const QString generated = canonical(TEST_BUILD_DIR "/share/cryvault");
    const QString repository = canonical(TEST_SOURCE_RESOURCES_DIR);
    // On failure the searched folders are printed, joined by commas.
    QVERIFY2(folders.contains(repository), qPrintable(folders.join(", ")));
    // The generated folder is optional, so its order before the repository is checked only when
    // the build produced it.
    if (QFileInfo(generated).isDir())
        QVERIFY(folders.indexOf(generated) < folders.indexOf(repository));
    QCOMPARE(ResourcePaths::locate("icons/cryvault.png", exeDir), repository + "/icons/cryvault.png");
}

void ResourcePathsTest::buildFolderReachedThroughALinkCountsToo()
{
    // The system names the running executable's folder with links resolved;
    // a build folder reached through a link must still be recognised.
    QTemporaryDir links;
    QVERIFY(links.isValid());
    const QString link = links.filePath("build-link");
    // The expected result is the canonical repository path, not a path through the link.
    QVERIFY(QFile::link(QStringLiteral(TEST_BUILD_DIR), link));
    QCOMPARE(ResourcePaths::locate("icons/cryvault.png", link + "/src/app"),
             canonical(TEST_SOURCE_RESOURCES_DIR "/icons/cryvault.png"));
}

void ResourcePathsTest::installedCopyNeverLooksIntoTheBuildFolder()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    // A fresh prefix with no share folder gives an empty list, so nothing falls back to the build
    // tree.
    QVERIFY(ResourcePaths::searchFolders(prefix.filePath("bin")).isEmpty());
    QCOMPARE(ResourcePaths::locate("icons/cryvault.png", prefix.filePath("bin")), QString());
}

QTEST_GUILESS_MAIN(ResourcePathsTest)
#include "ResourcePathsTest.moc"
