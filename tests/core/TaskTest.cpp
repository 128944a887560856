// The task type the window runs long work with, driven without a screen.
#include "core/Task.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/speck/SPECKEncryption.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fstream>
#include <stdexcept>

class TaskTest : public QObject {
    Q_OBJECT

private slots:
    void progressArrivesInOrderOnTheOwnersThread();
    void outcomeIsDeliveredExactlyOnce_data();
    void outcomeIsDeliveredExactlyOnce();
    void cancelStopsWithinAFractionOfASecond();
    void cancelledEncryptionLeavesNoOutput();
    void destroyingARunningTaskCancelsAndWaits();
};

namespace {

// Counts every outcome signal of a task and notes the threads they came on.
struct Outcomes {
    // The spies connect at construction, so an Outcomes must exist before start() or an early
    // outcome would go uncounted.
    explicit Outcomes(Task& task)
        : finished(&task, &Task::finished),
          failed(&task, &Task::failed),
          cancelled(&task, &Task::cancelled)
    {
    }
    int total() const { return int(finished.count() + failed.count() + cancelled.count()); }
    // Polls with QTest::qWait, which runs the event loop so that queued signals from the worker
    // can arrive. Returns false if nothing came within ms milliseconds.
    bool waitForOne(int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (total() == 0 && timer.elapsed() < ms)
            QTest::qWait(5);
        return total() > 0;
    }
    QSignalSpy finished, failed, cancelled;
};

} // namespace

void TaskTest::progressArrivesInOrderOnTheOwnersThread()
{
    // The work function gets a TaskControl to report progress and check for cancellation, and its
    // returned QVariant becomes the finished signal's argument.
    Task task([](TaskControl& control) {
        for (int percent = 0; percent <= 100; percent += 5) {
            control.setProgress(percent, QStringLiteral("file.bin"));
            control.setProgress(percent, QStringLiteral("file.bin")); // repeats are dropped
        }
        return QVariant(42);
    });
    QList<int> seen;
    QList<bool> onMainThread;
    // Records the thread each progress signal is handled on; comparing it with thread() checks
    // that delivery happens on the test object's thread.
    connect(&task, &Task::progressChanged, this, [&](int percent, const QString& label) {
        seen << percent;
        onMainThread << (QThread::currentThread() == thread() && label == QStringLiteral("file.bin"));
    });
    Outcomes outcomes(task);
    bool finishedOnMainThread = false;
    connect(&task, &Task::finished, this, [&] { finishedOnMainThread = QThread::currentThread() == thread(); });
    task.start();
    QVERIFY(task.isRunning());
    QVERIFY(outcomes.waitForOne());

    // The expected sequence is 0, 5, ..., 100: 21 values, one for each distinct setProgress call.
    QList<int> expected;
    for (int percent = 0; percent <= 100; percent += 5)
        expected << percent;
    QCOMPARE(seen, expected); // all of them, in order, before the outcome
    QVERIFY(!onMainThread.contains(false));
    QVERIFY(finishedOnMainThread);
    QCOMPARE(outcomes.finished.count(), 1);
    QCOMPARE(outcomes.finished.at(0).at(0).toInt(), 42);
    QVERIFY(!task.isRunning());
}

void TaskTest::outcomeIsDeliveredExactlyOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failure");
    QTest::newRow("result") << 0 << QString();
    QTest::newRow("exception") << 1 << QStringLiteral("Cannot open file \"x\". No such file or directory");
    // The engine's error reaches the window in words a person can act on.
    QTest::newRow("engine error") << 2 << QStringLiteral("You must Enter or Generate a Key.");
    QTest::newRow("unknown throw") << 3 << QStringLiteral("Unknown error");
}

void TaskTest::outcomeIsDeliveredExactlyOnce()
{
    QFETCH(int, kind);
    QFETCH(QString, failure);
    // kind picks the outcome: 0 returns a value, 1 throws std::runtime_error, 2 lets the engine
    // raise its own error, and 3 throws an int that is not an exception type.
    Task task([kind](TaskControl&) -> QVariant {
        switch (kind) {
        case 1: throw std::runtime_error("Cannot open file \"x\". No such file or directory");
        case 2: {
            cryvault::TSPECKEncryption engine; // no key: the engine's own error
            return QString::fromStdU16String(engine.Encrypt(u"x"));
        }
        case 3: throw 7;
        default: return QStringLiteral("done");
        }
    });
    Outcomes outcomes(task);
    task.start();
    task.start(); // a second start is ignored
    QVERIFY(outcomes.waitForOne());
    QTest::qWait(100); // nothing else may follow
    // Exactly one signal arrives across finished, failed and cancelled, despite the double start.
    QCOMPARE(outcomes.total(), 1);
    if (kind == 0) {
        QCOMPARE(outcomes.finished.at(0).at(0).toString(), QStringLiteral("done"));
    } else {
        QCOMPARE(outcomes.failed.count(), 1);
        // Failures are matched by substring, so the task may add words around the thrown message;
        // the actual text is printed on failure.
        QVERIFY2(outcomes.failed.at(0).at(0).toString().contains(failure),
                 qPrintable(outcomes.failed.at(0).at(0).toString()));
    }
}

void TaskTest::cancelStopsWithinAFractionOfASecond()
{
    Task task([](TaskControl& control) {
        for (int i = 0; i < 100000; ++i) { // far longer than the test waits
            // Cancellation is cooperative: the loop stops only because it checks here once per
            // millisecond.
            control.throwIfCancelled();
            QThread::msleep(1);
        }
        return QVariant();
    });
    Outcomes outcomes(task);
    task.start();
    // Lets the worker enter its loop before cancelling.
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    task.cancel();
    QVERIFY(outcomes.waitForOne());
    // The 300 ms limit bounds the time from cancel() to the outcome, and the elapsed time is
    // printed on failure.
    QVERIFY2(timer.elapsed() < 300, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(outcomes.cancelled.count(), 1);
    QCOMPARE(outcomes.total(), 1);
}

// The engines watch the task's flag: a cancelled file encryption stops and
// leaves neither an output nor a temporary file, and an older file of the
// output's name as it was.
void TaskTest::cancelledEncryptionLeavesNoOutput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::filesystem::path plain = dir.filePath("plain.bin").toStdString();
    const std::filesystem::path cipher = dir.filePath("plain.bin.enc").toStdString();
    {
        std::ofstream out(plain, std::ios::binary);
        // 64 blocks of 1 MiB make 64 MiB of input, so the encryption lasts long enough to be
        // cancelled midway.
        const std::string block(1 << 20, 'p');
        for (int i = 0; i < 64; ++i)
            out << block;
        std::ofstream(cipher, std::ios::binary) << "older output";
    }
    Task task([&](TaskControl& control) {
        cryvault::TSPECKEncryption engine;
        engine.setKey(u"0123456789abcdef");
        // attach links the engine's progress to the task under the label plain.bin. The OnChange
        // wrapper below keeps that handler and adds a pause after it.
        control.attach(engine, QStringLiteral("plain.bin"));
        engine.OnChange = [inner = engine.OnChange](cryvault::TCryptEngine& sender) {
            inner(sender);
            if (sender.Progress() >= 1) // make sure the cancel lands in the middle
                QThread::msleep(20);
        };
        engine.EncryptFileW(plain, cipher);
        return QVariant();
    });
    Outcomes outcomes(task);
    QSignalSpy progress(&task, &Task::progressChanged);
    task.start();
    // Waiting for the first progress signal makes sure cancel() comes after the engine has
    // started.
    QVERIFY(progress.wait(5000));
    task.cancel();
    QVERIFY(outcomes.waitForOne());
    QCOMPARE(outcomes.cancelled.count(), 1);
    std::ifstream in(cipher, std::ios::binary);
    const std::string left{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QCOMPARE(QString::fromStdString(left), QStringLiteral("older output"));
    // Only the input and the older output may remain; Hidden is included so that a dot-named
    // temporary file would also be counted.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TaskTest::destroyingARunningTaskCancelsAndWaits()
{
    // Atomic because the worker thread writes it while the test thread reads it.
    std::atomic<bool> workEnded{false};
    {
        Task task([&](TaskControl& control) {
            while (!control.isCancelled())
                QThread::msleep(1);
            workEnded = true;
            return QVariant();
        });
        task.start();
        QTest::qWait(20);
    }
    // The flag is already set once the scope has closed, which shows the destructor cancelled the
    // loop and waited for it to end.
    QVERIFY(workEnded.load());
    QTest::qWait(20); // a delivery for the dead task must not arrive anywhere
}

QTEST_GUILESS_MAIN(TaskTest)
#include "TaskTest.moc"
