/*
 * Checks MediaTime::progress, which turns a position and a length in milliseconds into "position /
 * length" text, against a table where each row gives both inputs and the exact expected string.
 * The rows cover truncation to whole seconds, two-digit padding below a larger unit, the switch to
 * hours at 3600000 ms, and zero or negative values shown as --:--.
 */
#include "viewers/MediaTime.h"

#include <QtTest>

class MediaTimeTest : public QObject {
    Q_OBJECT
private slots:
    void positionsAndLengths_data();
    void positionsAndLengths();
};

void MediaTimeTest::positionsAndLengths_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start, length unknown") << qint64(0) << qint64(0) << "0:00 / --:--";
    QTest::newRow("seconds round down") << qint64(12999) << qint64(90000) << "0:12 / 1:30";
    QTest::newRow("minutes keep two digits of seconds") << qint64(61000) << qint64(600000) << "1:01 / 10:00";
    QTest::newRow("an hour and more") << qint64(3599999) << qint64(3600000) << "59:59 / 1:00:00";
    QTest::newRow("hours keep two digits of minutes") << qint64(3723000) << qint64(36000000) << "1:02:03 / 10:00:00";
    QTest::newRow("a negative position is unknown") << qint64(-5) << qint64(1000) << "--:-- / 0:01";
}

void MediaTimeTest::positionsAndLengths()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(QString, expected);
    QCOMPARE(MediaTime::progress(position, length), expected);
}

QTEST_GUILESS_MAIN(MediaTimeTest)
#include "MediaTimeTest.moc"
