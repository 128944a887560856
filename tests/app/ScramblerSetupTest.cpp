// The scrambler's tables at start: a deployment's pair is taken when it is
// a permutation of the same characters; any other pair leaves the built-in
// pair in force, even over a pair that was in force before, and says why.
#include "app/ScramblerSetup.h"
#include "zip/Scrambler.h"

#include <QtTest>

#include <algorithm>

namespace {

// The built-in plain table in reverse: a valid pair of its own.
QString reversed(const QString& text)
{
    QString copy = text;
    std::reverse(copy.begin(), copy.end());
    return copy;
}

} // namespace

class ScramblerSetupTest : public QObject {
    Q_OBJECT
private slots:
    void tablesInForce_data();
    void tablesInForce();
};

void ScramblerSetupTest::tablesInForce_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("substitute");
    QTest::addColumn<bool>("taken");

    const QString builtIn = Scrambler::BuiltInPlain;
    QTest::newRow("empty pair") << QString() << QString() << false;
    QTest::newRow("own pair") << builtIn << reversed(builtIn) << true;
    QTest::newRow("substitute too short") << builtIn << reversed(builtIn).left(91) << false;
    QTest::newRow("repeated character") << builtIn << QString(reversed(builtIn)).replace(0, 1, builtIn.at(1)) << false;
    QTest::newRow("substitute empty") << builtIn << QString() << false;
}

void ScramblerSetupTest::tablesInForce()
{
    QFETCH(QString, plain);
    QFETCH(QString, substitute);
    QFETCH(bool, taken);

    Scrambler scrambler;
    // A pair in force before: a refused pair must not leave it there.
    QVERIFY(scrambler.SetupScrambler(reversed(Scrambler::BuiltInSubstitute), Scrambler::BuiltInSubstitute).isEmpty());

    const QString problem = ScramblerSetup::apply(scrambler, plain, substitute);
    const bool builtInPair = plain.isEmpty() && substitute.isEmpty();
    if (taken) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(scrambler.plainTable(), plain);
        QCOMPARE(scrambler.substituteTable(), substitute);
    } else {
        QCOMPARE(problem.isEmpty(), builtInPair);
        QCOMPARE(scrambler.plainTable(), Scrambler::BuiltInPlain);
        QCOMPARE(scrambler.substituteTable(), Scrambler::BuiltInSubstitute);
    }
    // What is scrambled comes back.
    const QString key = QStringLiteral("Key0123456789abcXYZ");
    QCOMPARE(scrambler.UnscrambleText(scrambler.ScrambleText(key)), key);
}

QTEST_GUILESS_MAIN(ScramblerSetupTest)
#include "ScramblerSetupTest.moc"
