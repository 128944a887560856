// One large file encrypted through the AES panel's file button (its task on
// a copy of the window's engine, with the progress strip following it and
// the history record at the end) against `cryvault-cli aes encrypt` on the
// same file with the same settings, in the same run. Runs alternate between
// the two so that neither gains from the order; the medians and their ratio
// are printed, and the panel's output is checked by decrypting it with the
// command-line tool.
//
//   file_task_bench [MiB] [mode] [keylen] [runs] [folder] [cryvault-cli]
//   defaults:        1024  cbc    256      3     a temporary folder, the built tool
#include "PanelBenchFiles.h"
#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "core/WorkingState.h"
#include "workbench/AesPanel.h"
#include "workbench/TaskStrip.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using PanelBenchFiles::KeyLengths;
using PanelBenchFiles::Modes;
using PanelBenchFiles::writePatternedFile;

// Returns an empty array if the file cannot be opened, otherwise the 32-byte SHA-256 digest of the
// whole content, read through the device.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Takes a copy so sorting leaves the caller's times alone; even counts average the two middle
// values, so {3, 1, 2, 4} gives (2 + 3) / 2 = 2.5. Needs at least one value, which main ensures
// with runs >= 1 and by leaving on any failure.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int fail(const char* what)
{
    std::fprintf(stderr, "file_task_bench: %s\n", what);
    return 1;
}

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
    // Clamped to at least 1, so "0" or a non-number (toInt gives 0) still means one run.
    const int runs = args.size() > 4 ? std::max(1, args[4].toInt()) : 3;
    // The XXXXXX template makes a unique subfolder of the given folder; an empty string uses the
    // default temporary location.
    QTemporaryDir scratch(args.size() > 5 ? args[5] + QStringLiteral("/file_task_bench-XXXXXX") : QString());
    const QString cli = args.size() > 6 ? args[6] : QStringLiteral(CRYVAULT_CLI_PATH);
    if (mebibytes <= 0 || !Modes.contains(mode) || !KeyLengths.contains(keyLength))
        return fail("usage: file_task_bench [MiB] [ecb|cbc|ofb|ctr] [128|192|256] [runs] [folder] [cryvault-cli]");
    if (!scratch.isValid() || !QDir(scratch.path()).mkdir(QStringLiteral("root")))
        return fail("no scratch folder");

    const QString source = scratch.filePath(QStringLiteral("plain.bin"));
    const QString panelOutput = scratch.filePath(QStringLiteral("panel.enc"));
    const QString toolOutput = scratch.filePath(QStringLiteral("tool.enc"));
    // The key is cut to keyLength / 8 characters: 16 for 128, 24 for 192, 32 for 256.
    const QString key = QStringLiteral("0123456789abcdefghijklmnopqrstuv").left(keyLength.toInt() / 8);
    if (!writePatternedFile(source, mebibytes))
        return fail("cannot write the source file");

    MainWindow window(scratch.filePath(QStringLiteral("root")));
    window.state().USEENCEXT_FLG = false;
    EncryptTab* tab = window.encryptTab();
    tab->showAlgorithm(Algorithm::AES);
    AesPanel* panel = tab->aesPanel();
    panel->modeSelector()->setCurrentIndex(static_cast<int>(Modes.indexOf(mode)));
    panel->keyLengthSelector()->setCurrentIndex(static_cast<int>(KeyLengths.indexOf(keyLength)));
    panel->keyField()->setText(key);
    auto* encryptFile = panel->findChild<QPushButton*>(QStringLiteral("AEEncFBtn"));
    if (!encryptFile)
        return fail("the AES panel has no file button");
    // Counted over every panel run, so the printed number is a total, not a per-run figure.
    int progressSteps = 0;
    QObject::connect(tab->taskStrip()->bar(), &QProgressBar::valueChanged, [&progressSteps] { ++progressSteps; });

    // Removing the old output first means that an existing file afterwards was written by this
    // run; otherwise the result is -1.
    const auto timePanel = [&]() -> double {
        QFile::remove(panelOutput);
        panel->plainFileField()->setText(source);
        panel->encryptedFileField()->setText(panelOutput);
        QEventLoop loop;
        // Connected before the click so the end signal cannot be missed, and disconnected
        // afterwards so the next run has only its own connection.
        const auto ended = QObject::connect(tab->taskStrip(), &TaskStrip::runningChanged, &loop, [&loop](bool running) {
            if (!running)
                loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        encryptFile->click();
        // If the task is not running after the click, the loop is skipped rather than waiting for
        // a signal that may never come; the output check then decides.
        if (panel->fileTaskRunning())
            loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        QObject::disconnect(ended);
        return QFile::exists(panelOutput) ? seconds : -1;
    };
    const auto runTool = [&](const QStringList& arguments) -> double {
        QProcess tool;
        QElapsedTimer clock;
        clock.start();
        tool.start(cli, arguments);
        // Waits without a time limit; a crash or a nonzero exit code prints the tool's error
        // output and gives -1.
        if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", tool.readAllStandardError().constData());
            return -1;
        }
        return clock.nsecsElapsed() / 1e9;
    };
    // The same settings serve both the timed encryptions and the decryption check below.
    const QStringList settings{"--mode", mode, "--keylen", keyLength, "--key", key};
    const auto timeTool = [&]() -> double {
        QFile::remove(toolOutput);
        return runTool(QStringList{"aes", "encrypt"} + settings + QStringList{"--in", source, "--out", toolOutput});
    };

    std::vector<double> panelTimes, toolTimes;
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so the page cache and the machine's
        // other work favour neither.
        for (int turn = 0; turn < 2; ++turn) {
            // (run + turn) % 2 alternates the order: run 0 is panel, then tool; run 1 is tool,
            // then panel.
            const bool panelTurn = (run + turn) % 2 == 0;
            const double seconds = panelTurn ? timePanel() : timeTool();
            if (seconds < 0)
                return fail(panelTurn ? "the panel's encryption failed" : "cryvault-cli failed");
            (panelTurn ? panelTimes : toolTimes).push_back(seconds);
            std::printf("run %d %-14s %8.3f s  %7.1f MiB/s\n", run + 1, panelTurn ? "panel task" : "cryvault-cli",
                        seconds, mebibytes / seconds);
            std::fflush(stdout);
        }
    }

    // The panel's bytes are the tool's: the tool opens them again.
    const QString decrypted = scratch.filePath(QStringLiteral("panel.dec"));
    // A failed decryption or a digest that differs from the source's ends the program with an
    // error before any timing is reported.
    if (runTool(QStringList{"aes", "decrypt"} + settings + QStringList{"--in", panelOutput, "--out", decrypted}) < 0
        || sha256Of(decrypted) != sha256Of(source))
        return fail("cryvault-cli does not decrypt the panel's file to its source");

    const double panelMedian = median(panelTimes);
    const double toolMedian = median(toolTimes);
    // Below 1 means the panel was faster; 11.0 s against 10.0 s gives 1.100, which still counts as
    // within.
    const double ratio = panelMedian / toolMedian;
    std::printf("\nAES-%s %s, %lld MiB, median of %d runs each\n", qPrintable(keyLength), qPrintable(mode.toUpper()),
                static_cast<long long>(mebibytes), runs);
    std::printf("panel task (AEEncFBtn): %8.3f s  %7.1f MiB/s  (%d progress steps shown)\n", panelMedian,
                mebibytes / panelMedian, progressSteps);
    std::printf("cryvault-cli aes:       %8.3f s  %7.1f MiB/s\n", toolMedian, mebibytes / toolMedian);
    std::printf("panel / cli time ratio: %.3f  (%s the 10%% target)\n", ratio, ratio <= 1.10 ? "within" : "OUTSIDE");
    std::printf("decrypted by cryvault-cli: identical to the source\n");
    // An OUTSIDE ratio still returns 0; only failures above return 1.
    return 0;
}
