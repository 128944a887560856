/*
 * Tests OptionsStore, which keeps a WorkingState's options in a single-record SQLite table named
 * Options inside the file Options.cds in the given folder. In each test a store is built,
 * LoadOptions runs first, and then SaveOptions, storeGeometry or storeStyleIndex write back. A
 * fresh store over the same folder plays the part of a restart. Probe opens the file through its
 * own connection to read the raw columns, or to damage and lock the file. When run with
 * WriterFlag, main starts this same binary as a writer that saves numbered generations forever,
 * and the kill test kills that process at random moments.
 */
#include "app/OptionsStore.h"
#include "core/WorkingState.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// When this flag and a folder are the only arguments, main runs the endless writer instead of the
// tests.
const char* const WriterFlag = "--save-forever";

// One save generation n: the user name and the folder both carry n, and so
// does every other option that can, so a record mixed from two saves shows.
WorkingState generation(const QString& folder, int n)
{
    // Each field that can hold n does: for n = 3 the user is "user 3", both window coordinates are
    // 3, and both colours are 0xFF000003.
    WorkingState state = WorkingState::forStartFolder(folder);
    state.LOCAL_USER = QStringLiteral("user %1").arg(n);
    // "/folder/n/" repeated twenty times makes a long text value for every save.
    state.SENDFILE_PATH = QStringLiteral("/folder/%1/").arg(n).repeated(20);
    state.WINLEFT = n;
    state.WINTOP = n;
    state.FOLDERTILE_CLR = 0xFF000000u + quint32(n);
    state.FONT_COLOR = 0xFF000000u + quint32(n);
    return state;
}

// The writer that the kill test starts as a process of its own.
int saveForever(const QString& folder)
{
    WorkingState state = WorkingState::forStartFolder(folder);
    OptionsStore store(folder);
    store.LoadOptions(state);
    // Never returns; the process ends only when the test kills it.
    for (int n = 1;; ++n)
        store.SaveOptions(generation(folder, n));
}

// Reads the options file behind the store's back, through a connection of
// its own, as another program would see it.
class Probe {
public:
    // Every probe gets a connection name of its own from the counter, because Qt keys connections
    // by name and two probes may be open at once.
    explicit Probe(const QString& path)
        : m_name(QStringLiteral("probe-%1").arg(++counter()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // If the file cannot be opened, qFatal aborts the whole test run rather than letting
        // queries run against a closed connection.
        if (!db.open())
            qFatal("probe cannot open %s", qPrintable(path));
    }
    ~Probe()
    {
        // Closes, then drops the named connection so the name is not left registered with Qt.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Passing false looks up the connection without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    int rows() const
    {
        QSqlQuery query(db());
        // Returns -1 when the table is missing or the query fails, which is never a real row
        // count.
        if (!query.exec("SELECT COUNT(*) FROM Options") || !query.next())
            return -1;
        return query.value(0).toInt();
    }
    QSqlRecord first() const
    {
        QSqlQuery query(db());
        // Returns the row with the lowest ID, or an empty record when the query fails or the table
        // has no rows.
        if (!query.exec("SELECT * FROM Options ORDER BY ID LIMIT 1") || !query.next())
            return {};
        return query.record();
    }

private:
    static int& counter()
    {
        // A function-local static starts at zero once and counts probes across the whole run.
        static int n = 0;
        return n;
    }
    QString m_name;
};

WorkingState defaultsFor(const QTemporaryDir& dir)
{
    // The options a store should leave in place when it has nothing to load for this folder.
    return WorkingState::forStartFolder(dir.path());
}

// Every option away from its default.
WorkingState changedOptions(const QTemporaryDir& dir)
{
    WorkingState state = defaultsFor(dir);
    // Accented letters, CJK characters and a character outside the Basic Multilingual Plane test
    // that text survives a round trip.
    state.LOCAL_USER = QStringLiteral("Zoë Ærøskøbing 東京 \U0001F511");
    state.STYLE_INDEX = 7;
    state.STYLE_CHOSEN = true;
    QString longPath = dir.path() + "/";
    // Each segment carries the current length, and segments are added until the path is longer
    // than 260 characters.
    while (longPath.size() <= 260)
        longPath += QStringLiteral("Überordner-%1/").arg(longPath.size());
    state.SENDFILE_PATH = longPath;
    // These colours cover the sign-bit edges of a 32-bit value: all bits set, only the top bit,
    // the largest positive value and a transparent one.
    state.FOLDERTILE_CLR = 0xFF000080;
    state.IMAGEFILE_CLR = 0x80123456;
    state.VIDEOFILE_CLR = 0x00000001;
    state.MUSICFILE_CLR = 0xFFFFFFFF;
    state.SOUNDFILE_CLR = 0x7FFFFFFF;
    state.TEXTFILE_CLR = 0x80000000;
    state.DATABASEFILE_CLR = 0x00FF00FF;
    state.FONT_COLOR = 0xFE010203;
    state.STRTTIPS_FLG = false;
    state.USEEXTVIEWR_FLG = true;
    state.USEENCEXT_FLG = false;
    state.TETHALLAPPS_FLG = true;
    state.PAIRING_PASSWORD = QStringLiteral("correct horse \U0001F40E 9");
    state.WINLEFT = -12;
    state.WINTOP = 34;
    state.WINHEIGHT = 777;
    state.WINWIDTH = 1111;
    return state;
}

void compareOptions(const WorkingState& actual, const WorkingState& expected)
{
    QCOMPARE(actual.LOCAL_USER, expected.LOCAL_USER);
    QCOMPARE(actual.STYLE_INDEX, expected.STYLE_INDEX);
    QCOMPARE(actual.STYLE_CHOSEN, expected.STYLE_CHOSEN);
    QCOMPARE(actual.SENDFILE_PATH, expected.SENDFILE_PATH);
    QCOMPARE(actual.FOLDERTILE_CLR, expected.FOLDERTILE_CLR);
    QCOMPARE(actual.IMAGEFILE_CLR, expected.IMAGEFILE_CLR);
    QCOMPARE(actual.VIDEOFILE_CLR, expected.VIDEOFILE_CLR);
    QCOMPARE(actual.MUSICFILE_CLR, expected.MUSICFILE_CLR);
    QCOMPARE(actual.SOUNDFILE_CLR, expected.SOUNDFILE_CLR);
    QCOMPARE(actual.TEXTFILE_CLR, expected.TEXTFILE_CLR);
    QCOMPARE(actual.DATABASEFILE_CLR, expected.DATABASEFILE_CLR);
    QCOMPARE(actual.FONT_COLOR, expected.FONT_COLOR);
    QCOMPARE(actual.STRTTIPS_FLG, expected.STRTTIPS_FLG);
    QCOMPARE(actual.USEEXTVIEWR_FLG, expected.USEEXTVIEWR_FLG);
    QCOMPARE(actual.USEENCEXT_FLG, expected.USEENCEXT_FLG);
    QCOMPARE(actual.TETHALLAPPS_FLG, expected.TETHALLAPPS_FLG);
    QCOMPARE(actual.PAIRING_PASSWORD, expected.PAIRING_PASSWORD);
    QCOMPARE(actual.WINLEFT, expected.WINLEFT);
    QCOMPARE(actual.WINTOP, expected.WINTOP);
    QCOMPARE(actual.WINHEIGHT, expected.WINHEIGHT);
    QCOMPARE(actual.WINWIDTH, expected.WINWIDTH);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList keptAside(const QTemporaryDir& dir)
{
    // Lists only the copies a load set aside, named "Options.cds.damaged-" followed by a suffix.
    return QDir(dir.path()).entryList({QStringLiteral("Options.cds.damaged-*")}, QDir::Files);
}

} // namespace

class OptionsStoreTest : public QObject {
    Q_OBJECT
private slots:
    void firstLoadCreatesAnEmptyStoreAndKeepsDefaults();
    void everyOptionSurvivesARestart();
    void coloursAreStoredAsSignedValues_data();
    void coloursAreStoredAsSignedValues();
    void styleIndexMinusOneBecomesOne_data();
    void styleIndexMinusOneBecomesOne();
    void saveKeepsOneRecord();
    void aStyleIsOnlyStoredOnceChosen();
    void geometryAloneCreatesARecordWithNothingElse();
    void geometryLeavesTheOtherOptionsAlone();
    void valuesOfTheWrongKindKeepTheDefaults();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void lockedFileIsLeftAloneAndDefaultsApply();
    void killedDuringSavesLeavesOneWholeRecord();
    void aDeploymentsScramblerPairIsLoadedAndKeptBySave();
    void aStoreWithoutThePairingPasswordGainsItAndKeepsItsOptions();
    void theStoreIsReadableByItsOwnerOnly();
};

void OptionsStoreTest::firstLoadCreatesAnEmptyStoreAndKeepsDefaults()
{
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    OptionsStore store(dir.path());
    QCOMPARE(store.filePath(), QDir(dir.path()).filePath("Options.cds"));
    store.LoadOptions(state);
    QVERIFY2(store.loadProblem().isEmpty(), qPrintable(store.loadProblem()));
    compareOptions(state, defaultsFor(dir));
    QVERIFY(QFile::exists(store.filePath()));
    Probe probe(store.filePath());
    // The first load creates the table but writes no record.
    QCOMPARE(probe.rows(), 0);
    // The fields in their order, ID first and LastUpdated before the
    // deployment's scrambler pair.
    QSqlRecord columns = probe.db().record("Options");
    // The Options table columns in the order the store creates them.
    const QStringList expected{
        "ID",          "LocalUser",  "StyleIndx",   "SaveFileFldr",   "FolderColor",         "PictureColor",
        "VideoColor",  "MusicColor", "SoundColor",  "TextColor",      "DatabaseColor",       "StrtUpTIps",
        "UseExtViewr", "UseEncExt",  "WinLeft",     "WinTop",         "WinHeight",           "WinWidth",
        "FontColor",   "ShrAllFlg",  "LastUpdated", "ScramblerPlain", "ScramblerSubstitute", "PairingPassword"};
    QStringList names;
    for (int i = 0; i < columns.count(); ++i)
        names << columns.fieldName(i);
    QCOMPARE(names, expected);
}

void OptionsStoreTest::everyOptionSurvivesARestart()
{
    QTemporaryDir dir;
    const WorkingState saved = changedOptions(dir);
    QVERIFY(saved.SENDFILE_PATH.size() > 200);
    // The lower bound is one second early, giving the LastUpdated check a second of slack below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    {
        WorkingState state = defaultsFor(dir);
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        store.SaveOptions(saved);
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    QVERIFY2(store.loadProblem().isEmpty(), qPrintable(store.loadProblem()));
    compareOptions(restarted, saved);

    Probe probe(store.filePath());
    const QSqlRecord record = probe.first();
    QCOMPARE(record.value("SaveFileFldr").toString(), saved.SENDFILE_PATH); // whole, not cut
    // LastUpdated is stored as ISO text with milliseconds and must fall between the start of the
    // test and now.
    const QDateTime updated = QDateTime::fromString(record.value("LastUpdated").toString(), Qt::ISODateWithMs);
    QVERIFY2(updated.isValid() && updated >= before && updated <= QDateTime::currentDateTimeUtc(),
             qPrintable(record.value("LastUpdated").toString()));
}

void OptionsStoreTest::coloursAreStoredAsSignedValues_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<qint64>("stored");
    // Colours are stored as the signed reading of their 32 bits: 0xFF000080 is 4278190208, minus
    // 2^32 gives -16777088.
    QTest::newRow("navy") << quint32(0xFF000080) << qint64(-16777088);
    QTest::newRow("opaque white") << quint32(0xFFFFFFFF) << qint64(-1);
    QTest::newRow("smallest negative") << quint32(0x80000000) << qint64(-2147483648LL);
    QTest::newRow("largest positive") << quint32(0x7FFFFFFF) << qint64(2147483647);
    QTest::newRow("transparent") << quint32(0x00123456) << qint64(0x123456);
}

void OptionsStoreTest::coloursAreStoredAsSignedValues()
{
    QFETCH(quint32, colour);
    QFETCH(qint64, stored);
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    state.MUSICFILE_CLR = colour;
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        store.SaveOptions(state);
    }
    {
        Probe probe(QDir(dir.path()).filePath("Options.cds"));
        // Reads the raw column after the store is gone, then reloads to check the unsigned colour
        // comes back unchanged.
        QCOMPARE(probe.first().value("MusicColor").toLongLong(), stored);
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    QCOMPARE(restarted.MUSICFILE_CLR, colour);
}

void OptionsStoreTest::styleIndexMinusOneBecomesOne_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("loaded");
    // Only -1 is rewritten on load: a stored -1 comes back as 1, while 0, -2 and 3 load as saved.
    QTest::newRow("-1") << -1 << 1;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-2") << -2 << -2;
    QTest::newRow("3") << 3 << 3;
}

void OptionsStoreTest::styleIndexMinusOneBecomesOne()
{
    QFETCH(int, stored);
    QFETCH(int, loaded);
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    state.STYLE_INDEX = stored;
    state.STYLE_CHOSEN = true;
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        store.SaveOptions(state);
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    QCOMPARE(restarted.STYLE_INDEX, loaded);
}

// Until the user picks a look the desktop's scheme leads, even after "Save";
// a pick is stored at once and survives a restart.
void OptionsStoreTest::aStyleIsOnlyStoredOnceChosen()
{
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        QVERIFY(!state.STYLE_CHOSEN);
        store.SaveOptions(state);
    }
    {
        WorkingState restarted = defaultsFor(dir);
        OptionsStore store(dir.path());
        store.LoadOptions(restarted);
        QVERIFY(!restarted.STYLE_CHOSEN);
        // Saving an unchosen style leaves StyleIndx null in the record.
        QVERIFY(Probe(store.filePath()).first().value("StyleIndx").isNull());
        restarted.STYLE_INDEX = 11;
        restarted.STYLE_CHOSEN = true;
        // Writes only the style, which the final load shows by finding the earlier user name still
        // in place.
        store.storeStyleIndex(restarted);
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    QVERIFY(restarted.STYLE_CHOSEN);
    QCOMPARE(restarted.STYLE_INDEX, 11);
    QCOMPARE(restarted.LOCAL_USER, state.LOCAL_USER); // the rest of the record untouched
}

void OptionsStoreTest::saveKeepsOneRecord()
{
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(state);
    // Three saves in a row leave one record holding the last user name.
    for (const char* user : {"first", "second", "third"}) {
        state.LOCAL_USER = QLatin1String(user);
        store.SaveOptions(state);
    }
    Probe probe(store.filePath());
    QCOMPARE(probe.rows(), 1);
    QCOMPARE(probe.first().value("LocalUser").toString(), QString("third"));
}

void OptionsStoreTest::geometryAloneCreatesARecordWithNothingElse()
{
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        state.WINLEFT = 15;
        state.WINTOP = 25;
        state.WINHEIGHT = 600;
        state.WINWIDTH = 700;
        // With no record yet, storing the geometry creates one holding only the ID and the four
        // Win columns.
        store.storeGeometry(state);
    }
    {
        Probe probe(QDir(dir.path()).filePath("Options.cds"));
        QCOMPARE(probe.rows(), 1);
        const QSqlRecord record = probe.first();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            // Every column other than ID and the Win columns must stay null.
            if (name == "ID" || name.startsWith("Win"))
                QVERIFY2(!record.isNull(i), qPrintable(name));
            else
                QVERIFY2(record.isNull(i), qPrintable(name));
        }
    }
    // The missing fields leave whatever is in force, even non-defaults.
    WorkingState restarted = defaultsFor(dir);
    // The in-memory values set here must survive a load from a record whose other columns are
    // null.
    restarted.LOCAL_USER = QStringLiteral("kept");
    restarted.STRTTIPS_FLG = false;
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    QCOMPARE(restarted.LOCAL_USER, QString("kept"));
    QCOMPARE(restarted.STRTTIPS_FLG, false);
    // These two are the values defaultsFor leaves in the state and that the load does not change.
    QCOMPARE(restarted.USEENCEXT_FLG, true);
    QCOMPARE(restarted.FOLDERTILE_CLR, quint32(0xFF000080));
    QCOMPARE(restarted.WINLEFT, 15);
    QCOMPARE(restarted.WINTOP, 25);
    QCOMPARE(restarted.WINHEIGHT, 600);
    QCOMPARE(restarted.WINWIDTH, 700);
}

void OptionsStoreTest::geometryLeavesTheOtherOptionsAlone()
{
    QTemporaryDir dir;
    WorkingState saved = changedOptions(dir);
    {
        OptionsStore store(dir.path());
        WorkingState state = defaultsFor(dir);
        store.LoadOptions(state);
        store.SaveOptions(saved);
        // Everything apart from the geometry is still at its default in memory, so if
        // storeGeometry wrote more than the Win columns, the saved options would be lost.
        WorkingState moved = defaultsFor(dir); // other options at their defaults in memory
        moved.WINLEFT = 1;
        moved.WINTOP = 2;
        moved.WINHEIGHT = 3;
        moved.WINWIDTH = 4;
        store.storeGeometry(moved);
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    saved.WINLEFT = 1;
    saved.WINTOP = 2;
    saved.WINHEIGHT = 3;
    saved.WINWIDTH = 4;
    // Only the four geometry values differ from the earlier save, and the record is still the
    // single one.
    compareOptions(restarted, saved);
    Probe probe(store.filePath());
    QCOMPARE(probe.rows(), 1);
}

void OptionsStoreTest::valuesOfTheWrongKindKeepTheDefaults()
{
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        // Creates the record so that the raw update below has a row to change.
        store.storeGeometry(state);
    }
    {
        Probe probe(QDir(dir.path()).filePath("Options.cds"));
        QSqlQuery query(probe.db());
        // Text in number columns, and a height far beyond the range of an int, are rejected per
        // column; the valid StyleIndx is still taken.
        QVERIFY2(query.exec("UPDATE Options SET WinWidth = 'wide', WinHeight = 99999999999, "
                            "FolderColor = 'navy', StyleIndx = 2"),
                 qPrintable(query.lastError().text()));
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    // 427 and 524 are the default window size the test expects to remain.
    QCOMPARE(restarted.WINWIDTH, 427);
    QCOMPARE(restarted.WINHEIGHT, 524);
    QCOMPARE(restarted.FOLDERTILE_CLR, quint32(0xFF000080));
    QCOMPARE(restarted.STYLE_INDEX, 2);
}

void OptionsStoreTest::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("another database") << "other";
    QTest::newRow("options table of another shape") << "shape";
    QTest::newRow("truncated store") << "truncated";
}

void OptionsStoreTest::unreadableFileIsKeptAside()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("Options.cds");
    // A fixed seed of 11 gives the same random bytes on every run.
    if (kind == "random") {
        QByteArray bytes(4096, '\0');
        QRandomGenerator generator(11);
        for (char& byte : bytes)
            byte = char(generator.bounded(256));
        writeAll(path, bytes);
    } else if (kind == "truncated") {
        WorkingState state = changedOptions(dir);
        {
            OptionsStore store(dir.path());
            store.LoadOptions(state);
            store.SaveOptions(state);
        }
        QByteArray bytes = readAll(path);
        QVERIFY(bytes.size() > 1024);
        // Keeps the first 1041 bytes of a real store and appends 100 filler bytes, so the file
        // starts like a database but does not hold together.
        bytes.truncate(1024 + 17);
        bytes.append(QByteArray(100, '\x5a'));
        QFile::remove(path);
        writeAll(path, bytes);
    } else {
        Probe probe(path);
        QSqlQuery query(probe.db());
        // "other" makes a valid SQLite file with no Options table; "shape" makes an Options table
        // with only two columns.
        const char* create = kind == "other" ? "CREATE TABLE Customers (Name TEXT)"
                                             : "CREATE TABLE Options (ID INTEGER, LocalUser TEXT)";
        QVERIFY(query.exec(create));
        QVERIFY(query.exec(kind == "other" ? "INSERT INTO Customers VALUES ('Ann')"
                                           : "INSERT INTO Options VALUES (1, 'Ann')"));
    }
    // Taken before loading, so the set-aside copy can be checked byte for byte against what was
    // there.
    const QByteArray original = readAll(path);

    WorkingState state = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(state);
    compareOptions(state, defaultsFor(dir));

    const QStringList aside = keptAside(dir);
    // Exactly one copy is set aside, and the load problem names the store file, the copy and the
    // fact that defaults are in use.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(QDir(dir.path()).filePath(aside.first())), original);
    QVERIFY2(store.loadProblem().contains("Options.cds") && store.loadProblem().contains(aside.first())
                 && store.loadProblem().contains("default"),
             qPrintable(store.loadProblem()));

    // The store goes on with a fresh file.
    state.LOCAL_USER = QStringLiteral("after");
    // The save writes a fresh store in place of the set-aside file, the next load reports no
    // problem, and no second copy appears.
    store.SaveOptions(state);
    WorkingState restarted = defaultsFor(dir);
    OptionsStore again(dir.path());
    again.LoadOptions(restarted);
    QVERIFY(again.loadProblem().isEmpty());
    QCOMPARE(restarted.LOCAL_USER, QString("after"));
    QCOMPARE(keptAside(dir).size(), 1);
}

void OptionsStoreTest::lockedFileIsLeftAloneAndDefaultsApply()
{
    QTemporaryDir dir;
    WorkingState saved = changedOptions(dir);
    {
        OptionsStore store(dir.path());
        WorkingState state = defaultsFor(dir);
        store.LoadOptions(state);
        store.SaveOptions(saved);
    }
    const QString path = QDir(dir.path()).filePath("Options.cds");
    const QByteArray before = readAll(path);
    auto holder = std::make_optional<Probe>(path);
    QSqlQuery lock(holder->db());
    // An exclusive transaction on the probe's connection holds the lock, and its uncommitted
    // update is later rolled back.
    QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
    QVERIFY(lock.exec("UPDATE Options SET LocalUser = 'held'"));

    WorkingState state = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(state);
    // A locked file is reported as locked, defaults apply, and nothing is set aside.
    QVERIFY2(store.loadProblem().contains("locked"), qPrintable(store.loadProblem()));
    compareOptions(state, defaultsFor(dir));
    QVERIFY(keptAside(dir).isEmpty());
    // Writing while the lock is held throws OptionsStore::Error.
    QVERIFY_THROWS_EXCEPTION(OptionsStore::Error, store.storeGeometry(state));

    QVERIFY(lock.exec("ROLLBACK"));
    // The query is released before the probe, so the connection is closed and removed with no live
    // query on it.
    lock = QSqlQuery();
    holder.reset();
    // The rollback leaves the file byte for byte as it was before the lock.
    QCOMPARE(readAll(path), before);
    // Once the other program lets go, the store writes again.
    state.WINWIDTH = 999;
    // The same store object writes again once the lock is gone, and the earlier user name survives
    // in the record.
    store.storeGeometry(state);
    WorkingState restarted = defaultsFor(dir);
    OptionsStore again(dir.path());
    again.LoadOptions(restarted);
    QCOMPARE(restarted.WINWIDTH, 999);
    QCOMPARE(restarted.LOCAL_USER, saved.LOCAL_USER);
}

// A process killed in the middle of a save leaves the record of the save
// before or of the one it was writing, never a mixture or a broken file.
void OptionsStoreTest::killedDuringSavesLeavesOneWholeRecord()
{
    QTemporaryDir dir;
    QList<int> seen;
    // All six rounds share one folder, so each writer loads and then overwrites the record left by
    // the round before.
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        // Runs this same binary with WriterFlag, which main sends to saveForever.
        writer.start(QCoreApplication::applicationFilePath(), {QLatin1String(WriterFlag), dir.path()});
        QVERIFY(writer.waitForStarted());
        const QString path = QDir(dir.path()).filePath("Options.cds");
        // Waits up to ten seconds for the writer to create the file, then 40 to 239 ms more before
        // the kill.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 10000);
        QTest::qWait(40 + QRandomGenerator::global()->bounded(200));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        WorkingState state = defaultsFor(dir);
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        // After a kill the load must report no problem and set nothing aside.
        QVERIFY2(store.loadProblem().isEmpty(), qPrintable(store.loadProblem()));
        QVERIFY(keptAside(dir).isEmpty());
        if (state.LOCAL_USER.isEmpty())
            continue; // killed before the first save ended
        // mid(5) skips "user " and leaves the number: "user 12" gives 12.
        const int n = state.LOCAL_USER.mid(5).toInt();
        QVERIFY2(n > 0, qPrintable(state.LOCAL_USER));
        const WorkingState expected = generation(dir.path(), n);
        // The whole record must match that one generation, which a record mixed from two saves
        // would not.
        compareOptions(state, expected);
        seen << n;
    }
    QVERIFY2(!seen.isEmpty(), "no save ended before a kill");
    qInfo() << "generations found after the kills:" << seen;
}

int main(int argc, char** argv)
{
    // A hand-written main lets this binary run either as the tests or as the writer process the
    // kill test starts.
    QCoreApplication app(argc, argv);
    // Runs as the writer only with exactly two arguments and WriterFlag first.
    if (argc == 3 && qstrcmp(argv[1], WriterFlag) == 0)
        return saveForever(QString::fromLocal8Bit(argv[2]));
    OptionsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "OptionsStoreTest.moc"

void OptionsStoreTest::aDeploymentsScramblerPairIsLoadedAndKeptBySave()
{
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        store.SaveOptions(state);
    }
    const QString plain = QStringLiteral("ABC"), substitute = QStringLiteral("CAB");
    {
        Probe probe(QDir(dir.path()).filePath("Options.cds"));
        QSqlQuery query(probe.db());
        // Writes the pair straight into the file, as a deployment would, since no option of the
        // state sets it.
        QVERIFY(query.exec(QStringLiteral("UPDATE Options SET ScramblerPlain = '%1', ScramblerSubstitute = '%2'")
                               .arg(plain, substitute)));
    }
    WorkingState loaded = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(loaded);
    QCOMPARE(loaded.SCRAMBLER_PLAIN, plain);
    QCOMPARE(loaded.SCRAMBLER_SUBSTITUTE, substitute);

    loaded.LOCAL_USER = QStringLiteral("Ann");
    // A save after the load must write the loaded pair back unchanged.
    store.SaveOptions(loaded);
    Probe probe(store.filePath());
    QCOMPARE(probe.first().value("ScramblerPlain").toString(), plain);
    QCOMPARE(probe.first().value("ScramblerSubstitute").toString(), substitute);
}

// The store holds the pairing password: a new one is its owner's alone and an
// older one that others could read is narrowed when it is opened.
void OptionsStoreTest::theStoreIsReadableByItsOwnerOnly()
{
    // The group and other read and write bits, none of which the store file may have.
    constexpr QFileDevice::Permissions Others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QTemporaryDir dir;
    WorkingState state = defaultsFor(dir);
    {
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        state.PAIRING_PASSWORD = QStringLiteral("9153");
        store.SaveOptions(state);
        // The file a save creates has none of these bits set.
        QCOMPARE(QFile::permissions(store.filePath()) & Others, QFileDevice::Permissions());
        // Widens the file to be readable by others, so the next open must narrow it again.
        QVERIFY(QFile::setPermissions(store.filePath(), QFile::permissions(store.filePath()) | QFileDevice::ReadOther));
    }
    WorkingState restarted = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(restarted);
    QCOMPARE(restarted.PAIRING_PASSWORD, QStringLiteral("9153"));
    // Loading the widened file removes the other-read bit while the password still loads.
    QCOMPARE(QFile::permissions(store.filePath()) & Others, QFileDevice::Permissions());
}

void OptionsStoreTest::aStoreWithoutThePairingPasswordGainsItAndKeepsItsOptions()
{
    QTemporaryDir dir;
    const WorkingState saved = changedOptions(dir);
    {
        WorkingState state = defaultsFor(dir);
        OptionsStore store(dir.path());
        store.LoadOptions(state);
        store.SaveOptions(saved);
    }
    {
        // The shape stores had before the pairing password was a setting.
        Probe probe(QDir(dir.path()).filePath("Options.cds"));
        QSqlQuery query(probe.db());
        // Dropping the column leaves a store shaped as before the pairing password was stored.
        QVERIFY2(query.exec("ALTER TABLE Options DROP COLUMN PairingPassword"), qPrintable(query.lastError().text()));
    }
    WorkingState loaded = defaultsFor(dir);
    OptionsStore store(dir.path());
    store.LoadOptions(loaded);
    QVERIFY2(store.loadProblem().isEmpty(), qPrintable(store.loadProblem()));
    QCOMPARE(loaded.LOCAL_USER, saved.LOCAL_USER);
    QCOMPARE(loaded.SENDFILE_PATH, saved.SENDFILE_PATH);
    // With no column to read, the default password the test expects stays in the state.
    QCOMPARE(loaded.PAIRING_PASSWORD, QString("4826")); // the default stays
    // A store lacking the column is neither reported as a problem nor set aside.
    QCOMPARE(QDir(dir.path()).entryList({"Options.cds.damaged*"}, QDir::Files).size(), 0);

    loaded.PAIRING_PASSWORD = QStringLiteral("7391");
    // The save must add the column, since the next fresh load finds the new password.
    store.SaveOptions(loaded);
    WorkingState again = defaultsFor(dir);
    OptionsStore reopened(dir.path());
    reopened.LoadOptions(again);
    QCOMPARE(again.PAIRING_PASSWORD, QString("7391"));
}
