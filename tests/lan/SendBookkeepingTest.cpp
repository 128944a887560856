// The window's bookkeeping of LAN transfers, without a network: which
// outcome of a transfer or a group of transfers is told, and the order in
// which received resources are handled.
#include "lan/ReceptionQueue.h"
#include "lan/SendLedger.h"

#include <QtTest>

using namespace lan;
using Report = SendLedger::Ended::Report;

Q_DECLARE_METATYPE(lan::SendLedger::Ended::Report)

class SendBookkeepingTest : public QObject {
    Q_OBJECT
private slots:
    void loneTransferReports_data();
    void loneTransferReports();
    void groupSucceedsOnlyWhenEveryMemberDid_data();
    void groupSucceedsOnlyWhenEveryMemberDid();
    void cancelledTransferKeepsItsNames();
    void unknownTransferReportsNothing();
    void receptionsAreHandledOneAtATimeInArrivalOrder();
};

void SendBookkeepingTest::loneTransferReports_data()
{
    QTest::addColumn<QString>("success");
    QTest::addColumn<qint64>("sentSize");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Report>("report");
    QTest::addColumn<QString>("reportedSuccess");
    QTest::addColumn<qint64>("reportedSize");

    // A file sent as it is tells its size, even with a success text.
    QTest::newRow("file sent") << QString() << qint64(1234) << true << Report::SentSize << QString() << qint64(1234);
    QTest::newRow("file with text") << "Sent." << qint64(0) << true << Report::SentSize << QString() << qint64(0);
    QTest::newRow("text sent") << "Text Successfully Sent." << qint64(-1) << true << Report::Success
                               << "Text Successfully Sent." << qint64(-1);
    // A picture has no success text: nothing beyond the failure messages.
    QTest::newRow("picture sent") << QString() << qint64(-1) << true << Report::Nothing << QString() << qint64(-1);
    QTest::newRow("file failed") << QString() << qint64(99) << false << Report::Nothing << QString() << qint64(-1);
    QTest::newRow("text failed") << "Text Successfully Sent." << qint64(-1) << false << Report::Nothing << QString()
                                 << qint64(-1);
}

void SendBookkeepingTest::loneTransferReports()
{
    QFETCH(QString, success);
    QFETCH(qint64, sentSize);
    QFETCH(bool, ok);
    SendLedger ledger;
    ledger.record(7, 0, success);
    if (sentSize >= 0)
        ledger.setSentSize(7, sentSize);
    ledger.setShownAs(7, QStringLiteral("report.pdf"), QStringLiteral("Ann"));
    QVERIFY(ledger.contains(7));

    const SendLedger::Ended ended = ledger.finish(7, ok);
    QTEST(ended.report, "report");
    QTEST(ended.success, "reportedSuccess");
    QTEST(ended.sentSize, "reportedSize");
    QCOMPARE(ended.label, QStringLiteral("report.pdf"));
    QCOMPARE(ended.peer, QStringLiteral("Ann"));
    QVERIFY(!ended.cancelled);
    QVERIFY(!ledger.contains(7));
    QCOMPARE(ledger.inFlight(), 0);
}

void SendBookkeepingTest::groupSucceedsOnlyWhenEveryMemberDid_data()
{
    // One character per member of a group of three (the information text and
    // two files), in the order they end: + succeeded, - failed, x never started.
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("all sent") << "+++" << true;
    QTest::newRow("information failed") << "-++" << false;
    QTest::newRow("last file failed") << "++-" << false;
    QTest::newRow("a file never started") << "x++" << false;
    QTest::newRow("all failed") << "---" << false;
}

void SendBookkeepingTest::groupSucceedsOnlyWhenEveryMemberDid()
{
    QFETCH(QString, outcomes);
    QFETCH(bool, succeeds);
    SendLedger ledger;
    const QString success = QStringLiteral("Encryption Information and Files Successfully Sent.");
    const int group = ledger.openGroup(int(outcomes.size()), success);
    QVERIFY(group != 0);

    quint32 transfer = 100;
    QList<quint32> started;
    for (const QChar outcome : outcomes) {
        if (outcome == u'x') {
            ledger.memberNotStarted(group);
            continue;
        }
        ledger.record(++transfer, group, QString());
        started << transfer;
    }
    QCOMPARE(ledger.openGroups(), 1);

    int told = 0;
    int position = 0;
    for (const QChar outcome : outcomes) {
        if (outcome == u'x')
            continue;
        const SendLedger::Ended ended = ledger.finish(started.at(position++), outcome == u'+');
        // Only the last to end may tell the group's success, and only once.
        if (ended.report == Report::GroupSucceeded) {
            ++told;
            QCOMPARE(ended.success, success);
            QCOMPARE(position, int(started.size()));
        } else {
            QCOMPARE(ended.report, Report::Nothing);
        }
    }
    QCOMPARE(told, succeeds ? 1 : 0);
    QCOMPARE(ledger.openGroups(), 0);
    QCOMPARE(ledger.inFlight(), 0);
}

void SendBookkeepingTest::cancelledTransferKeepsItsNames()
{
    SendLedger ledger;
    // The start may be reported before send() has returned the number.
    ledger.setShownAs(3, QStringLiteral("a.enc"), QStringLiteral("Dee"));
    ledger.record(3, 0, QString());
    ledger.setSentSize(3, 10);
    ledger.markCancelled(3);
    ledger.markCancelled(4); // never started: no entry appears
    QCOMPARE(ledger.inFlight(), 1);

    const SendLedger::Ended ended = ledger.finish(3, false);
    QVERIFY(ended.cancelled);
    QCOMPARE(ended.label, QStringLiteral("a.enc"));
    QCOMPARE(ended.peer, QStringLiteral("Dee"));
    QCOMPARE(ended.report, Report::Nothing);
}

void SendBookkeepingTest::unknownTransferReportsNothing()
{
    SendLedger ledger;
    const int group = ledger.openGroup(1, QStringLiteral("done"));
    ledger.record(5, group, QString());
    QCOMPARE(ledger.finish(5, true).report, Report::GroupSucceeded);
    // A second end of the same transfer tells nothing more.
    const SendLedger::Ended again = ledger.finish(5, true);
    QCOMPARE(again.report, Report::Nothing);
    QVERIFY(again.label.isEmpty());
    // A dropped group's members end without a report.
    const int dropped = ledger.openGroup(2, QStringLiteral("never"));
    ledger.record(6, dropped, QString());
    ledger.dropGroup(dropped);
    QCOMPARE(ledger.finish(6, true).report, Report::Nothing);
    QCOMPARE(ledger.openGroups(), 0);
}

void SendBookkeepingTest::receptionsAreHandledOneAtATimeInArrivalOrder()
{
    ReceptionQueue queue;
    QVERIFY(!queue.takeNext());
    QCOMPARE(queue.pending(), 0);
    for (const char* description : {"FEncrfirst", "Textsecond", "Mediathird"})
        queue.add({QString::fromLatin1(description), {}, {}, 0, nullptr, nullptr});
    QCOMPARE(queue.pending(), 3);

    const auto first = queue.takeNext();
    QVERIFY(first);
    QCOMPARE(first->description, QStringLiteral("FEncrfirst"));
    QVERIFY(queue.handling());
    // Nothing more is taken while one is being handled.
    QVERIFY(!queue.takeNext());
    QCOMPARE(queue.pending(), 3);

    queue.finish();
    QCOMPARE(queue.pending(), 2);
    QCOMPARE(queue.takeNext()->description, QStringLiteral("Textsecond"));
    queue.finish();
    QCOMPARE(queue.takeNext()->description, QStringLiteral("Mediathird"));
    queue.finish();
    QVERIFY(!queue.handling());
    QCOMPARE(queue.pending(), 0);
    QVERIFY(!queue.takeNext());
}

QTEST_GUILESS_MAIN(SendBookkeepingTest)
#include "SendBookkeepingTest.moc"
