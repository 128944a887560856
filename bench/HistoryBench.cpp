// The history at 10 000 records: opening it and building its list, and
// writing one more record, each against a plain SQLite reference measured in
// the same run on the same file system.
#include "history/HistoryListModel.h"
#include "history/HistoryStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int Records = 10000;
// Entries a window shows at once (a tall window, 90 units an entry).
constexpr int VisibleEntries = 12;

QTemporaryDir* folder = nullptr;

HistoryWrite recordNumber(int n)
{
    const QString source = QStringLiteral("/home/ann/Documents/project-%1/report-%2.bin").arg(n % 97).arg(n);
    return {source, source + ".enc",    "OFB", "hexa", "192", QStringLiteral("key-%1-0123456789abcdef").arg(n),
            "AES",  QString(160, u'9'), {},    {}};
}

// The store of 10 000 records, made once. Each write waits for the disk, so
// the records are written in memory (where there is a memory file system)
// and the finished files copied to the disk the measurements run on.
const QString& storeFolder()
{
    if (!folder) {
        folder = new QTemporaryDir;
        const QString memory = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/history-bench-XXXXXX")
                                                         : QDir::temp().filePath("history-bench-XXXXXX");
        QTemporaryDir making(memory);
        {
            HistoryStore store(making.path(), HistoryStore::fileKeySources(making.path()));
            store.OpenHistoryStore();
            for (int n = 0; n < Records; ++n)
                store.WriteHistoryRecord(recordNumber(n));
        }
        for (const char* name : {HistoryStore::FileName, HistoryStore::KeyFileName})
            QFile::copy(QDir(making.path()).filePath(name), QDir(folder->path()).filePath(name));
    }
    static const QString path = folder->path();
    return path;
}

void OpenAndBuildList(benchmark::State& state)
{
    const QString& path = storeFolder();
    for (auto _ : state) {
        HistoryStore store(path, HistoryStore::fileKeySources(path));
        store.OpenHistoryStore();
        HistoryListModel model(store, path);
        model.refresh();
        for (int row = 0; row < VisibleEntries; ++row)
            benchmark::DoNotOptimize(model.index(row).data(Qt::DisplayRole));
        if (model.rowCount() < Records)
            state.SkipWithError("the list lost records");
    }
}
BENCHMARK(OpenAndBuildList)->Unit(benchmark::kMillisecond);

// What a list that builds every entry up front costs: every caption, every
// key opened.
void OpenAndBuildEveryEntry(benchmark::State& state)
{
    const QString& path = storeFolder();
    for (auto _ : state) {
        HistoryStore store(path, HistoryStore::fileKeySources(path));
        store.OpenHistoryStore();
        for (const qint64 id : store.ids())
            benchmark::DoNotOptimize(historyCaption(*store.listEntry(id), false));
    }
}
BENCHMARK(OpenAndBuildEveryEntry)->Unit(benchmark::kMillisecond);

// Reference: plain SQLite reading the listed columns of every record in the
// list's order, nothing decrypted.
void ReferencePlainScan(benchmark::State& state)
{
    const QString file = QDir(storeFolder()).filePath(HistoryStore::FileName);
    for (auto _ : state) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reference");
            db.setDatabaseName(file);
            db.open();
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec("SELECT OrgFilePath, DstFilePath, DstFileName, Mode, Format, Yearmnday FROM History "
                       "ORDER BY OrgFilePath, DstFilePath");
            int rows = 0;
            while (query.next())
                rows += query.value(0).toString().size() > 0;
            if (rows < Records)
                state.SkipWithError("the reference lost records");
        }
        QSqlDatabase::removeDatabase("reference");
    }
}
BENCHMARK(ReferencePlainScan)->Unit(benchmark::kMillisecond);

void WriteOneRecord(benchmark::State& state)
{
    const QString& path = storeFolder();
    HistoryStore store(path, HistoryStore::fileKeySources(path));
    store.OpenHistoryStore();
    int n = Records;
    for (auto _ : state)
        store.WriteHistoryRecord(recordNumber(n++));
}
BENCHMARK(WriteOneRecord)->Unit(benchmark::kMicrosecond);

// Reference: one plain row of the same texts inserted in its own transaction
// into a table of the same size, with the same durability settings.
void ReferencePlainInsert(benchmark::State& state)
{
    static QTemporaryDir referenceFolder;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "insert");
        db.setDatabaseName(referenceFolder.filePath("plain.db"));
        db.open();
        QSqlQuery query(db);
        for (const char* pragma :
             {"PRAGMA secure_delete = ON", "PRAGMA synchronous = FULL", "PRAGMA journal_mode = DELETE"})
            query.exec(pragma);
        query.exec("CREATE TABLE IF NOT EXISTS Plain (ID INTEGER PRIMARY KEY AUTOINCREMENT, Source TEXT, "
                   "Destination TEXT, Mode TEXT, Format TEXT, KeyText TEXT, Memo TEXT)");
        query.exec("CREATE INDEX IF NOT EXISTS PlainPaths ON Plain (Source, Destination)");
        db.transaction();
        QSqlQuery fill(db);
        fill.prepare("INSERT INTO Plain (Source, Destination, Mode, Format, KeyText, Memo) VALUES (?, ?, ?, ?, ?, ?)");
        for (int n = 0; n < Records; ++n) {
            const HistoryWrite write = recordNumber(n);
            for (const QString& value :
                 {write.sourcePath, write.destinationPath, write.mode, write.format, write.key, write.encMemo})
                fill.addBindValue(value);
            fill.exec();
        }
        db.commit();
        int n = Records;
        for (auto _ : state) {
            const HistoryWrite write = recordNumber(n++);
            db.transaction();
            for (const QString& value :
                 {write.sourcePath, write.destinationPath, write.mode, write.format, write.key, write.encMemo})
                fill.addBindValue(value);
            fill.exec();
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase("insert");
}
BENCHMARK(ReferencePlainInsert)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
