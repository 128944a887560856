// The figures of a progress: units, rounding, the locale's decimal sign.
#include "core/ProgressText.h"

#include <QTest>

// Each data row pins an exact string for one input and locale.
class ProgressTextTest : public QObject {
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void doneOfTotalUsesTheTotalsUnit_data();
    void doneOfTotalUsesTheTotalsUnit();
    void rates_data();
    void rates();
    void timesLeft_data();
    void timesLeft();
};

namespace {
// Fixed locales keep the expected text independent of the machine's locale.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);
} // namespace

void ProgressTextTest::sizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << qint64(0) << English << "0 B";
    QTest::newRow("bytes have no parts") << qint64(999) << English << "999 B";
    // Units are decimal: 1000 bytes, not 1024, make a kilobyte.
    QTest::newRow("a thousand is a kilobyte") << qint64(1000) << English << "1.0 KB";
    QTest::newRow("one decimal below ten") << qint64(1'500) << English << "1.5 KB";
    QTest::newRow("none from ten on") << qint64(410'000'000) << English << "410 MB";
    // 999600 B is 999.6 KB, which rounds to 1000 KB, so it is shown as 1.0 MB.
    QTest::newRow("rounding carries to the next unit") << qint64(999'600) << English << "1.0 MB";
    // 9.96 GB rounds to 10.0, and values from ten on are shown without a decimal.
    QTest::newRow("rounding carries to ten, not 10.0") << qint64(9'960'000'000) << English << "10 GB";
    QTest::newRow("gigabytes") << qint64(3'400'000'000) << English << "3.4 GB";
    // 5e15 bytes stay in TB as 5000, written with the locale's group separator.
    QTest::newRow("terabytes are the last unit") << qint64(5'000'000'000'000'000) << English << "5,000 TB";
    QTest::newRow("German decimal comma") << qint64(3'400'000'000) << German << "3,4 GB";
    QTest::newRow("German thousands") << qint64(5'000'000'000'000'000) << German << "5.000 TB";
    // Negative sizes are clamped to zero.
    QTest::newRow("negative shows as nothing") << qint64(-5) << English << "0 B";
}

void ProgressTextTest::sizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(ProgressText::size(bytes, locale), expected);
}

void ProgressTextTest::doneOfTotalUsesTheTotalsUnit_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a large file part done")
        << qint64(1'200'000'000) << qint64(3'400'000'000) << English << "1.2 of 3.4 GB";
    // done is shown in the total's unit: 5 MB is 0.005 GB, shown as 0.0.
    QTest::newRow("little done yet") << qint64(5'000'000) << qint64(3'400'000'000) << English << "0.0 of 3.4 GB";
    // A total of ten or more in its unit drops the decimal for both numbers.
    QTest::newRow("large total") << qint64(120'000'000) << qint64(410'000'000) << English << "120 of 410 MB";
    QTest::newRow("German") << qint64(1'200'000'000) << qint64(3'400'000'000) << German << "1,2 of 3,4 GB";
    // Bytes stay whole numbers, as in size.
    QTest::newRow("small file") << qint64(10) << qint64(700) << English << "10 of 700 B";
}

void ProgressTextTest::doneOfTotalUsesTheTotalsUnit()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(ProgressText::doneOfTotal(done, total, locale), expected);
}

void ProgressTextTest::rates_data()
{
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a fast disk") << 410e6 << English << "410 MB/s";
    QTest::newRow("slow") << 2'500.0 << English << "2.5 KB/s";
    // 1.26 GB/s rounds to one decimal, 1.3, and German writes it with a comma.
    QTest::newRow("fast, German") << 1.26e9 << German << "1,3 GB/s";
    QTest::newRow("stalled") << 0.0 << English << "0 B/s";
}

void ProgressTextTest::rates()
{
    QFETCH(double, bytesPerSecond);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(ProgressText::rate(bytesPerSecond, locale), expected);
}

void ProgressTextTest::timesLeft_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a few seconds") << qint64(6'000) << "6 s left";
    // Seconds are rounded up, so 5.001 s shows as 6 s.
    QTest::newRow("seconds round up") << qint64(5'001) << "6 s left";
    // Zero or a fraction of a second still shows as 1 s.
    QTest::newRow("never nothing left") << qint64(0) << "1 s left";
    QTest::newRow("under a minute") << qint64(59'000) << "59 s left";
    // 125000 ms is 125 s, that is 2 min 5 s.
    QTest::newRow("minutes and seconds") << qint64(125'000) << "2 min 5 s left";
    // 4210000 ms is 4210 s, that is 1 h 10 min 10 s. Above an hour the seconds are dropped.
    QTest::newRow("hours and minutes") << qint64(4'210'000) << "1 h 10 min left";
    // 36e9 ms is 36e6 s, that is 10000 h. Hours keep growing with no larger unit.
    QTest::newRow("long hours") << qint64(36'000'000'000) << "10,000 h 0 min left";
}

void ProgressTextTest::timesLeft()
{
    QFETCH(qint64, ms);
    QFETCH(QString, expected);
    // Only English is used, so the comma in 10,000 is the English group separator.
    QCOMPARE(ProgressText::timeLeft(ms, English), expected);
}

QTEST_GUILESS_MAIN(ProgressTextTest)
#include "ProgressTextTest.moc"
