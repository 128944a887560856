// How good the time-left estimate is: one large file encrypted through the
// AES panel's file button, as a user does, with the progress strip following
// the task. At 10, 25 and 50 % of the work the estimate (fed from the
// action's progress, as the strip feeds its own) is recorded; when the task
// has ended, each is set against the time that was actually left then.
// A ratio of 1.00 is a perfect estimate; 0.80 to 1.20 is within 20 %.
//
//   eta_bench [MiB] [mode] [keylen] [folder]
//   defaults:  1024  cbc    256      a temporary folder
#include "PanelBenchFiles.h"
#include "app/MainWindow.h"
#include "core/Action.h"
#include "core/ProgressEstimate.h"
#include "core/WorkingState.h"
#include "workbench/AesPanel.h"
#include "workbench/EncryptTab.h"
#include "workbench/TaskStrip.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <optional>

namespace {

using PanelBenchFiles::KeyLengths;
using PanelBenchFiles::Modes;
using PanelBenchFiles::writePatternedFile;

int fail(const char* what)
{
    std::fprintf(stderr, "eta_bench: %s\n", what);
    return 1;
}

struct Mark {
    explicit Mark(int atPercent)
        : percent(atPercent)
    {
    }
    int percent;
    qint64 atMs = -1;
    std::optional<qint64> estimateMs;
    QString stripText;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 mebibytes = args.size() > 1 ? args[1].toLongLong() : 1024;
    const QString mode = args.size() > 2 ? args[2].toLower() : QStringLiteral("cbc");
    const QString keyLength = args.size() > 3 ? args[3] : QStringLiteral("256");
    QTemporaryDir scratch(args.size() > 4 ? args[4] + QStringLiteral("/eta_bench-XXXXXX") : QString());
    if (mebibytes <= 0 || !Modes.contains(mode) || !KeyLengths.contains(keyLength))
        return fail("usage: eta_bench [MiB] [ecb|cbc|ofb|ctr] [128|192|256] [folder]");
    if (!scratch.isValid() || !QDir(scratch.path()).mkdir(QStringLiteral("root")))
        return fail("no scratch folder");

    const QString source = scratch.filePath(QStringLiteral("plain.bin"));
    const QString output = scratch.filePath(QStringLiteral("plain.enc"));
    if (!writePatternedFile(source, mebibytes))
        return fail("cannot write the source file");

    MainWindow window(scratch.filePath(QStringLiteral("root")));
    window.state().USEENCEXT_FLG = false;
    // At its default size, on the Encrypt tab: the strip's text as a user
    // reads it there.
    window.show();
    window.showTab(MainWindow::MainTab::Encrypt);
    QCoreApplication::processEvents();
    EncryptTab* tab = window.encryptTab();
    tab->showAlgorithm(Algorithm::AES);
    AesPanel* panel = tab->aesPanel();
    panel->modeSelector()->setCurrentIndex(static_cast<int>(Modes.indexOf(mode)));
    panel->keyLengthSelector()->setCurrentIndex(static_cast<int>(KeyLengths.indexOf(keyLength)));
    panel->keyField()->setText(QStringLiteral("0123456789abcdefghijklmnopqrstuv").left(keyLength.toInt() / 8));
    panel->plainFileField()->setText(source);
    panel->encryptedFileField()->setText(output);
    auto* encryptFile = panel->findChild<QPushButton*>(QStringLiteral("AEEncFBtn"));
    if (!encryptFile)
        return fail("the AES panel has no file button");

    // ETA_BENCH_TRACE=1 prints every report of the task (time, percent, the strip's text).
    const bool trace = qEnvironmentVariableIntValue("ETA_BENCH_TRACE") != 0;
    std::array<Mark, 3> marks{Mark(10), Mark(25), Mark(50)};
    ProgressEstimate estimate;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(tab->taskStrip(), &TaskStrip::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    clock.start();
    encryptFile->click();
    auto* action = panel->findChild<Action*>();
    if (!action || !panel->fileTaskRunning())
        return fail("the file task did not start");
    estimate.update(clock.elapsed(), action->bytesDone(), action->bytesTotal());
    QObject::connect(action, &Action::progressChanged, &loop, [&](qint64 done, qint64 total, int percent) {
        const qint64 now = clock.elapsed();
        estimate.update(now, done, total);
        if (trace)
            std::fprintf(stderr, "%lld ms %d %% width %d [%s]\n", static_cast<long long>(now), percent,
                         tab->taskStrip()->bar()->width(), qPrintable(tab->taskStrip()->bar()->format()));
        for (Mark& mark : marks) {
            if (mark.atMs < 0 && percent >= mark.percent) {
                mark.atMs = now;
                mark.estimateMs = estimate.msLeft();
                // The strip's own text, which the user reads at that moment.
                mark.stripText = tab->taskStrip()->bar()->format();
            }
        }
    });
    loop.exec();
    const qint64 totalMs = clock.elapsed();
    if (!QFile::exists(output))
        return fail("the panel wrote no output");

    std::printf("eta_bench: %lld MiB, AES-%s %s, %.2f s in all (%.0f MB/s)\n", static_cast<long long>(mebibytes),
                qPrintable(mode.toUpper()), qPrintable(keyLength), totalMs / 1000.0,
                double(mebibytes) * 1048576.0 / 1e6 / (totalMs / 1000.0));
    bool within = true;
    for (const Mark& mark : marks) {
        if (mark.atMs < 0) {
            std::printf("  %2d %%: never reported\n", mark.percent);
            within = false;
            continue;
        }
        const qint64 actualMs = totalMs - mark.atMs;
        if (!mark.estimateMs) {
            std::printf("  %2d %% at %6.2f s: no estimate yet; %6.2f s were left\n", mark.percent, mark.atMs / 1000.0,
                        actualMs / 1000.0);
            within = false;
            continue;
        }
        const double ratio = double(*mark.estimateMs) / double(std::max<qint64>(actualMs, 1));
        within = within && ratio >= 0.8 && ratio <= 1.2;
        std::printf("  %2d %% at %6.2f s: estimated %6.2f s left, actually %6.2f s, ratio %.2f   [%s]\n", mark.percent,
                    mark.atMs / 1000.0, *mark.estimateMs / 1000.0, actualMs / 1000.0, ratio,
                    qPrintable(mark.stripText));
    }
    std::printf("eta_bench: %s\n", within ? "every estimate within 20 %" : "NOT every estimate within 20 %");
    return 0;
}
