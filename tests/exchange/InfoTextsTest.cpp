/*
 * Tests the information-text writers and readers against each other and against awkward input.
 * Each panel's text is written, turned into bytes by InfoTextForm::encode, decoded, and read into
 * a fresh panel with a receiving folder. Other tests pin the line counts of each layout and the
 * choice between code page 1252 and UTF-8 with a byte-order mark. They also cover the readers'
 * messages on cut-short texts, how fileField and plainFileField keep names inside the folder, and
 * UTF-16 decoding of lone surrogate halves and repeated marks. The remaining tests replay stored
 * fuzzer inputs and check the Scrambler's substitution tables.
 */
#include "zip/InfoTextForm.h"
#include "exchange/InfoTexts.h"
#include "PanelInfoBuilders.h"
#include "zip/Scrambler.h"
#include "TestPaths.h"

#include <QtTest>

#include <functional>
#include <set>

namespace {

// The receiving folder given to readers; it contains no dot, unlike the folders in the
// dotted-folder tests.
const QString Folder = QStringLiteral("D:\\Cv\\RecvFiles\\");

// One panel's state and the round trip through the stored form: the text
// a writer builds is encoded, decoded and read back into an empty panel.
struct RoundTrip {
    std::function<QStringList()> write;
    std::function<QString(const QStringList&)> read; // the reader's message
    std::function<bool()> same;
};

// Compares only the fields a reader takes over unchanged from the text. File fields are left out
// because readers rewrite them into the folder. plainText is left out because readers treat it
// differently, which the test checks on its own.
bool sameSymmetric(const SymmetricInfo& a, const SymmetricInfo& b)
{
    return a.mode == b.mode && a.format == b.format && a.keyLength == b.keyLength && a.key == b.key
        && a.encryptedText == b.encryptedText && a.tagText == b.tagText;
}

using Writer = void (*)(const SymmetricInfo&, QStringList&);
using Reader = QString (*)(const QStringList&, const QString&, SymmetricInfo&);

QStringList written(const QString& name, const std::function<void(QStringList&)>& writer)
{
    QStringList memo4{name};
    writer(memo4);
    return memo4;
}

} // namespace

class InfoTextsTest : public QObject {
    Q_OBJECT
private slots:
    void symmetricPanelsSurviveTheStoredForm_data();
    void symmetricPanelsSurviveTheStoredForm();
    void rsaAndSha3PanelsSurviveTheStoredForm();
    void layoutsCountTheirLines();
    void storedFormPicksTheCodePageOrUtf8();
    void truncatedTextsStopWithTheReadersMessage_data();
    void truncatedTextsStopWithTheReadersMessage();
    void fileLinesStayInsideTheFolder_data();
    void fileLinesStayInsideTheFolder();
    void plainFieldsStayInsideDottedFolders_data();
    void plainFieldsStayInsideDottedFolders();
    void halfSurrogatePairsReadAsReplacement_data();
    void halfSurrogatePairsReadAsReplacement();
    void onlyTheFirstByteOrderMarkGoes_data();
    void onlyTheFirstByteOrderMarkGoes();
    void fuzzFindingsStayMended();
    void scramblerIsAPermutationOfItsAlphabet();
    void scramblerDropsOtherCharacters();
    void scramblerRefusesBrokenTables_data();
    void scramblerRefusesBrokenTables();
};

// The utf8 column says whether encode must choose UTF-8 with a byte-order mark. Keys with
// characters outside code page 1252, or with line breaks, expect UTF-8. The 8-bit key é, ü, £ fits
// the code page and stays single-byte.
void InfoTextsTest::symmetricPanelsSurviveTheStoredForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("which"); // 0 AES, 1 AES GCM, 2 SPECK, 3 Salsa
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("memo");
    QTest::addColumn<QStringList>("tag");
    QTest::addColumn<bool>("utf8");

    // Holds an empty line and leading and trailing blanks, to show that memo lines come back
    // exactly as written.
    const QStringList lines{"6A1F00", "", "  spaced  ", "last"};
    QTest::newRow("AES multi-line memo") << "AES" << 0 << "KEYKEYKEYKEYKEYK" << lines << QStringList{} << false;
    QTest::newRow("AES empty memo") << "AES" << 0 << "" << QStringList{} << QStringList{} << false;
    QTest::newRow("AES Unicode key") << "AES" << 0 << QString::fromUtf8("κλειδί-鍵-🔑") << lines << QStringList{}
                                     << true;
    QTest::newRow("AES key with CR LF") << "AES" << 0 << "ab\r\ncd\ref\ngh" << lines << QStringList{} << true;
    QTest::newRow("AES 8-bit key") << "AES" << 0 << QString::fromLatin1("\xe9\xfc\xa3") << lines << QStringList{}
                                   << false;
    QTest::newRow("AES GCM memo and tag") << "AES GCM" << 1 << "K" << lines << QStringList{"T1", "T2"} << false;
    QTest::newRow("AES GCM empty memos") << "AES GCM" << 1 << "K" << QStringList{} << QStringList{} << false;
    QTest::newRow("SPECK") << "SPECK" << 2 << "speckkey" << lines << QStringList{} << false;
    QTest::newRow("SPECK key with LF") << "SPECK" << 2 << "a\nb" << QStringList{"x"} << QStringList{} << true;
    QTest::newRow("Salsa") << "Salsa" << 3 << "salsakey" << lines << QStringList{} << false;
}

// Round trip for each symmetric panel. It also checks that a key holding line breaks comes back as
// one line rather than several.
void InfoTextsTest::symmetricPanelsSurviveTheStoredForm()
{
    QFETCH(QString, name);
    QFETCH(int, which);
    QFETCH(QString, key);
    QFETCH(QStringList, memo);
    QFETCH(QStringList, tag);
    QFETCH(bool, utf8);

    // Indexed by the which column, so the order must stay AES, AES GCM, SPECK, Salsa in both
    // arrays.
    const Writer writers[] = {WriteAESInfo, WriteAESGCMInfo, WriteSPECKInfo, WriteSalsaInfo};
    const Reader readers[] = {ReadAESInfo, ReadAESGCMInfo, ReadSPECKInfo, ReadSalsaInfo};
    SymmetricInfo sent = symmetric(2, 1, 1, key, memo, QStringLiteral("C:\\docs\\report.pdf.enc"));
    // The tag fields are set on every row, but only the AES GCM writer and reader use them.
    sent.tagText = tag;
    sent.tagFile = QStringLiteral("/home/ann/report.pdf.tag");

    const QStringList text = written(name, [&](QStringList& m) { writers[which](sent, m); });
    const QByteArray stored = InfoTextForm::encode(text);
    // The first three bytes show which encoding encode picked.
    QCOMPARE(stored.startsWith("\xEF\xBB\xBF"), utf8);
    const QStringList back = InfoTextForm::decode(stored);
    // Decoding gives back exactly the written lines. A key such as "ab\r\ncd\ref\ngh" is still a
    // single element, not split at its breaks.
    QCOMPARE(back, text);
    QCOMPARE(back.first(), name);

    SymmetricInfo received;
    // Seeded so the test can see which readers clear the plain-text memo.
    received.plainText = {"kept?"};
    QCOMPARE(readers[which](back, Folder, received), QString());
    QVERIFY(sameSymmetric(received, sent));
    QCOMPARE(received.encryptedFile, Folder + "report.pdf.enc");
    QCOMPARE(received.plainFile, Folder + "report.pdf");
    // Only the AES GCM layout has a tag file line.
    if (which == 1)
        QCOMPARE(received.tagFile, Folder + "report.pdf.tag");
    // Only the AES reader clears the plain-text memo.
    QCOMPARE(received.plainText.isEmpty(), which == 0);
}

// Round-trips an RSA panel with non-empty memos, then one SHA3 panel of each type. The RSA reader
// must leave plainText alone.
void InfoTextsTest::rsaAndSha3PanelsSurviveTheStoredForm()
{
    RsaInfo rsa;
    rsa.keyLength = 1;
    rsa.format = 2;
    rsa.type = 1;
    rsa.modulus = "MOD";
    rsa.privateKey = "PRIV";
    rsa.publicExponent = "010001";
    rsa.encryptedText = {"e1", "e2"};
    rsa.textToSign = {"sign me", "", "twice"};
    rsa.signature = {"sig"};
    rsa.keyFile = "C:\\keys\\pair.txt";
    const QStringList rsaText =
        InfoTextForm::decode(InfoTextForm::encode(written("RSA", [&](QStringList& m) { WriteRSAInfo(rsa, m); })));
    // keyLength 1 is written as the text "3072 bits", not as the index.
    QCOMPARE(rsaText.at(1), QString("3072 bits"));
    RsaInfo rsaBack;
    rsaBack.plainText = {"stays"};
    QCOMPARE(ReadRSAInfo(rsaText, Folder, rsaBack), QString());
    QCOMPARE(rsaBack.keyLength, 1);
    QCOMPARE(rsaBack.format, 2);
    QCOMPARE(rsaBack.type, 1);
    // One comparison covers all three key strings in their order.
    QCOMPARE(rsaBack.modulus + rsaBack.privateKey + rsaBack.publicExponent, QString("MODPRIV010001"));
    QCOMPARE(rsaBack.encryptedText, rsa.encryptedText);
    QCOMPARE(rsaBack.textToSign, rsa.textToSign);
    QCOMPARE(rsaBack.signature, rsa.signature);
    QCOMPARE(rsaBack.keyFile, Folder + "pair.txt");
    QCOMPARE(rsaBack.plainText, QStringList{"stays"});

    // Type 0 is Classical and type 1 Extended, as the blank size and length lines in the else
    // branch show.
    for (int type : {0, 1}) {
        Sha3Info sha;
        sha.type = type;
        sha.format = 3;
        sha.length = 2;
        sha.size = 1;
        sha.outputBytes = "64";
        sha.text = {"hash", "me"};
        sha.textHash = {"AB"};
        sha.fileHash = {};
        sha.file = "/data/big.iso";
        const QStringList text =
            InfoTextForm::decode(InfoTextForm::encode(written("SHA3", [&](QStringList& m) { WriteSHA3Info(sha, m); })));
        Sha3Info back;
        QCOMPARE(ReadSHA3Info(text, Folder, back), QString());
        QCOMPARE(back.type, type);
        QCOMPARE(back.format, 3);
        QCOMPARE(back.length, 2);
        QCOMPARE(back.text, sha.text);
        QCOMPARE(back.textHash, sha.textHash);
        QCOMPARE(back.fileHash, QStringList{});
        QCOMPARE(back.file, Folder + "big.iso");
        if (type == 1) {
            QCOMPARE(back.size, 1);
            QCOMPARE(back.outputBytes, QString("64"));
        } else {
            QCOMPARE(text.at(4), QString(" "));
            QCOMPARE(text.at(5), QString(" "));
            QCOMPARE(back.outputBytes, QString(" "));
        }
    }
}

// Pins the number of lines each writer emits and how readers treat selector text they don't know.
void InfoTextsTest::layoutsCountTheirLines()
{
    const QStringList aes =
        written("AES", [](QStringList& m) { WriteAESInfo(symmetric(0, 0, 0, "k", {}, "a.enc"), m); });
    // Name, mode, format, key length, key, file: with no encrypted text AES writes no count, so 6
    // lines.
    QCOMPARE(aes.size(), 6);
    SymmetricInfo aesBack;
    aesBack.encryptedText = {"old"};
    QCOMPARE(ReadAESInfo(aes, Folder, aesBack), QString());
    // The reader replaces the old encrypted text even when the stored text has none.
    QVERIFY(aesBack.encryptedText.isEmpty());
    QCOMPARE(aesBack.encryptedFile, Folder + "a.enc");

    SymmetricInfo gcm = symmetric(0, 3, 2, "k", {"1", "2", "3"}, "f.enc");
    gcm.tagText = {"T"};
    gcm.tagFile = "f.tag";
    const QStringList gcmText = written("AES GCM", [&](QStringList& m) { WriteAESGCMInfo(gcm, m); });
    // Traced: 5 lines up to the key, count "3" at index 5, text at 6 to 8, count "1" at 9, tag at
    // 10, encrypted file at 11 and tag file at 12, making 13 lines.
    QCOMPARE(gcmText.size(), 13);
    QCOMPARE(gcmText.at(5), QString("3"));
    QCOMPARE(gcmText.at(9), QString("1"));

    const QStringList rsa = written("RSA", [](QStringList& m) {
        // With every memo empty, RSA writes seven lines up to the exponent, three "0" counts at
        // indices 7 to 9, and the key file at 10: 11 lines.
        WriteRSAInfo(RsaInfo{0, 0, 0, {}, {}, {}, {}, {}, {}, {}, {}}, m);
    });
    QCOMPARE(rsa.size(), 11);
    QCOMPARE(rsa.mid(7, 3), (QStringList{"0", "0", "0"}));
    // A selector without a selection writes an empty line.
    const QStringList none =
        written("AES", [](QStringList& m) { WriteAESInfo(symmetric(-1, -1, -1, "k", {}, ""), m); });
    QCOMPARE(none.mid(1, 3), (QStringList{"", "", ""}));
    // A setting that the receiving selector lacks leaves it unselected.
    QStringList lower = aes;
    // Lower case does not match the selector's "CBC", so the reader sets mode to -1 and drops the
    // earlier value 2.
    lower[1] = "cbc";
    SymmetricInfo lowerBack;
    lowerBack.mode = 2;
    QCOMPARE(ReadAESInfo(lower, Folder, lowerBack), QString());
    QCOMPARE(lowerBack.mode, -1);
}

// Text that fits code page 1252 is stored single-byte with no mark. Text that doesn't fit goes as
// UTF-8 behind the bytes EF BB BF.
void InfoTextsTest::storedFormPicksTheCodePageOrUtf8()
{
    const QByteArray cp1252 = InfoTextForm::encode({"AES", QString::fromUtf8("caf\u00e9 \u20ac"), ""});
    // é becomes E9 and € becomes 80. The empty last line still ends in CR LF, so three lines give
    // three CR LF pairs.
    QCOMPARE(cp1252, QByteArray("AES\r\ncaf\xe9 \x80\r\n\r\n"));
    QCOMPARE(InfoTextForm::decode(cp1252), (QStringList{"AES", QString::fromUtf8("caf\u00e9 \u20ac"), ""}));
    // Readers take CR, LF and CR LF alike.
    QCOMPARE(InfoTextForm::decode("a\rb\nc\r\nd"), (QStringList{"a", "b", "c", "d"}));
    // The character U+0416 is not in the code page, so the text goes as UTF-8 behind the mark.
    const QByteArray utf8 = InfoTextForm::encode({QString::fromUtf8("\u0416")});
    QCOMPARE(utf8, QByteArray("\xEF\xBB\xBF\xD0\x96\r\n"));
    QCOMPARE(InfoTextForm::decode(utf8), QStringList{QString::fromUtf8("\u0416")});
    // 8-bit texts that would begin with a byte-order mark go as UTF-8.
    for (const char* start : {"\u00FF\u00FE", "\u00FE\u00FF", "\u00EF\u00BB\u00BF"}) {
        const QStringList lines{QString::fromUtf8(start) + "x", "y"};
        QVERIFY(InfoTextForm::encode(lines).startsWith("\xEF\xBB\xBF"));
        QCOMPARE(InfoTextForm::decode(InfoTextForm::encode(lines)), lines);
    }
}

// keyAfter shows how far a reader got before it stopped. "old" means it stopped before the key
// line, "KEY" means it had already applied the key.
void InfoTextsTest::truncatedTextsStopWithTheReadersMessage_data()
{
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("keyAfter"); // what the key field holds after the stop

    QTest::newRow("AES ends at its key length")
        << QStringList{"AES", "CBC", "hexa", "128"} << "AES Specification Text Not Received from Device."
        << "old";
    // The count line "x" is not a number, so AES GCM stops after the key.
    QTest::newRow("AES GCM count not a number") << QStringList{"AES GCM", "CBC", "hexa", "256", "KEY", "x", "a", "b"}
                                                << "AES GCM Specification Text Not Received from Device."
                                                << "KEY";
    // The count promises 5 text lines but only one follows.
    QTest::newRow("AES GCM memo cut short") << QStringList{"AES GCM", "CBC", "hexa", "256", "KEY", "5", "a"}
                                            << "AES GCM Specification Text Not Received from Device."
                                            << "KEY";
    QTest::newRow("SPECK without a key") << QStringList{"SPECK", "ECB"}
                                         << "SPECK Specification Text Not Received from Device."
                                         << "old";
    QTest::newRow("Salsa without a key") << QStringList{"Salsa", "CBC", "hexa", "128"}
                                         << "Salsa Specification Text Not Received from Device."
                                         << "old";
}

// Every reader must return its message and leave the panel partly filled, with the lines before
// the stop applied.
void InfoTextsTest::truncatedTextsStopWithTheReadersMessage()
{
    QFETCH(QStringList, text);
    QFETCH(QString, message);
    QFETCH(QString, keyAfter);

    SymmetricInfo panel;
    panel.key = "old";
    panel.mode = 0;
    panel.encryptedText = {"old text"};
    const QString name = text.first();
    const QString got = name == "AES" ? ReadAESInfo(text, Folder, panel)
        : name == "AES GCM"           ? ReadAESGCMInfo(text, Folder, panel)
        : name == "SPECK"             ? ReadSPECKInfo(text, Folder, panel)
                                      : ReadSalsaInfo(text, Folder, panel);
    QCOMPARE(got, message);
    QCOMPARE(panel.key, keyAfter);
    QVERIFY(!panel.encryptedText.contains("old text")); // cleared first
    // The two-line SPECK row is too short for this check.
    if (text.size() >= 3)
        QCOMPARE(panel.mode, name == "Salsa" ? 0 : 1); // the mode line was applied
    // No row reaches a file line, so the encrypted file stays empty.
    QVERIFY(panel.encryptedFile.isEmpty());

    RsaInfo rsa;
    // The count line "two" is not a number. Key length (0 for "2048 bits") and modulus were
    // already applied before the stop.
    QCOMPARE(ReadRSAInfo({"RSA", "2048 bits", "hexa", "v1.5", "M", "P", "E", "two"}, Folder, rsa),
             QString("RSA Specification Text Not Received from Device."));
    QCOMPARE(rsa.keyLength, 0);
    QCOMPARE(rsa.modulus, QString("M"));
    Sha3Info sha;
    // Unlike the others, the SHA3 reader's message has no algorithm name in front of it.
    QCOMPARE(ReadSHA3Info({"SHA3", "Classical", "hexa"}, Folder, sha), QString("Text Not Received from Device."));
}

void InfoTextsTest::fileLinesStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("plain");
    QTest::newRow("Windows path") << "C:\\Users\\ann\\docs\\x.tar.gz.enc" << Folder + "x.tar.gz.enc"
                                  << Folder + "x.tar.gz";
    QTest::newRow("POSIX path") << "/home/ann/r.pdf.enc" << Folder + "r.pdf.enc" << Folder + "r.pdf";
    QTest::newRow("blanks and controls") << "c:\\a\\ \tname.enc \r" << Folder + "name.enc" << Folder + "name";
    QTest::newRow("parent folder") << "C:\\x\\.." << Folder << "D:\\Cv\\RecvFiles\\";
    QTest::newRow("current folder") << "." << Folder << "D:\\Cv\\RecvFiles\\";
    QTest::newRow("empty") << "" << Folder << "D:\\Cv\\RecvFiles\\";
    QTest::newRow("no dot") << "README" << Folder + "README" << Folder + "README";
}

void InfoTextsTest::fileLinesStayInsideTheFolder()
{
    QFETCH(QString, line);
    QFETCH(QString, file);
    QFETCH(QString, plain);
    QCOMPARE(InfoTexts::fileField(line, Folder), file);
    // A folder without a dot in it: the plain field is the folder itself.
    QCOMPARE(InfoTexts::plainFileField(InfoTexts::fileField(line, Folder)), plain);
}

// Folders with dots in them, so the plain field must never cut at a dot inside the folder. Names
// that are only dots or only an extension, such as ".enc", "..." and "...enc", give the folder.
// "E:notes.txt.enc" loses its drive prefix, and "name \t.enc" loses the blanks before its dot.
void InfoTextsTest::plainFieldsStayInsideDottedFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("plain");
    const QString windows = QStringLiteral("D:\\Cv.1\\RecvFiles\\");
    const QString posix = QStringLiteral("/home/ann.b/Cryvault/RecvFiles/");
    QTest::newRow("name without a dot") << posix << "README" << posix + "README";
    QTest::newRow("empty file line") << windows << "" << windows;
    QTest::newRow("parent folder line") << windows << "C:\\x\\.." << windows;
    QTest::newRow("dots in folder and name") << windows << "C:\\a.b\\x.tar.gz.enc" << windows + "x.tar.gz";
    QTest::newRow("blank before the dot") << posix << "name \t.enc" << posix + "name";
    QTest::newRow("only an extension") << posix << ".enc" << posix;
    QTest::newRow("drive-relative name") << windows << "E:notes.txt.enc" << windows + "notes.txt";
    QTest::newRow("three dots") << posix << "..." << posix;
    QTest::newRow("dot, blank, extension") << windows << "C:\\x\\. .enc" << windows;
    QTest::newRow("two dots and an extension") << posix << "...enc" << posix;
}

// Checks the two helpers directly, then the same line as the file line of a six-line AES text with
// no encrypted text.
void InfoTextsTest::plainFieldsStayInsideDottedFolders()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    QFETCH(QString, plain);
    QCOMPARE(InfoTexts::plainFileField(InfoTexts::fileField(line, folder)), plain);
    // The same through a reader.
    SymmetricInfo panel;
    QCOMPARE(ReadAESInfo({"AES", "CBC", "hexa", "128", "key", line}, folder, panel), QString());
    QCOMPARE(panel.plainFile, plain);
}

// FE FF selects big-endian and FF FE little-endian UTF-16. A lone low half, or a high half without
// a following low half, becomes U+FFFD. A complete high and low pair gives the same single
// character as the four-byte UTF-8 sequence.
void InfoTextsTest::halfSurrogatePairsReadAsReplacement_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("line");
    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("lone low half, big-endian") << QByteArray("\xFE\xFF\xDD\x35", 4) << replacement;
    QTest::newRow("high half at the end, little-endian")
        << QByteArray("\xFF\xFEk\0\x3D\xD8", 6) << QString("k") + replacement;
    QTest::newRow("high half before a letter") << QByteArray("\xFF\xFE\x3D\xD8k\0", 6) << replacement + QString("k");
    QTest::newRow("whole pair stays") << QByteArray("\xFF\xFE\x3D\xD8\x11\xDD", 6)
                                      << QString::fromUtf8("\xF0\x9F\x94\x91");
}

// The re-encode check shows that the replacement character survives storing like any other
// character.
void InfoTextsTest::halfSurrogatePairsReadAsReplacement()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, line);
    const QStringList lines = InfoTextForm::decode(stored);
    QCOMPARE(lines, QStringList{line});
    // Stored again, the text reads back unchanged.
    QCOMPARE(InfoTextForm::decode(InfoTextForm::encode(lines)), lines);
}

// Only the leading mark selects the encoding and is dropped. Any following marks stay in the text
// as U+FEFF. For example, three FF FE pairs before "A" leave two marks.
void InfoTextsTest::onlyTheFirstByteOrderMarkGoes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("lines");
    const QString mark(QChar(0xFEFF));
    QTest::newRow("UTF-8, one more mark")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFkey\r\nx") << QStringList{mark + "key", "x"};
    QTest::newRow("UTF-8, a single mark") << QByteArray("\xEF\xBB\xBFkey") << QStringList{"key"};
    QTest::newRow("UTF-16LE, two more marks") << QByteArray("\xFF\xFE\xFF\xFE\xFF\xFE"
                                                            "A\0",
                                                            8)
                                              << QStringList{mark + mark + "A"};
    QTest::newRow("UTF-16BE, one more mark") << QByteArray("\xFE\xFF\xFE\xFF\0B", 6) << QStringList{mark + "B"};
}

// Decoding the rows' bytes gives the expected lines, and encoding those lines then decoding them
// gives the same lines again.
void InfoTextsTest::onlyTheFirstByteOrderMarkGoes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, lines);
    QCOMPARE(InfoTextForm::decode(stored), lines);
    QCOMPARE(InfoTextForm::decode(InfoTextForm::encode(lines)), lines);
}

// Inputs that once broke the information texts, as the fuzzer found them:
// a selector byte, then the text in its stored form.
void InfoTextsTest::fuzzFindingsStayMended()
{
    // Reads one stored fuzzer input, drops its leading selector byte and decodes the rest. qFatal
    // ends the whole run when a file is missing, so an absent fixture cannot pass silently.
    const auto fixture = [](const char* name) {
        QFile file(QStringLiteral(CRYVAULT_FUZZ_DIR "/regressions/info_texts_fuzz/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", name);
        return InfoTextForm::decode(file.readAll().mid(1));
    };
    const QString folder = QStringLiteral("D:\\Cv.1\\RecvFiles\\");
    const QStringList fileLines = fixture("plain-field-outside-folder");
    QVERIFY(!fileLines.isEmpty());
    // Every line's plain field must lie under the dotted folder.
    for (const QString& line : fileLines)
        QVERIFY(InfoTexts::plainFileField(InfoTexts::fileField(line, folder)).startsWith(folder));
    const QString srv = QStringLiteral("/srv/x/");
    const QStringList dotLines = fixture("plain-field-dot-names");
    QVERIFY(!dotLines.isEmpty());
    // For these names the plain field is exactly the folder.
    for (const QString& line : dotLines)
        QCOMPARE(InfoTexts::plainFileField(InfoTexts::fileField(line, srv)), srv);
    const QStringList halfPair = fixture("utf16-lone-surrogate");
    QCOMPARE(halfPair, QStringList{QString(QChar::ReplacementCharacter)});
    QCOMPARE(InfoTextForm::decode(InfoTextForm::encode(halfPair)), halfPair);
    const QStringList marks = fixture("utf16-repeated-byte-order-mark");
    QCOMPARE(marks, QStringList{QString(2, QChar(0xFEFF)) + "A"});
    QCOMPARE(InfoTextForm::decode(InfoTextForm::encode(marks)), marks);
}

// SetupScrambler with no arguments loads the built-in tables and returns an empty message. The
// loop checks that each of the 92 characters maps to one character of the same alphabet and back.
// Ninety-two distinct images make it a permutation, and fewer than 5 characters may map to
// themselves.
void InfoTextsTest::scramblerIsAPermutationOfItsAlphabet()
{
    Scrambler s;
    QCOMPARE(s.SetupScrambler(), QString());
    const QString alphabet = s.plainTable();
    QCOMPARE(alphabet.size(), 92);
    QVERIFY(Scrambler::problemWith(Scrambler::BuiltInPlain, Scrambler::BuiltInSubstitute).isEmpty());
    std::set<char16_t> images;
    int fixedPoints = 0;
    for (QChar c : alphabet) {
        const QString image = s.ScrambleText(c);
        QCOMPARE(image.size(), 1);
        QVERIFY(alphabet.contains(image[0]));
        images.insert(image[0].unicode());
        fixedPoints += image[0] == c;
        QCOMPARE(s.UnscrambleText(image), QString(c));
    }
    QCOMPARE(images.size(), std::size_t(92));
    QVERIFY(fixedPoints < 5);
    QCOMPARE(s.ScrambleText(alphabet).size(), 92);
    QCOMPARE(s.UnscrambleText(s.ScrambleText(alphabet)), alphabet);
    // Case matters: upper and lower case letters have different images.
    QVERIFY(s.ScrambleText("A") != s.ScrambleText("a"));
    const QString packageKey = "QWERTYUIOPASDFGH";
    QCOMPARE(s.ScrambleText(packageKey).size(), 16);
    QCOMPARE(s.UnscrambleText(s.ScrambleText(packageKey)), packageKey);
    QCOMPARE(s.ScrambleText(QString()), QString());
}

// A Scrambler used without SetupScrambler still scrambles. Characters outside its alphabet, such
// as blank, tab, é, backslash and double quote, are dropped rather than kept, so "AB CD" scrambles
// to 4 characters and unscrambles to "ABCD".
void InfoTextsTest::scramblerDropsOtherCharacters()
{
    Scrambler s;
    const QString withBlank = "AB CD";
    const QString scrambled = s.ScrambleText(withBlank);
    QCOMPARE(scrambled.size(), 4);
    QCOMPARE(s.UnscrambleText(scrambled), QString("ABCD"));
    QCOMPARE(s.ScrambleText(QString::fromUtf8("\t\u00e9 \\\"")), QString());
    QCOMPARE(s.UnscrambleText(QString::fromUtf8("\t\u00e9 ")), QString());
}

// Each broken row breaks one rule. short has 91 characters, twice repeats a character, blank puts
// a space into the plain table, and foreign puts a backslash in place of '~' so the two tables
// hold different sets. The reversed plain table is a valid substitute, since it holds the same
// characters once each.
void InfoTextsTest::scramblerRefusesBrokenTables_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("substitute");
    QString swapped = Scrambler::BuiltInPlain;
    std::reverse(swapped.begin(), swapped.end());
    QString twice = Scrambler::BuiltInSubstitute;
    twice[1] = twice[0];
    QString blank = Scrambler::BuiltInPlain;
    blank[5] = u' ';
    QString foreign = Scrambler::BuiltInSubstitute;
    foreign[foreign.indexOf(u'~')] = u'\\';
    QTest::newRow("short") << Scrambler::BuiltInPlain.left(91) << Scrambler::BuiltInSubstitute.left(91);
    QTest::newRow("repeated character") << Scrambler::BuiltInPlain << twice;
    QTest::newRow("blank in the table") << blank << swapped;
    QTest::newRow("different sets") << Scrambler::BuiltInPlain << foreign;
    QTest::newRow("a reversed pair is fine") << Scrambler::BuiltInPlain << swapped;
}

// A refused pair returns a message and leaves both built-in tables in place. The one valid row
// returns early after checking that its substitute table was taken over.
void InfoTextsTest::scramblerRefusesBrokenTables()
{
    QFETCH(QString, plain);
    QFETCH(QString, substitute);
    Scrambler s;
    const QString problem = s.SetupScrambler(plain, substitute);
    if (QString(QTest::currentDataTag()) == "a reversed pair is fine") {
        QCOMPARE(problem, QString());
        QCOMPARE(s.substituteTable(), substitute);
        return;
    }
    QVERIFY(!problem.isEmpty());
    QCOMPARE(s.plainTable(), Scrambler::BuiltInPlain);
    QCOMPARE(s.substituteTable(), Scrambler::BuiltInSubstitute);
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(InfoTextsTest)
#include "InfoTextsTest.moc"
