// The rate and the time left of a running task, driven by a clock of the
// test's own: no waiting, no timing.
#include "core/ProgressEstimate.h"

#include <QTest>

class ProgressEstimateTest : public QObject {
    Q_OBJECT

private slots:
    void noEstimateUntilEnoughHasBeenSeen();
    void steadyWorkIsEstimatedExactly();
    void aBurstAtTheStartMovesTheEstimateLittle();
    void aChangeOfPaceIsFollowedWithinSeconds();
    void aStallSlowsTheRateDown();
    void workOfUnknownSizeHasARateButNoTimeLeft();
    void workThatStartsOverIsCountedAfresh();
};

namespace {
constexpr qint64 MB = 1'000'000;

// Feeds reports of a steady rate (bytes per millisecond) every stepMs from
// fromMs until toMs; returns the bytes done then.
qint64 feed(ProgressEstimate& estimate, qint64 fromMs, qint64 toMs, qint64 stepMs, qint64 doneAtStart,
            double bytesPerMs, qint64 total)
{
    qint64 done = doneAtStart;
    for (qint64 now = fromMs + stepMs; now <= toMs; now += stepMs) {
        done = doneAtStart + qint64(bytesPerMs * double(now - fromMs));
        estimate.update(now, done, total);
    }
    return done;
}
} // namespace

void ProgressEstimateTest::noEstimateUntilEnoughHasBeenSeen()
{
    ProgressEstimate estimate;
    QVERIFY(!estimate.msLeft());
    estimate.update(1'000, 0, 100 * MB);
    QVERIFY(!estimate.msLeft());
    // Three reports, but within the first moments: no estimate yet.
    estimate.update(1'010, 1 * MB, 100 * MB);
    estimate.update(1'020, 2 * MB, 100 * MB);
    estimate.update(1'030, 3 * MB, 100 * MB);
    QVERIFY(!estimate.msLeft());
    QVERIFY(!estimate.bytesPerSecond());
    // Enough time, but one report only.
    ProgressEstimate slow;
    slow.update(0, 0, 100 * MB);
    slow.update(ProgressEstimate::MinElapsedMs * 10, 1 * MB, 100 * MB);
    QVERIFY(!slow.msLeft());
    // Enough of both.
    estimate.update(1'000 + ProgressEstimate::MinElapsedMs, 30 * MB, 100 * MB);
    QVERIFY(estimate.msLeft());
}

void ProgressEstimateTest::steadyWorkIsEstimatedExactly()
{
    ProgressEstimate estimate;
    estimate.update(0, 0, 1000 * MB);
    // 100 MB/s in reports of 10 MB.
    feed(estimate, 0, 2'000, 100, 0, 100'000.0, 1000 * MB);
    QCOMPARE(estimate.bytesDone(), 200 * MB);
    QVERIFY(estimate.bytesPerSecond());
    QCOMPARE(qRound64(*estimate.bytesPerSecond()), 100 * MB);
    QVERIFY(qAbs(*estimate.msLeft() - 8'000) <= 1);
}

void ProgressEstimateTest::aBurstAtTheStartMovesTheEstimateLittle()
{
    ProgressEstimate estimate;
    estimate.update(0, 0, 1000 * MB);
    // The first 50 MB come from the cache at once, then the disk gives 50 MB/s.
    estimate.update(10, 50 * MB, 1000 * MB);
    const qint64 done = feed(estimate, 10, 4'010, 200, 50 * MB, 50'000.0, 1000 * MB);
    const qint64 actualLeft = (1000 * MB - done) / 50'000;
    QVERIFY(estimate.msLeft());
    // Within 20 % of the time actually left after four seconds.
    QVERIFY2(qAbs(*estimate.msLeft() - actualLeft) < actualLeft / 5,
             qPrintable(QStringLiteral("estimated %1 ms, actual %2 ms").arg(*estimate.msLeft()).arg(actualLeft)));
}

void ProgressEstimateTest::aChangeOfPaceIsFollowedWithinSeconds()
{
    ProgressEstimate estimate;
    estimate.update(0, 0, 10'000 * MB);
    qint64 done = feed(estimate, 0, 20'000, 100, 0, 100'000.0, 10'000 * MB);
    QCOMPARE(qRound64(*estimate.bytesPerSecond()), 100 * MB);
    // The pace halves; one second later the rate is on its way, ten
    // seconds later it has arrived.
    done = feed(estimate, 20'000, 21'000, 100, done, 50'000.0, 10'000 * MB);
    const double afterOne = *estimate.bytesPerSecond();
    QVERIFY2(afterOne < 90.0 * MB && afterOne > 60.0 * MB, qPrintable(QString::number(afterOne)));
    feed(estimate, 21'000, 31'000, 100, done, 50'000.0, 10'000 * MB);
    QVERIFY(qAbs(*estimate.bytesPerSecond() - 50.0 * MB) < 1.0 * MB);
}

void ProgressEstimateTest::aStallSlowsTheRateDown()
{
    ProgressEstimate estimate;
    estimate.update(0, 0, 1000 * MB);
    const qint64 done = feed(estimate, 0, 2'000, 100, 0, 100'000.0, 1000 * MB);
    const qint64 before = *estimate.msLeft();
    // Reports that bring no bytes: the work waits (a network share).
    estimate.update(5'000, done, 1000 * MB);
    QVERIFY(*estimate.msLeft() > before * 2);
    QCOMPARE(estimate.bytesDone(), done);
}

void ProgressEstimateTest::workOfUnknownSizeHasARateButNoTimeLeft()
{
    ProgressEstimate estimate;
    estimate.update(0, 0, 0);
    feed(estimate, 0, 1'000, 100, 0, 10'000.0, 0);
    QVERIFY(estimate.bytesPerSecond());
    QCOMPARE(qRound64(*estimate.bytesPerSecond()), 10 * MB);
    QVERIFY(!estimate.msLeft());
}

void ProgressEstimateTest::workThatStartsOverIsCountedAfresh()
{
    ProgressEstimate estimate;
    estimate.update(0, 0, 100 * MB);
    feed(estimate, 0, 1'000, 100, 0, 10'000.0, 100 * MB);
    QVERIFY(estimate.msLeft());
    // Fewer bytes than before: another file of a batch under the same view.
    estimate.update(1'100, 0, 50 * MB);
    QVERIFY(!estimate.msLeft());
    QCOMPARE(estimate.bytesTotal(), 50 * MB);
    feed(estimate, 1'100, 2'100, 100, 0, 1'000.0, 50 * MB);
    QCOMPARE(qRound64(*estimate.bytesPerSecond()), 1 * MB);
}

QTEST_GUILESS_MAIN(ProgressEstimateTest)
#include "ProgressEstimateTest.moc"
