/*
 * Checks the start-folder helpers and a few pieces of start-up text. These are: reading a user
 * name out of a start path, creating the working folders, the paths and defaults of a fresh
 * working state, the window caption and profile text, the range of the caption number, and the
 * list of algorithm names. Every slot stands alone; those that touch the disk each work in their
 * own QTemporaryDir. The test runs without a GUI.
 */
#include "core/StartFolder.h"
#include "app/WindowCaption.h"
#include "core/WorkingState.h"
#include "workbench/Algorithm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class StartFolderTest : public QObject {
    Q_OBJECT
private slots:
    void rootUser_data();
    void rootUser();
    void firstStartCreatesTheWorkingFolders();
    void aBlockedFolderStopsTheFoldersAfterIt();
    void pathsFollowTheStartFolder();
    void captionAndProfileText();
    void captionNumberStaysInRange();
    void algorithmNames();
};

// By these rows, a user is named only when a Users or home segment, matched case-sensitively, is
// followed by a name and at least one more segment. So "C:\Users\ann\Tools\Cv" gives "ann", but
// "C:\Users\ann", "/root/...", lower-case "users" and paths that are too short give "". Blanks
// around the path are ignored.
void StartFolderTest::rootUser_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::newRow("drive, inside the user's folder") << "C:\\Users\\ann\\Tools\\Cv"
                                                     << "ann";
    QTest::newRow("drive, the user's folder itself") << "C:\\Users\\ann"
                                                     << "";
    QTest::newRow("outside Users") << "D:\\Tools"
                                   << "";
    QTest::newRow("no drive") << "\\Users\\bob\\x"
                              << "bob";
    QTest::newRow("relative") << "Users\\carl\\x\\y"
                              << "carl";
    QTest::newRow("surrounding blanks") << "  C:\\Users\\dora\\x  "
                                        << "dora";
    QTest::newRow("case matters") << "C:\\users\\ann\\x"
                                  << "";
    QTest::newRow("linux home") << "/home/ann/work/cryvault"
                                << "ann";
    QTest::newRow("linux home itself") << "/home/ann"
                                       << "";
    QTest::newRow("linux elsewhere") << "/opt/cryvault"
                                     << "";
    QTest::newRow("root's home is not a user folder") << "/root/cryvault"
                                                      << "";
    QTest::newRow("macOS") << "/Users/eve/Apps"
                           << "eve";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("short") << "C:"
                           << "";
}

void StartFolderTest::rootUser()
{
    QFETCH(QString, path);
    QFETCH(QString, user);
    QCOMPARE(StartFolder::rootUserOf(path), user);
}

void StartFolderTest::firstStartCreatesTheWorkingFolders()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const WorkingState state = WorkingState::forStartFolder(root.path());
    // Creates RecvFiles, SendZip and RecvUnZip directly under the start folder.
    StartFolder::createWorkingFolders(state);
    for (const char* name : {"RecvFiles", "SendZip", "RecvUnZip"})
        QVERIFY2(QFileInfo(root.filePath(QLatin1String(name))).isDir(), name);
    // A second start leaves them as they are.
    QFile keep(root.filePath("SendZip/keep.txt"));
    // A file placed in SendZip after the first call must survive the second call, so creation must
    // leave existing folders and their contents untouched.
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    StartFolder::createWorkingFolders(state);
    QVERIFY(keep.exists());
}

// A plain file named SendZip stands where that folder would go. The checks show that creation runs
// in the order RecvFiles, SendZip, RecvUnZip and stops at the first folder it cannot make, so
// RecvUnZip is never attempted.
void StartFolderTest::aBlockedFolderStopsTheFoldersAfterIt()
{
    QTemporaryDir root;
    QFile blocker(root.filePath("SendZip"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should go
    blocker.close();
    StartFolder::createWorkingFolders(WorkingState::forStartFolder(root.path()));
    QVERIFY(QFileInfo(root.filePath("RecvFiles")).isDir());
    QVERIFY(!QFileInfo(root.filePath("SendZip")).isDir());
    QVERIFY(!QFileInfo::exists(root.filePath("RecvUnZip")));
}

void StartFolderTest::pathsFollowTheStartFolder()
{
    QTemporaryDir root;
    const QString sep = QDir::separator();
    const QString native = QDir::toNativeSeparators(root.path());
    // The trailing slash must not double the separator. ROOTPATH comes back without it, in native
    // separators, and each working path is built as ROOTPATH, separator, folder name, separator.
    const WorkingState state = WorkingState::forStartFolder(root.path() + "/");
    QCOMPARE(state.ROOTPATH, native);
    QCOMPARE(state.FILE_DELIM, sep);
    QCOMPARE(state.SENDFILE_PATH, native + sep + "RecvFiles" + sep);
    QCOMPARE(state.ZIPPATH, native + sep + "SendZip" + sep);
    QCOMPARE(state.UNZIPPATH, native + sep + "RecvUnZip" + sep);
    QCOMPARE(state.STYLE_PATH, native + sep + "Styles" + sep);
    QCOMPARE(state.HELPPATH, native);
    QCOMPARE(state.SETFOLDER, sep);
    QCOMPARE(state.WINWIDTH, 427);
    QCOMPARE(state.WINHEIGHT, 524);
    QCOMPARE(state.FOLDERTILE_CLR, 0xFF000080u);
    QVERIFY(state.STRTTIPS_FLG && state.USEENCEXT_FLG && !state.TETHALLAPPS_FLG && state.FIRST_TIME_FLG);
}

void StartFolderTest::captionAndProfileText()
{
    // A blank or whitespace-only name leaves just the number; otherwise the suffix is the name, a
    // space and the number.
    QCOMPARE(WindowCaption::userSuffix("", 17), QString("17"));
    QCOMPARE(WindowCaption::userSuffix("   ", 0), QString("0"));
    QCOMPARE(WindowCaption::userSuffix("Ann", 17), QString("Ann 17"));
    // caption joins with " - ", so a prefix that ends in a space gives two spaces before the dash.
    QCOMPARE(WindowCaption::caption("Cryvault - User: ", "Ann 17"), QString("Cryvault - User:  - Ann 17"));
    QCOMPARE(WindowCaption::profileText("CryvaultApp1", "Ann 17"), QString("CryvaultApp1:Ann 17"));
}

void StartFolderTest::captionNumberStaysInRange()
{
    // Runs 3000 draws. Every draw must lie in 0..149, and both ends must occur. If draws are
    // uniform, one end is missed with probability (149/150)^3000, about 2e-9, so a failure points
    // at the range itself.
    bool sawLowest = false, sawHighest = false;
    for (int i = 0; i < 3000; ++i) {
        const int n = WindowCaption::drawNumber();
        QVERIFY(n >= 0 && n < 150);
        sawLowest |= n == 0;
        sawHighest |= n == 149;
    }
    QVERIFY(sawLowest && sawHighest);
}

void StartFolderTest::algorithmNames()
{
    // The names follow the order of AllAlgorithms, and algorithmNamed inverts algorithmName for
    // each one. The spaced display form is the only accepted spelling, so "AESGCM" gives nullopt.
    const QStringList expected{"AES", "AES GCM", "SPECK", "Salsa", "RSA", "SHA3"};
    QStringList names;
    for (Algorithm a : AllAlgorithms) {
        names << algorithmName(a);
        QCOMPARE(algorithmNamed(algorithmName(a)), std::optional<Algorithm>(a));
    }
    QCOMPARE(names, expected);
    QCOMPARE(algorithmNamed("AESGCM"), std::nullopt);
}

QTEST_GUILESS_MAIN(StartFolderTest)
#include "StartFolderTest.moc"
