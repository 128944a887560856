// The action layer the windows start long work through, driven without a
// screen.
#include "core/Action.h"

#include "crypto/CryptEngine.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

// Each slot drives a WorkAction or an ExternalAction, or uses Actions::run, with a plain QObject
// as owner.
class ActionTest : public QObject {
    Q_OBJECT

private slots:
    void progressIsCountedInBytesOfTheWholeSize();
    void exactlyOneOutcomeThenTheActionGoes_data();
    void exactlyOneOutcomeThenTheActionGoes();
    void cancelReachesTheWorkAndEndsAsCancelled();
    void anOwnerThatGoesCancelsAndWaitsForItsAction();
    void aTypedResultArrivesOnTheOwnersThread();
    void externalWorkReportsThroughTheAction();
};

namespace {
// Upper bound for every wait on a signal or condition here.
constexpr int WaitMs = 5000;
}

// With 4000 bytes in total, a reported 25 % becomes 4000 * 25 / 100 = 1000 bytes done. The same
// rule gives 2000 and 4000 for 50 % and 100 %.
void ActionTest::progressIsCountedInBytesOfTheWholeSize()
{
    QObject owner;
    auto* action = new WorkAction(
        QStringLiteral("big.bin"),
        [](TaskControl& control) {
            for (int percent : {0, 25, 50, 100})
                control.setProgress(percent);
            return QVariant();
        },
        &owner);
    action->setBytesTotal(4000);
    QList<QList<qint64>> seen;
    connect(action, &Action::progressChanged, &owner, [&seen](qint64 done, qint64 total, int percent) {
        seen << QList<qint64>{done, total, percent};
    });
    QSignalSpy ended(action, &Action::ended);
    QCOMPARE(action->name(), QStringLiteral("big.bin"));
    QCOMPARE(action->owner(), &owner);
    action->start();
    // isRunning is true right after start, before the work has ended.
    QVERIFY(action->isRunning());
    QVERIFY(ended.wait(WaitMs));
    // 0 % is where a new action stands already, so it is not repeated.
    const QList<QList<qint64>> expected{{1000, 4000, 25}, {2000, 4000, 50}, {4000, 4000, 100}};
    QCOMPARE(seen, expected);
}

// kind 0 returns 7, kind 1 throws an ordinary error, and kind 2 throws the cancel exception. The
// other columns give how often each outcome signal must fire.
void ActionTest::exactlyOneOutcomeThenTheActionGoes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("finished");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("cancelled");
    QTest::newRow("result") << 0 << 1 << 0 << 0;
    QTest::newRow("error") << 1 << 0 << 1 << 0;
    QTest::newRow("cancel thrown") << 2 << 0 << 0 << 1;
}

void ActionTest::exactlyOneOutcomeThenTheActionGoes()
{
    QFETCH(int, kind);
    QFETCH(int, finished);
    QFETCH(int, failed);
    QFETCH(int, cancelled);
    QObject owner;
    QPointer<Action> action = new WorkAction(
        QStringLiteral("work"),
        [kind](TaskControl&) -> QVariant {
            if (kind == 1)
                throw std::runtime_error("disk full");
            if (kind == 2)
                throw cryvault::EOperationCancelled();
            return QVariant(7);
        },
        &owner);
    QSignalSpy finishedSpy(action.data(), &Action::finished);
    QSignalSpy failedSpy(action.data(), &Action::failed);
    QSignalSpy cancelledSpy(action.data(), &Action::cancelled);
    QSignalSpy endedSpy(action.data(), &Action::ended);
    QThread* const ownerThread = QThread::currentThread();
    QThread* outcomeThread = nullptr;
    // With owner as the context, the lambda runs in the owner's thread even if ended is emitted
    // from another thread.
    connect(action.data(), &Action::ended, &owner, [&outcomeThread] { outcomeThread = QThread::currentThread(); });
    action->start();
    action->start(); // a second start does nothing
    QVERIFY(endedSpy.wait(WaitMs));
    // The action deletes itself once it has ended, which sets the QPointer to null.
    QTRY_VERIFY_WITH_TIMEOUT(action.isNull(), WaitMs);
    QCOMPARE(finishedSpy.count(), finished);
    QCOMPARE(failedSpy.count(), failed);
    QCOMPARE(cancelledSpy.count(), cancelled);
    QCOMPARE(endedSpy.count(), 1);
    QCOMPARE(outcomeThread, ownerThread);
    if (finished)
        QCOMPARE(finishedSpy.at(0).at(0).toInt(), 7);
    if (failed)
        QVERIFY(failedSpy.at(0).at(0).toString().contains(QLatin1String("disk full")));
}

// The work never returns on its own. Only the exception from throwIfCancelled leaves the loop, and
// it must turn into cancelled, not finished.
void ActionTest::cancelReachesTheWorkAndEndsAsCancelled()
{
    QObject owner;
    std::atomic<bool> working{false};
    auto* action = new WorkAction(
        QStringLiteral("endless"),
        [&working](TaskControl& control) {
            working = true;
            for (;;) {
                control.throwIfCancelled();
                QThread::msleep(1);
            }
            return QVariant();
        },
        &owner);
    QSignalSpy cancelled(action, &Action::cancelled);
    QSignalSpy finished(action, &Action::finished);
    action->cancel(); // before start: nothing to stop yet
    QVERIFY(!action->isCancelRequested());
    action->start();
    // The test waits until the work has begun, so the cancel reaches running work and not a
    // pending start.
    QTRY_VERIFY_WITH_TIMEOUT(working.load(), WaitMs);
    action->cancel();
    QVERIFY(action->isCancelRequested());
    QVERIFY(cancelled.wait(WaitMs));
    QCOMPARE(finished.count(), 0);
}

// The work only polls isCancelled, so it leaves the loop only if the owner's end cancels it.
void ActionTest::anOwnerThatGoesCancelsAndWaitsForItsAction()
{
    std::atomic<bool> started{false};
    std::atomic<bool> left{false};
    auto owner = std::make_unique<QObject>();
    auto* action = new WorkAction(
        QStringLiteral("endless"),
        [&started, &left](TaskControl& control) {
            started = true;
            while (!control.isCancelled())
                QThread::msleep(1);
            left = true;
            return QVariant();
        },
        owner.get());
    action->start();
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), WaitMs);
    // If destroying the owner did not block, left could still be false at the next check.
    owner.reset();
    // The window's destructor returned only after the work let go.
    QVERIFY(left.load());
}

void ActionTest::aTypedResultArrivesOnTheOwnersThread()
{
    struct Listing {
        QStringList names;
    };
    QObject owner;
    std::optional<Listing> got;
    QThread* deliveredOn = nullptr;
    // run hands the work's typed result to the callback, which is checked to run on the owner's
    // thread.
    Action* action = Actions::run<Listing>(
        &owner, QStringLiteral("listing"),
        [](TaskControl&) {
            return Listing{{QStringLiteral("a.txt"), QStringLiteral("b.jpg")}};
        },
        [&](Listing listing) {
            got = std::move(listing);
            deliveredOn = QThread::currentThread();
        });
    QSignalSpy ended(action, &Action::ended);
    QVERIFY(ended.wait(WaitMs));
    QVERIFY(got.has_value());
    QCOMPARE(got->names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.jpg")}));
    QCOMPARE(deliveredOn, QThread::currentThread());

    // Nothing arrives for an owner that has gone.
    bool calledAfterOwnerWent = false;
    {
        QObject shortLived;
        // shortLived is destroyed at the end of the block while the work is still sleeping. The
        // work ignores cancel, so it still produces its result.
        Actions::run<int>(
            &shortLived, QStringLiteral("late"),
            [](TaskControl&) {
                QThread::msleep(50);
                return 1;
            },
            [&calledAfterOwnerWent](int) { calledAfterOwnerWent = true; });
    }
    // 150 ms is three times the work's 50 ms, enough time for a late delivery to show up.
    QTest::qWait(150);
    QVERIFY(!calledAfterOwnerWent);
}

void ActionTest::externalWorkReportsThroughTheAction()
{
    QObject owner;
    int stops = 0;
    // The callback is the stop hook that cancel calls for work that runs outside the action.
    auto* action = new ExternalAction(
        QStringLiteral("upload.zip"), [&stops] { ++stops; }, &owner);
    QSignalSpy progress(action, &Action::progressChanged);
    QSignalSpy cancelled(action, &Action::cancelled);
    QSignalSpy finished(action, &Action::finished);
    QSignalSpy items(action, &Action::itemChanged);
    // Reports made before start, and after the end, are dropped.
    action->reportBytes(10, 100); // not started: not reported
    action->reportItem(1, 3);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(items.count(), 0);
    action->start();
    action->reportItem(2, 3);
    QCOMPARE(items.count(), 1);
    QCOMPARE(items.at(0), (QList<QVariant>{2, 3}));
    action->reportBytes(30, 120);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0).at(0).toLongLong(), 30);
    QCOMPARE(progress.at(0).at(1).toLongLong(), 120);
    // The percent is derived from the bytes: 30 * 100 / 120 = 25.
    QCOMPARE(progress.at(0).at(2).toInt(), 25);
    action->cancel();
    QCOMPARE(stops, 1);
    action->endCancelled();
    // The first end decides the outcome, so endFinished after endCancelled emits nothing.
    action->endFinished(QVariant()); // an outcome comes once
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(finished.count(), 0);
    action->reportItem(3, 3); // ended: not reported
    QCOMPARE(items.count(), 1);
}

QTEST_GUILESS_MAIN(ActionTest)
#include "ActionTest.moc"
