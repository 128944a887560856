// Listing a folder of 10 000 files for the Select tab's tiles, and the first
// page of thumbnails of a folder of 2 000 pictures in Display Files, each
// against a plain Qt reference measured in the same run: QDir's own sorted
// listing, and decoding the same 50 pictures one after the other on one
// thread.
#include "browser/FileTypeCatalogue.h"
#include "browser/FolderListing.h"
#include "browser/SelectTab.h"
#include "browser/TileListModel.h"
#include "core/WorkingState.h"
#include "viewers/DisplayFilesWindow.h"
#include "viewers/ThumbnailPageModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Counts only the files; the 40 folders that listingFolder also makes are listed too, but items
// per second is reckoned on these 10 000 files alone.
constexpr int ListedFiles = 10000;
constexpr int Pictures = 2000;
// The reference decode scales into this box with the aspect kept, so a 1600 x 1200 picture (4:3)
// becomes exactly 120 x 90.
const QSize ThumbnailBox(120, 90);

// The function-local static builds the folder on the first call only, so all three listing
// benchmarks share one folder for the whole process; QTemporaryDir removes it when the static is
// destroyed at exit.
QTemporaryDir& listingFolder()
{
    static QTemporaryDir dir = [] {
        QTemporaryDir made;
        // Cycled by i % 8, so each suffix gets 1250 of the files; for example, i = 9 gives
        // "file9.txt".
        const char* kinds[] = {".jpg", ".txt", ".mp3", ".pdf", ".png", ".cds", ".bin", ".wav"};
        for (int i = 0; i < ListedFiles; ++i) {
            QFile file(made.filePath(QString("file%1%2").arg(i).arg(QLatin1String(kinds[i % 8]))));
            // Opening for writing creates the file empty; only names and kinds matter to a
            // listing.
            file.open(QIODevice::WriteOnly);
        }
        // Directories are included so the listing has folders to sort, which the reference puts
        // first with QDir::DirsFirst.
        for (int i = 0; i < 40; ++i)
            QDir(made.path()).mkdir(QString("folder%1").arg(i));
        return made;
    }();
    return dir;
}

// Photographs of 1600 x 1200 as JPEG: ten different ones, copied.
QTemporaryDir& pictureFolder()
{
    // Built once per process, like listingFolder, because encoding 2 000 JPEGs would dwarf any
    // measurement.
    static QTemporaryDir dir = [] {
        QTemporaryDir made;
        QStringList originals;
        for (int i = 0; i < 10; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 1600, 1200);
            // Hues step by 36 degrees so the ten originals differ; the far end is 120 degrees on,
            // wrapped: i = 9 gives 324 and (324 + 120) % 360 = 84.
            gradient.setColorAt(0, QColor::fromHsv(i * 36, 200, 230));
            gradient.setColorAt(1, QColor::fromHsv((i * 36 + 120) % 360, 180, 90));
            painter.fillRect(image.rect(), gradient);
            // Positions are taken modulo 1500 and 1100, so a 100 x 80 patch ends by x 1600 and y
            // 1180 and stays inside the picture.
            for (int c = 0; c < 60; ++c)
                painter.fillRect((c * 97 + i * 13) % 1500, (c * 61) % 1100, 100, 80, QColor::fromHsv(c * 6, 255, 255));
            painter.end();
            const QString path = made.filePath(QString("original%1.jpg").arg(i));
            image.save(path, "JPG", 85);
            originals << path;
        }
        // Zero-padded to four digits, so name order is number order: photo0012 is a copy of
        // original2.
        for (int i = 0; i < Pictures; ++i)
            QFile::copy(originals[i % 10], made.filePath(QString("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
        // The originals go, so the folder holds exactly Pictures files.
        for (const QString& path : originals)
            QFile::remove(path);
        return made;
    }();
    return dir;
}

void BM_ListTiles(benchmark::State& state)
{
    const QString folder = listingFolder().path();
    FileTypeCatalogue catalogue;
    for (auto _ : state) {
        const FolderListing listing = FolderListingRules::listTiles(folder, catalogue, catalogue.TOTAL_FILTERS);
        benchmark::DoNotOptimize(listing.entries.size());
    }
    state.SetItemsProcessed(state.iterations() * ListedFiles);
}

void BM_ReferenceQDirListing(benchmark::State& state)
{
    const QString folder = listingFolder().path();
    for (auto _ : state) {
        // Dirs first, then case-insensitive names: a plain sorted listing of the same folder.
        const QFileInfoList infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                               QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
        benchmark::DoNotOptimize(infos.size());
    }
    state.SetItemsProcessed(state.iterations() * ListedFiles);
}

// The whole way from asking for a folder to the tiles in the model, on the
// window's thread's event loop.
void BM_SelectTabFill(benchmark::State& state)
{
    const QString folder = listingFolder().path();
    WorkingState working = WorkingState::forStartFolder(QDir::tempPath());
    FileTypeCatalogue catalogue;
    SelectTab tab(SelectTabContext{working, catalogue, [](const QString&) {}, [] { return QString(); },
                                   [](const QString&) {}, [] {}, [](const QString&) {}, [] {}});
    for (auto _ : state) {
        // A fresh spy each iteration counts only this fill's signal; wait runs the event loop for
        // up to 60 s, and a timeout ends the benchmark with an error.
        QSignalSpy filled(&tab, &SelectTab::tileListFilled);
        tab.fillTileList(folder);
        if (!filled.wait(60000))
            state.SkipWithError("no listing");
    }
    // Reports the rows of the last fill, as a check that the listing arrived.
    state.counters["tiles"] = tab.tileModel()->rowCount();
}

// True only when the model has rows and none is still pending; an empty model counts as not
// decoded, so the caller keeps waiting until the page exists.
bool pageDecoded(const ThumbnailPageModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.isPending(row))
            return false;
    }
    return model.rowCount() > 0;
}

// From opening Display Files on the folder to the 50 thumbnails of its first
// page, with a fresh window (and so an empty cache) each time.
void BM_FirstThumbnailPage(benchmark::State& state)
{
    const QString folder = pictureFolder().path();
    WorkingState working = WorkingState::forStartFolder(QDir::tempPath());
    FileTypeCatalogue catalogue;
    for (auto _ : state) {
        // Building the window is left out of the time; the timed span begins at openFor.
        state.PauseTiming();
        auto window = std::make_unique<DisplayFilesWindow>(DisplayFilesContext{
            working, catalogue, [] { return QString(); }, [](const QString&) {}, [](const QString&) {}, [] {}});
        state.ResumeTiming();
        window->openFor(folder);
        QElapsedTimer limit;
        limit.start();
        // Runs events in slices of at most 5 ms until the page is decoded, giving up after 120 s.
        while (!pageDecoded(*window->pageModel()) && limit.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        window.reset(); // waits for the next page decoded ahead
        state.ResumeTiming();
    }
}

// Decodes photo0000 to photo0049, the same 50 pictures, one after another on this thread.
void BM_ReferenceSequentialDecode(benchmark::State& state)
{
    const QString folder = pictureFolder().path();
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            QImage image(QDir(folder).filePath(QString("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
            benchmark::DoNotOptimize(image.scaled(ThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
}

} // namespace

BENCHMARK(BM_ListTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceQDirListing)->Unit(benchmark::kMillisecond);
// Real time, because the fill finishes through the event loop and this thread's CPU time alone
// would leave the waiting out.
BENCHMARK(BM_SelectTabFill)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed five iterations, since each builds a whole window and decodes a page.
BENCHMARK(BM_FirstThumbnailPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReferenceSequentialDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Keeps any platform the caller chose; otherwise offscreen, so the widgets run without a
    // display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // QApplication must exist before any benchmark builds widgets; it sees argv before
    // benchmark::Initialize parses the remaining flags.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
