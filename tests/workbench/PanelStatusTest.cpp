#include "core/ErrorReport.h"
#include "workbench/PanelStatus.h"

#include <QtTest>

#include <stdexcept>

// The panels' status rule without a window: a recording status line.
class PanelStatusTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();

private:
    QString m_line = QStringLiteral(".");
    int m_writes = 0;
    QStringList m_errors;
};

void PanelStatusTest::init()
{
    m_line = QStringLiteral(".");
    m_writes = 0;
    m_errors.clear();
    ErrorReport::setSinkForTesting([this](const QString& error) { m_errors << error; });
}

void PanelStatusTest::cleanup()
{
    ErrorReport::setSinkForTesting({});
}

void PanelStatusTest::outcomes_data()
{
    // Steps: "fail:<text>" an operation reporting text, "ok" one that ends
    // quietly, "throw" one that ends in the error report, "other:<text>"
    // a line set outside the panels.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("writes");
    QTest::newRow("success alone touches nothing") << QStringList{"ok", "ok"} << "." << 0;
    QTest::newRow("failure then success clears") << QStringList{"fail:No key", "ok"} << "" << 2;
    QTest::newRow("cleared once only") << QStringList{"fail:No key", "ok", "ok"} << "" << 2;
    // The error report is the newest outcome: the older line does not stand beside it.
    QTest::newRow("failure then error report clears it") << QStringList{"fail:No key", "throw"} << "" << 2;
    QTest::newRow("error report leaves a line set elsewhere")
        << QStringList{"fail:No key", "other:/a/b.txt", "throw"} << "/a/b.txt" << 2;
    QTest::newRow("failure then another failure") << QStringList{"fail:No key", "fail:Bad tag"} << "Bad tag" << 2;
    QTest::newRow("line replaced since stays") << QStringList{"fail:No key", "other:/a/b.txt", "ok"} << "/a/b.txt" << 2;
    QTest::newRow("after clearing, the same text set elsewhere stays")
        << QStringList{"fail:No key", "ok", "other:No key", "ok"} << "No key" << 3;
}

void PanelStatusTest::outcomes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, line);
    QFETCH(int, writes);
    PanelStatus status([this](const QString& text) { m_line = text, ++m_writes; }, [this] { return m_line; });
    int thrown = 0;
    for (const QString& step : steps) {
        if (step == "ok")
            status.run([] {});
        else if (step == "throw")
            status.run([&] {
                ++thrown;
                throw std::runtime_error("engine failed");
            });
        else if (step.startsWith("fail:"))
            status.run([&] { status.report(step.mid(5)); });
        else {
            m_line = step.mid(6);
            ++m_writes;
        }
    }
    QCOMPARE(m_line, line);
    QCOMPARE(m_writes, writes);
    QCOMPARE(m_errors.size(), thrown);
}

QTEST_GUILESS_MAIN(PanelStatusTest)
#include "PanelStatusTest.moc"
