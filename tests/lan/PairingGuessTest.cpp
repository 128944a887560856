// What a peer that takes part in a pairing, without the password, can learn
// about it: it follows the protocol with its own scalar and its one guess,
// records everything the honest side sends, and then tries passwords
// offline. The check it would run is the one the old PBKDF2 key allowed:
// derive each guess's TLS key and see whether the honest side's Finished
// message verifies under it. A Finished made under key K verifies under K'
// exactly when K' = K (TLS's PRF), so the test compares each guess's key
// with the honest side's. With CPace no guess but the one tried online can
// match.
#include "lan/PairingKey.h"
#include "lan/PairingMessages.h"
#include "lan/WireFormat.h"

#include <QtTest>

using namespace lan;

namespace {

const QString Password = QStringLiteral("4826");
const QString Text = QStringLiteral("Slidora");

// What the attacker keeps of one run, and its own secrets.
struct Run {
    QByteArray honestKey;   // what the honest side's Finished is keyed by
    QByteArray attackerScalar;
    PairingKey::Channel channel;
    QByteArray honestShare; // as recorded from the wire
    QString honestText;
};

QByteArray scalarFrom(char seed)
{
    QByteArray scalar(PairingKey::ScalarBytes, seed);
    scalar[0] = char(0x40 | seed);
    return scalar;
}

// The honest initiator against a listener that follows the protocol with
// its own scalar and onlineGuess. The messages go through their encodings,
// as on the wire.
Run attackerListensRun(const QString& onlineGuess)
{
    Run run;
    run.attackerScalar = scalarFrom(7);
    const QByteArray offerBytes = PairingOffer{PairingKey::freshSessionId(), "ann-id"}.encode();
    const PairingOffer offer = *PairingOffer::decode(offerBytes);
    run.channel = {offer.sessionId, PairingKey::freshSessionId(), offer.identifier, "mallory-id"};
    PairingKey attacker(PairingKey::Role::Listener, onlineGuess, run.channel, Text, run.attackerScalar);
    const QByteArray answerBytes = PairingAnswer{run.channel.listenerSessionId, "mallory-id", attacker.share(), Text}.encode();

    const PairingAnswer answer = *PairingAnswer::decode(answerBytes);
    PairingKey honest(PairingKey::Role::Initiator, Password,
                      {offer.sessionId, answer.sessionId, "ann-id", answer.identifier}, Text);
    if (!honest.complete(answer.share, answer.text))
        return run;
    run.honestKey = honest.key();
    const PairingFinish finish = *PairingFinish::decode(PairingFinish{honest.share(), Text}.encode());
    run.honestShare = finish.share;
    run.honestText = finish.text;
    return run;
}

// The honest listener against an initiator that follows the protocol with
// its own scalar and onlineGuess.
Run attackerConnects(const QString& onlineGuess)
{
    Run run;
    run.attackerScalar = scalarFrom(9);
    const PairingOffer offer = *PairingOffer::decode(PairingOffer{PairingKey::freshSessionId(), "mallory-id"}.encode());
    run.channel = {offer.sessionId, PairingKey::freshSessionId(), offer.identifier, "dee-id"};
    PairingKey honest(PairingKey::Role::Listener, Password, run.channel, Text);
    const PairingAnswer answer =
        *PairingAnswer::decode(PairingAnswer{run.channel.listenerSessionId, "dee-id", honest.share(), Text}.encode());
    run.honestShare = answer.share;
    run.honestText = answer.text;
    PairingKey attacker(PairingKey::Role::Initiator, onlineGuess, run.channel, Text, run.attackerScalar);
    if (!attacker.complete(answer.share, answer.text))
        return run;
    if (!honest.complete(attacker.share(), Text))
        return run;
    run.honestKey = honest.key();
    return run;
}

// The passwords whose derived key matches the honest side's, among the
// right one and 99 wrong ones.
QStringList guessesThatVerify(const Run& run, PairingKey::Role attackerRole)
{
    QStringList guesses{Password};
    for (int i = 0; guesses.size() < 100; ++i) {
        const QString guess = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        if (guess != Password)
            guesses.append(guess);
    }
    QStringList verified;
    for (const QString& guess : std::as_const(guesses)) {
        PairingKey candidate(attackerRole, guess, run.channel, Text, run.attackerScalar);
        if (candidate.complete(run.honestShare, run.honestText) && candidate.key() == run.honestKey)
            verified.append(guess);
    }
    return verified;
}

} // namespace

class PairingGuessTest : public QObject {
    Q_OBJECT
private slots:
    void aRecordedPairingSinglesOutNoPassword_data();
    void aRecordedPairingSinglesOutNoPassword();
};

void PairingGuessTest::aRecordedPairingSinglesOutNoPassword_data()
{
    QTest::addColumn<bool>("attackerListens");
    QTest::addColumn<QString>("onlineGuess");
    QTest::addColumn<QStringList>("expected");
    // The one guess tried online is the only one a run can confirm: with
    // the right one the attacker simply paired.
    QTest::newRow("fake listener, wrong online guess") << true << "0000" << QStringList();
    QTest::newRow("fake listener, right online guess") << true << Password << QStringList{Password};
    QTest::newRow("fake initiator, wrong online guess") << false << "0000" << QStringList();
    QTest::newRow("fake initiator, right online guess") << false << Password << QStringList{Password};
}

void PairingGuessTest::aRecordedPairingSinglesOutNoPassword()
{
    QFETCH(bool, attackerListens);
    QFETCH(QString, onlineGuess);
    const Run run = attackerListens ? attackerListensRun(onlineGuess) : attackerConnects(onlineGuess);
    QCOMPARE(run.honestKey.size(), PairingKey::KeyBytes);
    QCOMPARE(run.honestShare.size(), ShareBytes);
    const QStringList verified =
        guessesThatVerify(run, attackerListens ? PairingKey::Role::Listener : PairingKey::Role::Initiator);
    QTEST(verified, "expected");
}

QTEST_GUILESS_MAIN(PairingGuessTest)
#include "PairingGuessTest.moc"
