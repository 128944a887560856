// The progress strip: what its text says of a running task, how the text
// gives way on a narrow window, and when the desktop hears that a task
// ended. The task is driven by hand and the clock is the test's own.
#include "workbench/TaskStrip.h"

#include "core/Action.h"
#include "core/Notifier.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

using cryvault::testsupport::child;

// Decimal units: 3'400 * MB shows as "3.4 GB", so the strip counts 1000 per step of unit.
constexpr qint64 MB = 1'000'000;

// Records each desktop notification as "title: text" so that a test compares whole lines.
class RecordingNotifier : public Notifier {
public:
    void notify(const QString& title, const QString& text) override { said << title + QStringLiteral(": ") + text; }
    QStringList said;
};

// A strip in a window of its own, under a clock the test moves. The window
// is not shown unless a test shows it: the user is elsewhere.
struct Rig {
    Rig()
    {
        // The window is wider than the strip, so the strip's own width alone decides how much text
        // fits.
        window.resize(1200, 40);
        // The strip reads time from now, so tests move time by changing that field.
        strip.setClock([this] { return now; });
        strip.resize(900, 30);
    }
    void showWindow()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    ExternalAction* start(const QString& name, int k = 1, int n = 1)
    {
        // The owner parents each action, so actions are deleted with the Rig, after the strip.
        auto* action = new ExternalAction(name, {}, &owner);
        action->start();
        // k and n are the file number and the batch size. With 1 of 1, the text has no file part.
        strip.follow(action, k, n);
        return action;
    }
    // Reports a steady rate (bytes per millisecond) every 100 ms until toMs.
    void run(ExternalAction* action, qint64 toMs, double bytesPerMs, qint64 total)
    {
        const qint64 from = now;
        // Bytes already done are kept, so a second run continues from where the first ended.
        const qint64 doneAtStart = action->bytesDone();
        while (now + 100 <= toMs) {
            now += 100;
            action->reportBytes(doneAtStart + qint64(bytesPerMs * double(now - from)), total);
        }
    }
    // The bar's format string is the whole visible text.
    QString text() const { return strip.bar()->format(); }

    QObject owner;
    qint64 now = 0;
    QWidget window;
    // Declared after window, so it is destroyed first and unlinks itself before the window deletes
    // its children.
    TaskStrip strip{&window};
};

} // namespace

class TaskStripTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsSizesRateAndTimeLeft();
    void aBatchCountsItsFiles();
    void figuresGiveWayOnANarrowWindowAfterTheName();
    void workOfUnknownSizeShowsPercent();
    void aLongTaskThatEndsWhileAwayIsToldOnTheDesktop_data();
    void aLongTaskThatEndsWhileAwayIsToldOnTheDesktop();
    void nothingIsToldWhileTheWindowIsActive();

private:
    RecordingNotifier m_notifier;
};

void TaskStripTest::initTestCase()
{
    // Fixes number formatting, such as "1.2" and "3.4", whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TaskStripTest::init()
{
    m_notifier.said.clear();
    // Each test starts with an empty record, and cleanup uninstalls the notifier afterwards.
    Notifications::install(&m_notifier);
}

void TaskStripTest::cleanup()
{
    Notifications::install(nullptr);
}

void TaskStripTest::showsSizesRateAndTimeLeft()
{
    Rig rig;
    ExternalAction* action = rig.start(QStringLiteral("report.pdf"));
    QVERIFY(rig.strip.busy());
    // Nothing is guessed from the first moments.
    rig.run(action, 200, 410'000.0, 3'400 * MB);
    // At 200 ms, 82 MB shows as 0.1 GB, with no rate or time left yet.
    QCOMPARE(rig.text(), QStringLiteral("report.pdf — 0.1 of 3.4 GB"));
    // 410 MB/s steadily, until 1.2 GB are done: 2.2 GB are left, 5.4 s.
    rig.run(action, 2'900, 410'000.0, 3'400 * MB);
    // Continuing from 82 MB for 2.7 s gives 1189 MB. The remaining 2211 MB at 410 MB/s is 5.39 s,
    // shown rounded up as "6 s", and 1189 / 3400 = 34.97% shows as 34.
    QCOMPARE(rig.text(), QStringLiteral("report.pdf — 1.2 of 3.4 GB, 410 MB/s, 6 s left"));
    QCOMPARE(rig.strip.bar()->value(), 34);
    QCOMPARE(rig.strip.bar()->toolTip(), rig.text());
    // The Cancel button only raises the action's cancel request.
    QTest::mouseClick(child<QPushButton>(rig.strip, "TaskCancelBtn"), Qt::LeftButton);
    QVERIFY(action->isCancelRequested());
}

void TaskStripTest::aBatchCountsItsFiles()
{
    Rig rig;
    // Today's batches follow one action per file...
    ExternalAction* first = rig.start(QStringLiteral("a.txt"), 3, 120);
    // 500 ms at 1'000 bytes/ms is 0.5 MB. The remaining 9.5 MB at 1.0 MB/s shows as "10 s left".
    rig.run(first, 500, 1'000.0, 10 * MB);
    QVERIFY2(rig.text().endsWith(QStringLiteral(" — file 3 of 120")), qPrintable(rig.text()));
    QVERIFY2(rig.text().startsWith(QStringLiteral("a.txt — 0.5 of 10 MB, 1.0 MB/s, 10 s left")),
             qPrintable(rig.text()));
    first->endFinished({});
    // ...the next file starts its own estimate.
    ExternalAction* second = rig.start(QStringLiteral("b.txt"), 4, 120);
    // Nothing is reported yet, so the text shows 0% and no figures.
    QCOMPARE(rig.text(), QStringLiteral("b.txt — 0% — file 4 of 120"));
    second->endFinished({});
    // One action over a whole batch counts its items itself.
    ExternalAction* whole = rig.start(QStringLiteral("Photos"), 1, 1);
    QVERIFY(!rig.text().contains(QStringLiteral("file")));
    // The item count the action reports takes the place of the k of n given at start.
    whole->reportItem(7, 2'000);
    QVERIFY2(rig.text().endsWith(QStringLiteral(" — file 7 of 2000")), qPrintable(rig.text()));
}

void TaskStripTest::figuresGiveWayOnANarrowWindowAfterTheName()
{
    Rig rig;
    const QString name = QStringLiteral("a rather long name of a holiday film, the whole of it.mkv");
    ExternalAction* action = rig.start(name, 3, 120);
    rig.run(action, 2'900, 410'000.0, 3'400 * MB);
    const QString full = name + QStringLiteral(" — 1.2 of 3.4 GB, 410 MB/s, 6 s left — file 3 of 120");
    QCOMPARE(rig.text(), full);
    rig.showWindow();
    const QFontMetrics metrics(rig.strip.bar()->font());
    struct Case {
        int width;
        QString rest;
    };
    // Wide enough for the figures: the name gives way alone; narrower, the
    // rate goes, then the sizes.
    const QList<QString> rests{QStringLiteral(" — 1.2 of 3.4 GB, 410 MB/s, 6 s left — file 3 of 120"),
                               QStringLiteral(" — 1.2 of 3.4 GB, 6 s left — file 3 of 120"),
                               QStringLiteral(" — 6 s left — file 3 of 120")};
    QList<Case> cases;
    for (const QString& rest : rests)
        cases.append({metrics.horizontalAdvance(rest) + 80, rest});
    for (const Case& c : cases) {
        // The cancel button's width is added so that the bar itself gets about c.width.
        rig.strip.resize(c.width + rig.strip.cancelButton()->width(), 30);
        const QString text = rig.text();
        QVERIFY2(text.endsWith(c.rest), qPrintable(QStringLiteral("%1: %2").arg(c.width).arg(text)));
        // U+2026, the ellipsis, shows that the name was cut.
        QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
        // The shown text fits within the bar.
        QVERIFY2(metrics.horizontalAdvance(text) <= rig.strip.bar()->width(), qPrintable(text));
        // The tool tip keeps everything.
        QCOMPARE(rig.strip.bar()->toolTip(), full);
    }
}

void TaskStripTest::workOfUnknownSizeShowsPercent()
{
    Rig rig;
    ExternalAction* action = rig.start(QStringLiteral("keys"));
    action->reportPercent(40);
    // Without byte counts, the percent follows the name.
    QCOMPARE(rig.text(), QStringLiteral("keys — 40%"));
}

void TaskStripTest::aLongTaskThatEndsWhileAwayIsToldOnTheDesktop_data()
{
    QTest::addColumn<qint64>("tookMs");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("told");
    const QString encrypted = QStringLiteral("Encrypted report.pdf → report.pdf.enc (3.4 GB in 11.0 s)");
    // Over ten seconds with the window inactive, the outcome is told after "Cryvault: ".
    QTest::newRow("long, finished") << qint64(11'000) << "finished" << encrypted << "Cryvault: " + encrypted;
    QTest::newRow("short, finished") << qint64(9'000) << "finished" << encrypted << "";
    QTest::newRow("exactly ten seconds is not more") << qint64(10'000) << "finished" << encrypted << "";
    // With no outcome text, the message says that the named file is done.
    QTest::newRow("long, without an outcome text") << qint64(20'000) << "finished"
                                                   << ""
                                                   << "Cryvault: report.pdf is done.";
    // A failure is told with its failure text, even without an outcome.
    QTest::newRow("long, failed") << qint64(20'000) << "failed"
                                  << ""
                                  << "Cryvault: report.pdf failed: disk full";
    // Cancelled and still-running tasks are not told, however long they took.
    QTest::newRow("long, cancelled by the user") << qint64(20'000) << "cancelled"
                                                 << "Cancelled."
                                                 << "";
    QTest::newRow("long, still running when let go") << qint64(20'000) << "running"
                                                     << ""
                                                     << "";
}

void TaskStripTest::aLongTaskThatEndsWhileAwayIsToldOnTheDesktop()
{
    QFETCH(qint64, tookMs);
    QFETCH(QString, ending);
    QFETCH(QString, outcome);
    QFETCH(QString, told);
    Rig rig;
    // Starting at 50 s shows that the duration is measured from start to finish, not from zero.
    rig.now = 50'000;
    ExternalAction* action = rig.start(QStringLiteral("report.pdf"));
    rig.now += tookMs;
    if (ending == QLatin1String("finished"))
        action->endFinished({});
    else if (ending == QLatin1String("failed"))
        action->endFailed(QStringLiteral("disk full"));
    else if (ending == QLatin1String("cancelled"))
        action->endCancelled();
    // finish decides whether to notify, from the time since the operation began.
    rig.strip.finish(outcome);
    QCOMPARE(m_notifier.said, told.isEmpty() ? QStringList() : QStringList{told});
    QVERIFY(!rig.strip.busy());
    // Told once: a second finish says nothing more.
    rig.strip.finish(outcome);
    QCOMPARE(m_notifier.said.size(), told.isEmpty() ? 0 : 1);
}

void TaskStripTest::nothingIsToldWhileTheWindowIsActive()
{
    Rig rig;
    // A batch: the operation began with its first file.
    ExternalAction* first = rig.start(QStringLiteral("a.txt"), 1, 2);
    // Each file takes 6 s, which is under the threshold alone, but the batch totals 12 s.
    rig.now += 6'000;
    first->endFinished({});
    ExternalAction* second = rig.start(QStringLiteral("b.txt"), 2, 2);
    rig.now += 6'000;
    second->endFinished({});
    rig.showWindow();
    // The window is active, so nothing is told although the batch took 12 s.
    rig.strip.finish(QStringLiteral("Encrypted 2 file(s)"));
    QVERIFY(m_notifier.said.isEmpty());

    // The same batch with the user elsewhere is told.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    // The same two 6 s files, measured from the third action's start.
    ExternalAction* third = rig.start(QStringLiteral("a.txt"), 1, 2);
    rig.now += 6'000;
    third->endFinished({});
    ExternalAction* fourth = rig.start(QStringLiteral("b.txt"), 2, 2);
    rig.now += 6'000;
    fourth->endFinished({});
    rig.strip.finish(QStringLiteral("Encrypted 2 file(s)"));
    QCOMPARE(m_notifier.said, QStringList{QStringLiteral("Cryvault: Encrypted 2 file(s)")});
}

QTEST_MAIN(TaskStripTest)
#include "TaskStripTest.moc"
