// The pieces of the LAN facility that need no network: the pairing key and
// messages, frame limits, payload parsing, description reading, guess throttling.
#include "lan/FailureThrottle.h"
#include "lan/LanSettings.h"
#include "lan/PairingHandshake.h"
#include "lan/PairingKey.h"
#include "lan/PairingMessages.h"
#include "lan/ReceivedFileSaver.h"
#include "lan/ResourceDescription.h"
#include "lan/WireFormat.h"

#include <QtTest>

using namespace lan;

// Registers Kind with Qt's meta-type system so descriptionParts_data can declare a column of that
// type and descriptionParts can QFETCH it; the Outcome rows further down store plain ints instead.
Q_DECLARE_METATYPE(lan::ResourceDescription::Kind)

class LanWireTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each private slot as one test; a slot with a matching _data slot runs once for
    // each row that _data adds.
    void pairingKeysAgreeOnlyOnTheSameInputs_data();
    void pairingKeysAgreeOnlyOnTheSameInputs();
    void pairingKeyRefusesUnusableShares();
    void pairingMessagesRoundTrip();
    void pairingHeaderLimits_data();
    void pairingHeaderLimits();
    void handshakesAgreeAndIdentifyTheirPeers();
    void handshakeRefusalsByOutcome_data();
    void handshakeRefusalsByOutcome();
    void frameHeaderLimits_data();
    void frameHeaderLimits();
    void everyTruncationOfAPayloadIsRefused();
    void overLongTextsAreRefused();
    void descriptionParts_data();
    void descriptionParts();
    void plainFileNames_data();
    void plainFileNames();
    void throttleWaitsDoubleAfterTheFreeAttempts();
    void throttleCountsHandshakesInProgress();
    void sentDescriptions_data();
    void sentDescriptions();
    void senderNames();
    void savedNames_data();
    void savedNames();
    void aNameTheFileSystemRefusesIsSavedUnderTheFallback();
    void savingNeverReplacesOrFollowsALink();
    void savingRefusesNamesWithNothingLeft();
};

namespace {

PairingKey::Channel channelOf(const QString& initiator, const QString& listener)
{
    return {QByteArray(SessionIdBytes, 'i'), QByteArray(SessionIdBytes, 'l'), initiator, listener};
}

} // namespace

// Each side derives its key from its own view; the keys match only when
// the password, the identifiers, the session ids and the texts all do.
void LanWireTest::pairingKeysAgreeOnlyOnTheSameInputs_data()
{
    // The columns describe only the listener's view; the initiator is always built from the
    // default password, "ann-id", the 'l' session id from channelOf and the text it sent.
    QTest::addColumn<QString>("listenerPassword");
    QTest::addColumn<QString>("listenerSeesInitiatorAs");
    QTest::addColumn<QByteArray>("listenerSessionId");
    QTest::addColumn<QString>("initiatorTextSeen");
    QTest::addColumn<bool>("same");
    // Equal to the listener session id channelOf puts in the initiator's view, so the "all the
    // same" row changes nothing.
    const QByteArray sid(SessionIdBytes, 'l');
    QTest::newRow("all the same") << DefaultPairingPassword << "ann-id" << sid << "Slidora" << true;
    // A different password that also holds non-ASCII characters, so the row checks that such a
    // password still completes and simply yields a different key.
    QTest::newRow("non-ASCII password") << QString::fromUtf8("pässwörd ключ") << "ann-id" << sid << "Slidora" << false;
    QTest::newRow("other password") << "4827"
                                    << "ann-id" << sid << "Slidora" << false;
    QTest::newRow("other identifier") << DefaultPairingPassword << "eve-id" << sid << "Slidora" << false;
    QTest::newRow("other session id") << DefaultPairingPassword << "ann-id" << QByteArray(SessionIdBytes, 'm')
                                      << "Slidora" << false;
    // Differs from the sent text by a single trailing character, which is enough to split the
    // keys.
    QTest::newRow("other text") << DefaultPairingPassword << "ann-id" << sid << "Slidora!" << false;
}

void LanWireTest::pairingKeysAgreeOnlyOnTheSameInputs()
{
    QFETCH(QString, listenerPassword);
    QFETCH(QString, listenerSeesInitiatorAs);
    QFETCH(QByteArray, listenerSessionId);
    QFETCH(QString, initiatorTextSeen);
    QFETCH(bool, same);
    // The initiator's inputs stay fixed across rows; only the listener's view varies.
    PairingKey initiator(PairingKey::Role::Initiator, DefaultPairingPassword, channelOf("ann-id", "dee-id"), "Slidora");
    PairingKey::Channel listenerView = channelOf(listenerSeesInitiatorAs, "dee-id");
    listenerView.listenerSessionId = listenerSessionId;
    PairingKey listener(PairingKey::Role::Listener, listenerPassword, listenerView, "Slidora");
    QCOMPARE(initiator.share().size(), ShareBytes);
    QVERIFY(initiator.complete(listener.share(), "Slidora"));
    // The listener completes with the text it saw from the initiator, which is the value the
    // "other text" row alters.
    QVERIFY(listener.complete(initiator.share(), initiatorTextSeen));
    QCOMPARE(initiator.key().size(), PairingKey::KeyBytes);
    QCOMPARE(initiator.key() == listener.key(), same);
    // Fresh scalars: the same inputs never give the same share twice.
    PairingKey again(PairingKey::Role::Initiator, DefaultPairingPassword, channelOf("ann-id", "dee-id"), "Slidora");
    QVERIFY(again.share() != initiator.share());
}

void LanWireTest::pairingKeyRefusesUnusableShares()
{
    PairingKey key(PairingKey::Role::Listener, DefaultPairingPassword, channelOf("a", "b"), "Slidora");
    QVERIFY(!key.complete(QByteArray(ShareBytes, '\0'), "x"));                           // u = 0
    QVERIFY(!key.complete(QByteArray(1, '\1') + QByteArray(ShareBytes - 1, '\0'), "x")); // u = 1
    QVERIFY(!key.complete(QByteArray(ShareBytes - 1, '\x55'), "x"));                     // short
    QVERIFY(key.key().isEmpty());
    // Two calls must never give the same id, so a session id cannot be reused between pairings.
    QVERIFY(PairingKey::freshSessionId() != PairingKey::freshSessionId());
}

void LanWireTest::pairingMessagesRoundTrip()
{
    const PairingOffer offer{QByteArray(SessionIdBytes, 's'), "ann-id"};
    const PairingAnswer answer{QByteArray(SessionIdBytes, 't'), "dee-id", QByteArray(ShareBytes, 'y'), "Slidora"};
    const PairingFinish finish{QByteArray(ShareBytes, 'z'), QString::fromUtf8("Slidora ü")};
    // Index 0 is the offer, 1 the answer and 2 the finish; the loops below cut each of them.
    const QByteArray encoded[] = {offer.encode(), answer.encode(), finish.encode()};
    QCOMPARE(PairingOffer::decode(encoded[0])->identifier, offer.identifier);
    QCOMPARE(PairingAnswer::decode(encoded[1])->share, answer.share);
    QCOMPARE(PairingAnswer::decode(encoded[1])->text, answer.text);
    QCOMPARE(PairingFinish::decode(encoded[2])->text, finish.text);
    // Every proper prefix, the empty one included, must fail; QVERIFY2 prints the cut length so a
    // failing prefix can be found.
    for (qsizetype cut = 0; cut < encoded[1].size(); ++cut)
        QVERIFY2(!PairingAnswer::decode(encoded[1].left(cut)), qPrintable(QString::number(cut)));
    for (qsizetype cut = 0; cut < encoded[0].size(); ++cut)
        QVERIFY(!PairingOffer::decode(encoded[0].left(cut)));
    for (qsizetype cut = 0; cut < encoded[2].size(); ++cut)
        QVERIFY(!PairingFinish::decode(encoded[2].left(cut)));
    // One extra byte after a complete finish is refused, so decoding must use up exactly the bytes
    // it is given.
    QVERIFY(!PairingFinish::decode(encoded[2] + 'x'));
    // An offer with an empty identifier still encodes, but decoding refuses it.
    QVERIFY(!PairingOffer::decode(PairingOffer{QByteArray(SessionIdBytes, 's'), ""}.encode()));

    const QByteArray message = pairingMessage(PairingMessageType::Finish, encoded[2], ProtocolVersion);
    QCOMPARE(message.size(), PairingHeaderBytes + encoded[2].size());
    const auto header = parsePairingHeader(message);
    QVERIFY(header);
    QCOMPARE(header->version, ProtocolVersion);
    QCOMPARE(header->type, PairingMessageType::Finish);
    // The header's length field must equal the body size; the int cast is there only to compare it
    // with qsizetype.
    QCOMPARE(int(header->length), encoded[2].size());
}

void LanWireTest::pairingHeaderLimits_data()
{
    // Rows are raw header bytes rather than pairingMessage output, so the parser is checked
    // against exact wire bytes.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("offer") << QByteArray::fromHex("43564c5003010010") << true;
    QTest::newRow("other version") << QByteArray::fromHex("43564c5009020000") << true;
    QTest::newRow("at the limit") << QByteArray::fromHex("43564c5003031000") << true;
    QTest::newRow("over the limit") << QByteArray::fromHex("43564c5003031001") << false;
    QTest::newRow("type 0") << QByteArray::fromHex("43564c5003000000") << false;
    QTest::newRow("type 4") << QByteArray::fromHex("43564c5003040000") << false;
    QTest::newRow("wrong magic") << QByteArray::fromHex("43564c5103010010") << false;
    QTest::newRow("TLS client hello") << QByteArray::fromHex("16030100a5010000") << false;
    // One byte shorter than every other row, so it is refused for length alone.
    QTest::newRow("short") << QByteArray::fromHex("43564c50030100") << false;
}

void LanWireTest::pairingHeaderLimits()
{
    QFETCH(QByteArray, header);
    // QTEST compares against the "accepted" column without a separate QFETCH.
    QTEST(parsePairingHeader(header).has_value(), "accepted");
    // For every row, isTlsRecordStart must agree with whether the first byte is 0x16, the TLS
    // handshake record type, so only the TLS row counts as a TLS start.
    QCOMPARE(isTlsRecordStart(header.front()), header.startsWith('\x16'));
}

namespace {

// Parses the header, then hands the handshake everything after PairingHeaderBytes; if the header
// does not parse, it returns Malformed with nothing to send, so tests can treat header failures
// like the handshake's own refusals.
PairingHandshake::Step deliver(PairingHandshake& to, const QByteArray& message)
{
    const std::optional<PairingHeader> header = parsePairingHeader(message);
    return header ? to.handle(*header, message.mid(PairingHeaderBytes))
                  : PairingHandshake::Step{PairingHandshake::Outcome::Malformed, {}};
}

} // namespace

void LanWireTest::handshakesAgreeAndIdentifyTheirPeers()
{
    PairingHandshake ann(PairingHandshake::Role::Initiator, DefaultPairingPassword, "ann-id", "Slidora");
    PairingHandshake dee(PairingHandshake::Role::Listener, DefaultPairingPassword, "dee-id", "Slidora");
    // The listener answers the initiator's offer but has no key yet, because it still needs the
    // initiator's share from the finish.
    const PairingHandshake::Step answer = deliver(dee, ann.offer());
    QCOMPARE(answer.outcome, PairingHandshake::Outcome::Continue);
    QVERIFY(dee.key().isEmpty());
    // The initiator takes the answer, derives its key and produces the finish in one step.
    const PairingHandshake::Step finish = deliver(ann, answer.send);
    QCOMPARE(finish.outcome, PairingHandshake::Outcome::KeyReady);
    QCOMPARE(deliver(dee, finish.send).outcome, PairingHandshake::Outcome::KeyReady);
    QCOMPARE(ann.key().size(), PairingKey::KeyBytes);
    QCOMPARE(ann.key(), dee.key());
    // Each side learns the other's identifier only from the messages it received.
    QCOMPARE(ann.peerIdentifier(), QString("dee-id"));
    QCOMPARE(dee.peerIdentifier(), QString("ann-id"));
    // Nothing more is taken once the key is agreed.
    QCOMPARE(deliver(dee, finish.send).outcome, PairingHandshake::Outcome::OutOfTurn);
}

void LanWireTest::handshakeRefusalsByOutcome_data()
{
    QTest::addColumn<bool>("listener");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("outcome");
    // True only when the refusing side must reply with a bare header that names its own version.
    QTest::addColumn<bool>("answersWithItsVersion");
    const QByteArray offer = PairingOffer{QByteArray(SessionIdBytes, 's'), "eve"}.encode();
    const QByteArray finish = PairingFinish{QByteArray(ShareBytes, 'z'), "x"}.encode();
    using O = PairingHandshake::Outcome;
    // An offer under version 4: the listener answers OtherVersion and sends its own version back.
    QTest::newRow("listener, later version")
        << true << pairingMessage(PairingMessageType::Offer, offer, 4) << int(O::OtherVersion) << true;
    QTest::newRow("listener, finish first")
        << true << pairingMessage(PairingMessageType::Finish, finish, ProtocolVersion) << int(O::OutOfTurn) << false;
    // An answer with an empty body is judged out of turn, not malformed, so the listener checks
    // the message type before it reads the body.
    QTest::newRow("listener, answer") << true << pairingMessage(PairingMessageType::Answer, {}, ProtocolVersion)
                                      << int(O::OutOfTurn) << false;
    // A correctly typed offer cut to 10 bytes fails on its body and gives Malformed.
    QTest::newRow("listener, offer cut short")
        << true << pairingMessage(PairingMessageType::Offer, offer.left(10), ProtocolVersion) << int(O::Malformed)
        << false;
    // The initiator also reports OtherVersion for version 4 but, unlike the listener, sends no
    // version reply.
    QTest::newRow("initiator, later version")
        << false << pairingMessage(PairingMessageType::Answer, {}, 4) << int(O::OtherVersion) << false;
    QTest::newRow("initiator, offer") << false << pairingMessage(PairingMessageType::Offer, offer, ProtocolVersion)
                                      << int(O::OutOfTurn) << false;
    // An answer whose share is all zero bytes, the u = 0 case refused in
    // pairingKeyRefusesUnusableShares, must surface here as UnusableKey.
    const QByteArray lowOrder =
        PairingAnswer{QByteArray(SessionIdBytes, 't'), "dee", QByteArray(ShareBytes, '\0'), "x"}.encode();
    QTest::newRow("initiator, low-order share")
        << false << pairingMessage(PairingMessageType::Answer, lowOrder, ProtocolVersion) << int(O::UnusableKey)
        << false;
}

void LanWireTest::handshakeRefusalsByOutcome()
{
    QFETCH(bool, listener);
    QFETCH(QByteArray, message);
    QFETCH(bool, answersWithItsVersion);
    PairingHandshake handshake(listener ? PairingHandshake::Role::Listener : PairingHandshake::Role::Initiator,
                               DefaultPairingPassword, "me", "Slidora");
    // The initiator sends its offer first, so it is in the state it would hold after sending its
    // opening message.
    if (!listener)
        handshake.offer();
    const PairingHandshake::Step step = deliver(handshake, message);
    // The outcome column holds ints because Outcome is not registered with Q_DECLARE_METATYPE.
    QTEST(int(step.outcome), "outcome");
    // Whatever the refusal, no key may be left behind.
    QVERIFY(handshake.key().isEmpty());
    // When a reply is expected, it must parse as a header with this side's ProtocolVersion and a
    // zero-length body.
    const std::optional<PairingHeader> reply = parsePairingHeader(step.send);
    QCOMPARE(reply.has_value(), answersWithItsVersion);
    if (reply) {
        QCOMPARE(reply->version, ProtocolVersion);
        QCOMPARE(int(reply->length), 0);
    }
}

void LanWireTest::frameHeaderLimits_data()
{
    // Frame types are raw ints so that values outside the known set, such as 0, 9 and 255, can be
    // built.
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("accepted");
    // 1 << 20 is 1048576 bytes; one byte more is refused in the next row.
    QTest::newRow("data block of 1 MiB") << 3 << quint32(1 << 20) << true;
    QTest::newRow("data block over 1 MiB") << 3 << quint32((1 << 20) + 1) << false;
    QTest::newRow("hello at its limit") << 1 << quint32(MaxControlPayload) << true;
    QTest::newRow("hello over its limit") << 1 << quint32(MaxControlPayload + 1) << false;
    // 0xFFFFFFFF is the largest 32-bit length, and it is refused for this type.
    QTest::newRow("resource header of 4 GiB") << 2 << quint32(0xFFFFFFFF) << false;
    // Types 4 and 8 accept a length of exactly 4 and refuse 5; type 6 refuses any payload, and
    // type 7 is accepted with none.
    QTest::newRow("ack with 4 bytes") << 4 << quint32(4) << true;
    QTest::newRow("ack with 5 bytes") << 4 << quint32(5) << false;
    QTest::newRow("ping with a payload") << 6 << quint32(1) << false;
    QTest::newRow("bye") << 7 << quint32(0) << true;
    QTest::newRow("type 0") << 0 << quint32(0) << false;
    QTest::newRow("cancelled") << 8 << quint32(4) << true;
    QTest::newRow("cancelled with more") << 8 << quint32(5) << false;
    QTest::newRow("type 9") << 9 << quint32(0) << false;
    QTest::newRow("type 255") << 255 << quint32(0) << false;
}

void LanWireTest::frameHeaderLimits()
{
    QFETCH(int, type);
    QFETCH(quint32, length);
    QFETCH(bool, accepted);
    PayloadWriter header;
    // A frame header as written here is one type byte followed by a 32-bit length, five bytes in
    // all.
    header.u8(quint8(type)).u32(length);
    const auto parsed = parseFrameHeader(header.bytes());
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted) {
        QCOMPARE(int(parsed->type), type);
        QCOMPARE(parsed->length, length);
    }
    // Whatever the row, the first four bytes alone are one short of a header and must be refused.
    QVERIFY(!parseFrameHeader(header.bytes().left(4)));
}

void LanWireTest::everyTruncationOfAPayloadIsRefused()
{
    // The Hello carries an identifier, a manager text and two profile texts; both lists are
    // compared after decoding.
    const Hello hello{"id-1", "Slidora", {"CryvaultApp1:Ann 17", "SlidoraApp1:Ann 17"}};
    const QByteArray helloBytes = hello.encode();
    const auto decoded = Hello::decode(helloBytes);
    QVERIFY(decoded);
    QCOMPARE(decoded->profileTexts, hello.profileTexts);
    QCOMPARE(decoded->managerText, hello.managerText);
    for (qsizetype cut = 0; cut < helloBytes.size(); ++cut)
        QVERIFY2(!Hello::decode(helloBytes.left(cut)), qPrintable(QString::number(cut)));
    QVERIFY(!Hello::decode(helloBytes + 'x'));

    const ResourceBegin begin{7, "CryvaultApp1:Dee 42", "FEncrreport.pdf.enc - Ann", 123456789012ULL};
    const QByteArray beginBytes = begin.encode();
    const auto decodedBegin = ResourceBegin::decode(beginBytes);
    QVERIFY(decodedBegin);
    QCOMPARE(decodedBegin->size, begin.size);
    QCOMPARE(decodedBegin->description, begin.description);
    for (qsizetype cut = 0; cut < beginBytes.size(); ++cut)
        QVERIFY2(!ResourceBegin::decode(beginBytes.left(cut)), qPrintable(QString::number(cut)));
    QVERIFY(!ResourceBegin::decode(beginBytes + 'x'));
}

void LanWireTest::overLongTextsAreRefused()
{
    // A description of exactly MaxDescriptionBytes ASCII characters encodes; one more and encode()
    // returns an empty array to signal refusal.
    ResourceBegin begin{1, "p", QString(MaxDescriptionBytes, u'a'), 0};
    QVERIFY(!begin.encode().isEmpty());
    begin.description.append(u'a');
    QVERIFY(begin.encode().isEmpty());

    // A header whose description claims more than the limit, though the
    // frame itself would fit: refused before the text is read.
    PayloadWriter hostile;
    // The fields are written by hand in ResourceBegin's order as used in this test: a 32-bit
    // number, the short profile text, the description length, its bytes, and 8 zero bytes for the
    // size.
    hostile.u32(1);
    hostile.shortText("p");
    hostile.u32(MaxDescriptionBytes + 1);
    QByteArray payload = hostile.bytes() + QByteArray(MaxDescriptionBytes + 1, 'a');
    payload += QByteArray(8, '\0');
    QVERIFY(!ResourceBegin::decode(payload));

    // Hello's fields written by hand: the version byte, the identifier, the manager text, a 16-bit
    // profile count and then the texts.
    PayloadWriter manyProfiles;
    manyProfiles.u8(ProtocolVersion);
    manyProfiles.shortText("id");
    manyProfiles.shortText("Slidora");
    manyProfiles.u16(MaxProfiles + 1);
    // The loop writes MaxProfiles + 1 texts, matching the count, so only the count limit can cause
    // the refusal.
    for (int i = 0; i <= MaxProfiles; ++i)
        manyProfiles.shortText("x");
    QVERIFY(!Hello::decode(manyProfiles.bytes()));
}

void LanWireTest::descriptionParts_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<ResourceDescription::Kind>("kind");
    using Kind = ResourceDescription::Kind;
    // In this form the tag is followed directly by the file name, then " - " and the sender.
    QTest::newRow("media") << "Mediasong.mp3 - Ann"
                           << "Media"
                           << "song.mp3"
                           << "Ann" << Kind::Media;
    QTest::newRow("encrypted file") << "FEncrreport.pdf.enc - Dee 42"
                                    << "FEncr"
                                    << "report.pdf.enc"
                                    << "Dee 42" << Kind::EncryptedFile;
    // The split is at the last hyphen with blanks trimmed: "song.mp3 - Ann-Li" gives the file name
    // "song.mp3 - Ann" and the sender "Li".
    QTest::newRow("hyphen in the sender") << "Mediasong.mp3 - Ann-Li"
                                          << "Media"
                                          << "song.mp3 - Ann"
                                          << "Li" << Kind::Media;
    QTest::newRow("picture") << "PictureCryvaultApp1:Dee 42|C:\\Pics\\cat.jpg"
                             << "Picture"
                             << "cat.jpg"
                             << "PictureCryvaultApp1:Dee 42" << Kind::Picture;
    // The text after '|' spans several CRLF-ended lines; the expected file name is the final path
    // component "a.enc", without the line ending.
    QTest::newRow("information text") << "EncrpCryvaultApp1:Dee 42|AES\r\nCBC\r\nC:\\x\\a.enc\r\n"
                                      << "Encrp"
                                      << "a.enc"
                                      << "EncrpCryvaultApp1:Dee 42" << Kind::Information;
    QTest::newRow("picture, native path") << "PictureCryvaultApp1:Dee 42|/home/ann/cat.jpg"
                                          << "Picture"
                                          << "cat.jpg"
                                          << "PictureCryvaultApp1:Dee 42" << Kind::Picture;
    QTest::newRow("text") << "TextCryvaultApp1:Dee 42|/home/ann/note.txt"
                          << "Text"
                          << "note.txt"
                          << "TextCryvaultApp1:Dee 42" << Kind::Text;
    // An unknown tag leaves the tag and file name empty, but the sender is still read from after
    // the hyphen.
    QTest::newRow("unknown tag") << "Hello - you"
                                 << ""
                                 << ""
                                 << "you" << Kind::Unknown;
}

void LanWireTest::descriptionParts()
{
    QFETCH(QString, description);
    const ResourceDescription parts(description);
    QTEST(parts.tag(), "tag");
    QTEST(parts.fileName(), "fileName");
    QTEST(parts.sender(), "sender");
    QTEST(parts.kind(), "kind");
    // kind is fetched again to work out isFile: only Media and EncryptedFile count as files.
    QFETCH(ResourceDescription::Kind, kind);
    QCOMPARE(parts.isFile(),
             kind == ResourceDescription::Kind::Media || kind == ResourceDescription::Kind::EncryptedFile);
}

void LanWireTest::plainFileNames_data()
{
    // Each row expects only the last component, after a slash, a backslash or a drive colon, with
    // the surrounding blanks trimmed; if that component is "." or "..", empty, or holds a control
    // character, the result is empty.
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "report.pdf.enc"
                           << "report.pdf.enc";
    QTest::newRow("parent folders, slash") << "../../etc/passwd"
                                           << "passwd";
    QTest::newRow("parent folders, backslash") << "..\\..\\boot.ini"
                                               << "boot.ini";
    QTest::newRow("drive") << "C:autoexec.bat"
                           << "autoexec.bat";
    QTest::newRow("absolute") << "/root/.ssh/authorized_keys"
                              << "authorized_keys";
    QTest::newRow("dot dot") << ".."
                             << "";
    // Blanks are trimmed before the check, so " . " reduces to "." and is refused.
    QTest::newRow("dot") << " . "
                         << "";
    QTest::newRow("ends in a separator") << "dir/"
                                         << "";
    // A name holding a control character is refused whole rather than having the character
    // removed.
    QTest::newRow("control character") << QString("a\nb") << "";
    QTest::newRow("blanks kept inside") << "  my file.txt "
                                        << "my file.txt";
}

void LanWireTest::plainFileNames()
{
    QFETCH(QString, received);
    QTEST(ResourceDescription::plainFileName(received), "plain");
}

void LanWireTest::throttleWaitsDoubleAfterTheFreeAttempts()
{
    // Two free failures, then a wait of 1000 that doubles with each further failure and is capped
    // at 4000, all counted from the last failure.
    FailureThrottle throttle(2, 1000, 4000);
    const QHostAddress guesser("192.0.2.1");
    const QHostAddress other("192.0.2.2");
    throttle.recordFailure(guesser, 0);
    throttle.recordFailure(guesser, 10);
    QVERIFY(throttle.admits(guesser, 10)); // two free failures
    // The third failure at 20 starts a 1000 wait, so admission returns at 20 + 1000 = 1020.
    throttle.recordFailure(guesser, 20);
    QVERIFY(!throttle.admits(guesser, 1019));
    QVERIFY(throttle.admits(guesser, 1020));
    // The fourth failure doubles the wait to 2000: 1020 + 2000 = 3020.
    throttle.recordFailure(guesser, 1020);
    QVERIFY(!throttle.admits(guesser, 3019));
    QVERIFY(throttle.admits(guesser, 3020));
    throttle.recordFailure(guesser, 3020);
    // The fifth and sixth failures would give 4000 and then 8000, capped to 4000 and counted from
    // 3021, so admission returns at 7021.
    throttle.recordFailure(guesser, 3021);
    QVERIFY(!throttle.admits(guesser, 7020)); // capped at 4 s
    QVERIFY(throttle.admits(guesser, 7021));
    // Penalties are kept per address; the other address is admitted during the guesser's wait.
    QVERIFY(throttle.admits(other, 3021));
    // One success clears the guesser's record, so it is admitted at 3022 although its wait ran to
    // 7021.
    throttle.recordSuccess(guesser);
    QVERIFY(throttle.admits(guesser, 3022));
}

void LanWireTest::throttleCountsHandshakesInProgress()
{
    // Sixteen connections at once from one address: only the free attempts
    // start; once they have failed, one at a time, one per penalty window.
    FailureThrottle throttle(5, 1000, 60000);
    const QHostAddress guesser("192.0.2.1");
    int started = 0;
    for (int i = 0; i < 16; ++i) {
        // Handshakes that have started but not finished count against the five free attempts, so 5
        // of the 16 start.
        if (throttle.admits(guesser, 0)) {
            throttle.recordStart(guesser);
            ++started;
        }
    }
    QCOMPARE(started, 5);
    for (int i = 0; i < 5; ++i)
        throttle.recordFailure(guesser, 100);
    // With exactly five failures recorded there is no wait yet, so the next attempt is admitted at
    // once.
    QVERIFY(throttle.admits(guesser, 100));
    throttle.recordStart(guesser);
    QVERIFY(!throttle.admits(guesser, 100)); // one guess in flight is all
    // The sixth failure, at 200, starts the first wait of 1000, until 1200.
    throttle.recordFailure(guesser, 200);
    QVERIFY(!throttle.admits(guesser, 1199));
    QVERIFY(throttle.admits(guesser, 1200));
    throttle.recordStart(guesser);
    // At 5000 the wait is long over, yet the handshake started at 1200 is still in flight, so no
    // second one is admitted.
    QVERIFY(!throttle.admits(guesser, 5000));
    // A handshake that was dropped unfinished gives its place back.
    throttle.recordAbandoned(guesser);
    QVERIFY(throttle.admits(guesser, 5000));

    // A peer with the password is not held up by its own parallel pairings.
    FailureThrottle fresh(5, 1000, 60000);
    const QHostAddress friendly("192.0.2.7");
    for (int i = 0; i < 3; ++i) {
        QVERIFY(fresh.admits(friendly, 0));
        fresh.recordStart(friendly);
    }
    // Three successes release three places; five more starts are then admitted, eight in all, more
    // than the five free attempts.
    for (int i = 0; i < 3; ++i)
        fresh.recordSuccess(friendly);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(fresh.admits(friendly, 0));
        fresh.recordStart(friendly);
    }
}

void LanWireTest::sentDescriptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("picture") << "picture"
                             << "PictureCryvaultApp1:Dee 42|/home/ann/cat.jpg";
    QTest::newRow("text") << "text"
                          << "TextCryvaultApp1:Dee 42|/home/ann/notes.txt";
    QTest::newRow("media") << "media"
                           << "Mediacat.jpg - Ann";
    QTest::newRow("information") << "information"
                                 << "EncrpCryvaultApp1:Dee 42|AES\r\nCBC\r\n";
    QTest::newRow("encrypted file") << "encrypted"
                                    << "FEncrcat.jpg - Ann";
}

void LanWireTest::sentDescriptions()
{
    QFETCH(QString, kind);
    const QString peer = "CryvaultApp1:Dee 42";
    // Only the text kind uses the notes path; the other kinds use the picture path.
    const QString path = kind == "text" ? "/home/ann/notes.txt" : "/home/ann/cat.jpg";
    QString made;
    if (kind == "picture")
        made = ResourceDescription::picture(peer, path);
    else if (kind == "text")
        made = ResourceDescription::text(peer, path);
    else if (kind == "media")
        made = ResourceDescription::media(path, "Ann");
    else if (kind == "information")
        made = ResourceDescription::information(peer, "AES\r\nCBC\r\n");
    else
        made = ResourceDescription::encryptedFile(path, "Ann");
    // The built description must match the row character for character.
    QTEST(made, "description");
    // What one side writes the other reads back.
    const ResourceDescription read(made);
    // The tag the reader finds must be a prefix of the built text, and it must not be empty for
    // any kind.
    QCOMPARE(read.tag(), made.left(read.tag().size()));
    QVERIFY(!read.tag().isEmpty());
    if (kind == "media" || kind == "encrypted") {
        QCOMPARE(read.fileName(), QString("cat.jpg"));
        QCOMPARE(read.sender(), QString("Ann"));
    }
    // encryptedFile keeps only the last component of a backslash path: "C:\x\a.tag" gives "a.tag".
    QCOMPARE(ResourceDescription::encryptedFile("C:\\x\\a.tag", "17"), QString("FEncra.tag - 17"));
}

void LanWireTest::senderNames()
{
    // A non-blank given name wins; an empty or blank one falls back to the text after the colon of
    // the profile text, such as "17" or "103".
    QCOMPARE(ResourceDescription::senderName("Ann", "CryvaultApp1:Ann 17"), QString("Ann"));
    QCOMPARE(ResourceDescription::senderName("", "CryvaultApp1:17"), QString("17"));
    QCOMPARE(ResourceDescription::senderName("  ", "SlidoraApp1:103"), QString("103"));
}

void LanWireTest::savedNames_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("saved");
    // The expected name when the same file is saved a third time.
    QTest::addColumn<QString>("third"); // under the number 3
    QTest::newRow("plain") << "report.pdf.enc"
                           << "report.pdf.enc"
                           << "report (3).pdf.enc";
    QTest::newRow("no extension") << "README"
                                  << "README"
                                  << "README (3)";
    // Leading dots are removed, so a received file is not saved as a hidden dot file.
    QTest::newRow("dot file") << ".bashrc"
                              << "bashrc"
                              << "bashrc (3)";
    // The number goes before the first dot of what remains: "profile.sh" becomes "profile (3).sh"
    // and "report.pdf.enc" becomes "report (3).pdf.enc".
    QTest::newRow("dots first") << "...profile.sh"
                                << "profile.sh"
                                << "profile (3).sh";
    QTest::newRow("hidden in a folder") << "../.ssh/.authorized_keys"
                                        << "authorized_keys"
                                        << "authorized_keys (3)";
    // A name of only dots leaves nothing; savedNames then skips the numbering check.
    QTest::newRow("nothing but dots") << "...."
                                      << ""
                                      << "";
    // Format characters would make the name read as another one.
    QTest::newRow("right-to-left override") << QString("invoice") + QChar(0x202E) + "fdp.exe"
                                            << "invoice_fdp.exe"
                                            << "invoice_fdp (3).exe";
    QTest::newRow("isolate and zero width") << QString("a") + QChar(0x2066) + "b" + QChar(0x200B) + ".txt"
                                            << "a_b_.txt"
                                            << "a_b_ (3).txt";
    // Longer than a file system takes: shortened before the extensions,
    // never inside a character.
    constexpr int Max = ReceivedFileSaver::MaxNameBytes;
    // 300 x's plus ".pdf.enc" (8 bytes) are cut to Max - 8 x's, so the whole name is exactly Max
    // bytes.
    QTest::newRow("too long") << QString(300, u'x') + ".pdf.enc" << QString(Max - 8, u'x') + ".pdf.enc"
                              << QString(Max - 8, u'x') + " (3).pdf.enc";
    // Each character here takes two bytes, so (Max - 4) / 2 of them fit beside ".txt"; the
    // division rounds down, so no character is split.
    QTest::newRow("too long in two-byte characters")
        << QString(200, QChar(0xE4)) + ".txt" << QString((Max - 4) / 2, QChar(0xE4)) + ".txt"
        << QString((Max - 4) / 2, QChar(0xE4)) + " (3).txt";
    // The short stem "a" is kept and the long middle part is cut: 2 + (Max - 6) + 4 = Max bytes.
    QTest::newRow("too long with a long extension") << "a." + QString(300, u'y') + ".zip"
                                                    << "a." + QString(Max - 6, u'y') + ".zip"
                                                    << "a (3)." + QString(Max - 6, u'y') + ".zip";
}

void LanWireTest::savedNames()
{
    QFETCH(QString, received);
    QFETCH(QString, saved);
    QCOMPARE(ReceivedFileSaver::savedName(received), saved);
    // Numbering is checked only for names that survive cleaning.
    if (!saved.isEmpty())
        QTEST(ReceivedFileSaver::numberedName(saved, 3), "third");
}

// The save folder lies so deep that the sender's name, short enough for a
// file name, makes the path longer than the system takes: the file is
// saved as "Received file" with its extension instead of being lost.
void LanWireTest::aNameTheFileSystemRefusesIsSavedUnderTheFallback()
{
    QTemporaryDir root;
    QString folder = root.path();
    // Segments of 101 characters are added until the folder path is at least 3896 long, so the
    // folder plus '/' and the 234-character name comes to at least 4131.
    while (folder.size() < 4096 - 200)
        folder += u'/' + QString(100, u'd');
    QVERIFY(QDir().mkpath(folder));
    QBuffer stream;
    stream.setData("kept");
    QVERIFY(stream.open(QIODevice::ReadOnly));
    const QString name = QString(230, u'n') + ".pdf";
    // The name passes savedName unchanged, so the fallback is caused by the path length and not by
    // the name.
    QVERIFY(ReceivedFileSaver::savedName(name) == name);
    const ReceivedFileSaver::Result result = ReceivedFileSaver::save(stream, folder, name);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.path, folder + "/Received file.pdf");
    QFile saved(result.path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("kept"));
    // Exactly one file is left, so the failed attempt under the long name left nothing behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Received file.pdf"});
}

void LanWireTest::savingNeverReplacesOrFollowsALink()
{
    QTemporaryDir root;
    const QString folder = root.filePath("RecvFiles");
    QVERIFY(QDir().mkpath(folder));
    const QString outside = root.filePath("outside.txt");
    QFile planted(outside);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("precious");
    planted.close();
    QFile mine(QDir(folder).filePath("report.pdf.enc"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own");
    mine.close();
    // notes.txt is a link to a file outside the folder, and song.mp3 is a link to a path that does
    // not exist.
    QVERIFY(QFile::link(outside, QDir(folder).filePath("notes.txt")));
    QVERIFY(QFile::link(root.filePath("nowhere"), QDir(folder).filePath("song.mp3")));

    struct Case {
        QString name;
        QByteArray content;
        QString expected;
    };
    const Case cases[] = {
        {"report.pdf.enc", "first", "report (1).pdf.enc"},
        {"..\\report.pdf.enc", "second", "report (2).pdf.enc"},
        {"notes.txt", "through the link?", "notes (1).txt"},
        {"song.mp3", "dangling link", "song (1).mp3"},
        {".profile", "dot", "profile"},
    };
    for (const Case& c : cases) {
        QBuffer stream;
        stream.setData(c.content);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        // The stream starts at its end; the full content must still be saved, so the saver has to
        // read from position 0.
        stream.seek(stream.size()); // the saver starts from the beginning
        const ReceivedFileSaver::Result result = ReceivedFileSaver::save(stream, folder, c.name);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.path, QDir(folder).filePath(c.expected));
        QFile saved(result.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), c.content);
    }
    QFile original(QDir(folder).filePath("report.pdf.enc"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("the user's own"));
    QVERIFY(planted.open(QIODevice::ReadOnly));
    QCOMPARE(planted.readAll(), QByteArray("precious"));
    // The dangling link's target must not be created by the save.
    QVERIFY(!QFileInfo::exists(root.filePath("nowhere")));
    // Nothing left half-way.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 8);

    // A cancelled save leaves nothing behind.
    QBuffer big;
    big.setData(QByteArray(3 * BlockBytes, 'b'));
    QVERIFY(big.open(QIODevice::ReadOnly));
    const auto cancelled =
        ReceivedFileSaver::save(big, folder, "big.bin", [](qint64 done, qint64) { return done < BlockBytes; });
    QVERIFY(cancelled.cancelled);
    QVERIFY(cancelled.path.isEmpty());
    // Still 8 entries: the partial big.bin was removed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 8);
}

void LanWireTest::savingRefusesNamesWithNothingLeft()
{
    QTemporaryDir root;
    for (const QString& name : {QString(".."), QString("dir/"), QString("..."), QString("a\u0007b")}) {
        QBuffer stream;
        stream.setData("x");
        QVERIFY(stream.open(QIODevice::ReadOnly));
        const auto result = ReceivedFileSaver::save(stream, root.path(), name);
        QVERIFY2(!result.error.isEmpty(), qPrintable(name));
        QVERIFY(result.path.isEmpty());
    }
    // None of the refused names left a file.
    QVERIFY(QDir(root.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    QBuffer stream;
    stream.setData("x");
    QVERIFY(stream.open(QIODevice::ReadOnly));
    // Saving into a folder that does not exist reports an error.
    QVERIFY(!ReceivedFileSaver::save(stream, root.filePath("missing"), "a.txt").error.isEmpty());
}

// Builds main() with a QCoreApplication, without a GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(LanWireTest)
#include "LanWireTest.moc"
