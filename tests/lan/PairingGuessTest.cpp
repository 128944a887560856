// What a peer that takes part in a pairing, without the password, can learn
// about it: it follows the protocol with its own scalar and its one guess,
// records everything the honest side sends, and then tries passwords
// offline. The check it would run is the one the old PBKDF2 key allowed:
// derive each guess's TLS key and see whether the honest side's Finished
// message verifies under it. A Finished made under key K verifies under K'
// exactly when K' = K (TLS's PRF), so the test compares each guess's key
// with the honest side's. The honest side is the handshake the manager runs;
// the attacker uses the same key derivation for its guesses. With CPace no
// guess but the one tried online can match.
#include "lan/PairingHandshake.h"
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
    QByteArray honestKey; // what the honest side's Finished is keyed by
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

struct Message {
    PairingHeader header;
    QByteArray payload;
};

// A message as the other side reads it off the wire.
Message received(const QByteArray& bytes)
{
    const std::optional<PairingHeader> header = parsePairingHeader(bytes);
    return {header.value_or(PairingHeader{}), bytes.mid(PairingHeaderBytes)};
}

// The honest initiator (the handshake the manager runs) against a listener
// that follows the protocol with its own scalar and onlineGuess.
Run attackerListensRun(const QString& onlineGuess)
{
    Run run;
    run.attackerScalar = scalarFrom(7);
    PairingHandshake honest(PairingHandshake::Role::Initiator, Password, "ann-id", Text);
    const Message offerMessage = received(honest.offer());
    const std::optional<PairingOffer> offer = PairingOffer::decode(offerMessage.payload);
    if (!offer)
        return run;
    run.channel = {offer->sessionId, PairingKey::freshSessionId(), offer->identifier, "mallory-id"};
    PairingKey attacker(PairingKey::Role::Listener, onlineGuess, run.channel, Text, run.attackerScalar);
    const PairingAnswer answer{run.channel.listenerSessionId, "mallory-id", attacker.share(), Text};
    const Message answerMessage =
        received(pairingMessage(PairingMessageType::Answer, answer.encode(), ProtocolVersion));
    const PairingHandshake::Step step = honest.handle(answerMessage.header, answerMessage.payload);
    const std::optional<PairingFinish> finish = PairingFinish::decode(received(step.send).payload);
    if (step.outcome != PairingHandshake::Outcome::KeyReady || !finish)
        return run;
    run.honestKey = honest.key();
    run.honestShare = finish->share;
    run.honestText = finish->text;
    return run;
}

// The honest listener against an initiator that follows the protocol with
// its own scalar and onlineGuess.
Run attackerConnects(const QString& onlineGuess)
{
    Run run;
    run.attackerScalar = scalarFrom(9);
    PairingHandshake honest(PairingHandshake::Role::Listener, Password, "dee-id", Text);
    const QByteArray sessionId = PairingKey::freshSessionId();
    const Message offerMessage = received(
        pairingMessage(PairingMessageType::Offer, PairingOffer{sessionId, "mallory-id"}.encode(), ProtocolVersion));
    const PairingHandshake::Step answered = honest.handle(offerMessage.header, offerMessage.payload);
    const std::optional<PairingAnswer> answer = PairingAnswer::decode(received(answered.send).payload);
    if (!answer)
        return run;
    run.channel = {sessionId, answer->sessionId, "mallory-id", answer->identifier};
    run.honestShare = answer->share;
    run.honestText = answer->text;
    PairingKey attacker(PairingKey::Role::Initiator, onlineGuess, run.channel, Text, run.attackerScalar);
    if (!attacker.complete(answer->share, answer->text))
        return run;
    const Message finishMessage = received(
        pairingMessage(PairingMessageType::Finish, PairingFinish{attacker.share(), Text}.encode(), ProtocolVersion));
    if (honest.handle(finishMessage.header, finishMessage.payload).outcome == PairingHandshake::Outcome::KeyReady)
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
