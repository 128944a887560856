/*
 * Exercises the workbench set-up layer without a window: the EngineSetup functions that turn panel
 * selector positions and key text into engine settings, the PanelLookups functions that find an
 * entry's position by its text, the TextActionRules checks and GCM text handling, and
 * KeyGenerator. Each set-up test feeds a settings struct of selector positions, with -1 for no
 * selection, into one engine and reads the engine back through its getters. Errors surface as
 * exceptions, which errorOf turns into their message text so tests compare messages directly. A
 * test hook forces the random source to fail so the failing path of key generation can be reached.
 */
#include "workbench/EngineSet.h"
#include "workbench/EngineSetup.h"
#include "workbench/KeyGenerator.h"
#include "workbench/PanelLookups.h"
#include "workbench/TextActionRules.h"

#include "crypto/RandomSource.h"

#include <QtTest>

#include <functional>
#include <set>

using namespace cryvault;

namespace {
// Lookups also return this value when no entry matches.
constexpr int None = -1; // a selector with no entry selected

// Turns an enum value into its int so rows can keep expected values in int columns and QCOMPARE
// prints numbers.
template<typename E>
int ord(E value)
{
    return static_cast<int>(value);
}

// Runs action and returns the message of any std::exception it throws, or an empty string if it
// returns normally; other exception types are not caught here.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Adds one int column per name, in the order given, to the current data table.
void addSelectorColumns(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        QTest::addColumn<int>(name);
}
} // namespace

// The set-up tables, the lookups and the text-action rules of the panels,
// without a window. Expected values are the tables' own, written out.
class EngineSetupTest : public QObject {
    Q_OBJECT
private slots:
    void aesTable_data();
    void aesTable();
    void gcmTable_data();
    void gcmTable();
    void speckTable_data();
    void speckTable();
    void salsaTable_data();
    void salsaTable();
    void rsaTable_data();
    void rsaTable();
    void sha3Table_data();
    void sha3Table();
    void sha3ByteCountMustBeAWholeNumber();
    void keysReachTheEnginesOrAreRefused();
    void zipFlagKeepsTheAesKeys();
    void enginesStartAsTheWindowCreatesThem();

    void lookups_data();
    void lookups();
    void keyCheck();
    void generatedKeyLengths_data();
    void generatedKeyLengths();
    void generatedKeysAreCapitalLettersCoveringTheAlphabet();
    void generateFailsWhenTheRandomSourceFails();
    void gcmTagTextLength_data();
    void gcmTagTextLength();
    void gcmSplitAndJoinAreInverse();
};

// Selector positions fill the first three columns and expected enum values the last three;
// positions 0..3 pick modes ECB, CBC, OFB and CTR and formats base32, base64, base64url and hexa.
void EngineSetupTest::aesTable_data()
{
    addSelectorColumns({"mode", "format", "keyLength", "wantMode", "wantFormat", "wantKeyLength"});
    QTest::newRow("ECB base32 128") << 0 << 0 << 0 << ord(TAESType::atECB) << ord(TConvertType::base32)
                                    << ord(TAESKeyLength::kl128);
    QTest::newRow("CBC base64 192") << 1 << 1 << 1 << ord(TAESType::atCBC) << ord(TConvertType::base64)
                                    << ord(TAESKeyLength::kl192);
    QTest::newRow("OFB base64Url 256") << 2 << 2 << 2 << ord(TAESType::atOFB) << ord(TConvertType::base64url)
                                       << ord(TAESKeyLength::kl256);
    // Key-length position 3 is not one of the three lengths and falls back to 128 bits.
    QTest::newRow("CTR hexa, key length other")
        << 3 << 3 << 3 << ord(TAESType::atCTR) << ord(TConvertType::hexa) << ord(TAESKeyLength::kl128);
    // No selection gives the last mode and format, CTR and hexa, and 128 bits.
    QTest::newRow("nothing selected") << None << None << None << ord(TAESType::atCTR) << ord(TConvertType::hexa)
                                      << ord(TAESKeyLength::kl128);
}

void EngineSetupTest::aesTable()
{
    QFETCH(int, mode);
    QFETCH(int, format);
    QFETCH(int, keyLength);
    QFETCH(int, wantMode);
    QFETCH(int, wantFormat);
    QFETCH(int, wantKeyLength);
    TAESEncryption engine;
    // Preset to 192 so the rows that expect 128 prove the setter overwrites the key length rather
    // than leaving it.
    engine.setKeyLength(TAESKeyLength::kl192);
    // An empty key raises no length error here, so only mode, format and key length are under
    // test.
    EngineSetup::SetAESEngine({mode, format, keyLength, QString()}, false, engine);
    QCOMPARE(ord(engine.AType()), wantMode);
    QCOMPARE(ord(engine.outputFormat()), wantFormat);
    QCOMPARE(ord(engine.keyLength()), wantKeyLength);
}

void EngineSetupTest::gcmTable_data()
{
    // For GCM, format position 3 is hexa and the mode selector is not read, so rows pass None for
    // it.
    addSelectorColumns({"format", "keyLength", "wantFormat", "wantKeyLength"});
    QTest::newRow("base32 128") << 0 << 0 << ord(TConvertType::base32) << ord(TAESKeyLength::kl128);
    QTest::newRow("base64 192") << 1 << 1 << ord(TConvertType::base64) << ord(TAESKeyLength::kl192);
    QTest::newRow("base64Url 256") << 2 << 2 << ord(TConvertType::base64url) << ord(TAESKeyLength::kl256);
    QTest::newRow("hexa") << 3 << 2 << ord(TConvertType::hexa) << ord(TAESKeyLength::kl256);
    // Unlike the AES panel, no key length selected means 256 bits here.
    QTest::newRow("nothing selected") << None << None << ord(TConvertType::hexa) << ord(TAESKeyLength::kl256);
}

void EngineSetupTest::gcmTable()
{
    QFETCH(int, format);
    QFETCH(int, keyLength);
    QFETCH(int, wantFormat);
    QFETCH(int, wantKeyLength);
    // Each row runs through both setters with fresh objects: the tag preset to 16 bits and the
    // converter preset to raw show what each setter changes.
    for (const bool decrypting : {false, true}) {
        TAESGCM engine;
        engine.setTagSizeBits(16);
        TConvert convert(TConvertType::raw);
        const AesPanelSettings panel{None, format, keyLength, QString()};
        if (decrypting)
            EngineSetup::SetAESGCMEngineForDecryption(panel, engine);
        else
            EngineSetup::SetAESGCMEngine(panel, false, engine, convert);
        // Either direction sets the tag to 128 bits.
        QCOMPARE(engine.tagSizeBits(), 128);
        QCOMPARE(ord(engine.outputFormat()), wantFormat);
        QCOMPARE(ord(engine.keyLength()), wantKeyLength);
        // Only encryption points the converter at the format.
        QCOMPARE(ord(convert.AType()), decrypting ? ord(TConvertType::raw) : wantFormat);
    }
}

void EngineSetupTest::speckTable_data()
{
    addSelectorColumns({"mode", "format", "keyLength", "wantMode", "wantFormat", "wordBits", "keyWords"});
    // Mode positions 0..2 give ECB, CBC and OFB; key-length positions 0..9 pick word-size and
    // key-word pairs from (16, 4) up to (64, 4).
    const int ECB = ord(TSPECKType::stECB), CBC = ord(TSPECKType::stCBC), OFB = ord(TSPECKType::stOFB);
    const int hexa = ord(TConvertType::hexa), b64 = ord(TConvertType::base64);
    const int b64url = ord(TConvertType::base64url), b32 = ord(TConvertType::base32);
    // The format entries "base32", "base64" and "base64url" select base64,
    // base64url and base32: stored settings depend on that pairing.
    QTest::newRow("(16, 4) hexa ECB") << 0 << 0 << 0 << ECB << hexa << 16 << 4;
    QTest::newRow("(24, 3) 'base32' CBC") << 1 << 1 << 1 << CBC << b64 << 24 << 3;
    QTest::newRow("(24, 4) 'base64' OFB") << 2 << 2 << 2 << OFB << b64url << 24 << 4;
    QTest::newRow("(32, 3) 'base64url'") << 0 << 3 << 3 << ECB << b32 << 32 << 3;
    // Position 4 is the empty format entry, which also gives base32.
    QTest::newRow("(32, 4) empty format entry") << 0 << 4 << 4 << ECB << b32 << 32 << 4;
    QTest::newRow("(48, 2)") << 0 << 0 << 5 << ECB << hexa << 48 << 2;
    QTest::newRow("(48, 3)") << 0 << 0 << 6 << ECB << hexa << 48 << 3;
    QTest::newRow("(64, 2)") << 0 << 0 << 7 << ECB << hexa << 64 << 2;
    QTest::newRow("(64, 3)") << 0 << 0 << 8 << ECB << hexa << 64 << 3;
    QTest::newRow("(64, 4)") << 0 << 0 << 9 << ECB << hexa << 64 << 4;
    // No selection gives OFB, base32 and the largest pair, (64, 4).
    QTest::newRow("nothing selected") << None << None << None << OFB << b32 << 64 << 4;
}

void EngineSetupTest::speckTable()
{
    QFETCH(int, mode);
    QFETCH(int, format);
    QFETCH(int, keyLength);
    QFETCH(int, wantMode);
    QFETCH(int, wantFormat);
    QFETCH(int, wordBits);
    QFETCH(int, keyWords);
    TSPECKEncryption engine;
    EngineSetup::SetSPECKEngine({mode, format, keyLength, QString()}, engine);
    QCOMPARE(ord(engine.AType()), wantMode);
    QCOMPARE(ord(engine.OutputFormat()), wantFormat);
    QCOMPARE(engine.wordBits(), wordBits);
    QCOMPARE(engine.keyWords(), keyWords);
}

void EngineSetupTest::salsaTable_data()
{
    addSelectorColumns({"format", "keyLength", "wantFormat", "wantKeyLength"});
    // Salsa formats follow the same shifted pairing as SPECK, with position 0 as hexa and 4 as the
    // empty entry; key-length position 0 is 128 bits and 1 is 256.
    const int k128 = ord(TSalsaKeyLength::skl128), k256 = ord(TSalsaKeyLength::skl256);
    QTest::newRow("hexa 128") << 0 << 0 << ord(TConvertType::hexa) << k128;
    QTest::newRow("'base32' 256") << 1 << 1 << ord(TConvertType::base64) << k256;
    QTest::newRow("'base64'") << 2 << 1 << ord(TConvertType::base64url) << k256;
    QTest::newRow("'base64Url'") << 3 << 1 << ord(TConvertType::base32) << k256;
    QTest::newRow("empty format entry") << 4 << 0 << ord(TConvertType::base32) << k128;
    // No selection gives base32 and 256 bits.
    QTest::newRow("nothing selected") << None << None << ord(TConvertType::base32) << k256;
}

void EngineSetupTest::salsaTable()
{
    QFETCH(int, format);
    QFETCH(int, keyLength);
    QFETCH(int, wantFormat);
    QFETCH(int, wantKeyLength);
    TSalsaEncryption engine;
    EngineSetup::SetSalsaEngine({format, keyLength, QString()}, engine);
    QCOMPARE(ord(engine.outputFormat()), wantFormat);
    QCOMPARE(ord(engine.keyLength()), wantKeyLength);
}

void EngineSetupTest::rsaTable_data()
{
    // RSA takes key length first: positions 0..2 are 2048, 3072 and 4096 bits, and format
    // positions 0..3 are hexa, base64, base64url and base32.
    addSelectorColumns({"keyLength", "format", "wantKeyLength", "wantFormat"});
    QTest::newRow("2048 hexa") << 0 << 0 << ord(TRSAKeyLength::kl2048) << ord(TConvertType::hexa);
    QTest::newRow("3072 base64") << 1 << 1 << ord(TRSAKeyLength::kl3072) << ord(TConvertType::base64);
    QTest::newRow("4096 base64url") << 2 << 2 << ord(TRSAKeyLength::kl4096) << ord(TConvertType::base64url);
    QTest::newRow("base32") << 0 << 3 << ord(TRSAKeyLength::kl2048) << ord(TConvertType::base32);
    // No selection gives 4096 bits and base32.
    QTest::newRow("nothing selected") << None << None << ord(TRSAKeyLength::kl4096) << ord(TConvertType::base32);
}

void EngineSetupTest::rsaTable()
{
    QFETCH(int, keyLength);
    QFETCH(int, format);
    QFETCH(int, wantKeyLength);
    QFETCH(int, wantFormat);
    TRSAEncSign engine;
    TConvert convert(TConvertType::raw);
    // The setter also points the converter at the chosen format, as the last check shows.
    EngineSetup::SetRSAEngine({keyLength, format}, engine, convert);
    QCOMPARE(ord(engine.keyLength()), wantKeyLength);
    QCOMPARE(ord(engine.outputFormat()), wantFormat);
    QCOMPARE(ord(convert.AType()), wantFormat);
}

void EngineSetupTest::sha3Table_data()
{
    // The selectors are hash type, format, digest length and size, and bytes is the byte-count
    // text; wantVersion follows the size selector, 0 giving 256 and 1 or none giving 512.
    addSelectorColumns({"type", "format", "length", "size", "wantType", "wantFormat", "wantBits", "wantVersion"});
    QTest::addColumn<QString>("bytes");
    const int sha = ord(TSHA3Type::tsha), xof = ord(TSHA3Type::txof);
    QTest::newRow("Classical hexa 224") << 0 << 0 << 0 << 0 << sha << ord(TConvertType::hexa) << 224 << 256 << "256";
    QTest::newRow("base64 256") << 0 << 1 << 1 << 1 << sha << ord(TConvertType::base64) << 256 << 512 << "256";
    // A Classical hash ignores the byte-count text, so the non-numeric "x" raises no error.
    QTest::newRow("base64Url 384") << 0 << 2 << 2 << 0 << sha << ord(TConvertType::base64url) << 384 << 256 << "x";
    QTest::newRow("base32 512") << 0 << 3 << 3 << 0 << sha << ord(TConvertType::base32) << 512 << 256 << "256";
    // With only the type chosen, the digest falls back to 512 bits and the size to 512.
    QTest::newRow("Classical, nothing else selected")
        << 0 << None << None << None << sha << ord(TConvertType::base32) << 512 << 512 << "256";
    // SHAEdit2 counts bytes: the default 256 asks for 2048 bits.
    QTest::newRow("Extended 256 bytes") << 1 << 0 << 0 << 0 << xof << ord(TConvertType::hexa) << 2048 << 256 << "256";
    // Extended length is bytes * 8: "32" gives 256 bits, where the default "256" gives 2048.
    QTest::newRow("Extended 32 bytes SHAKE256")
        << 1 << 0 << 0 << 1 << xof << ord(TConvertType::hexa) << 256 << 512 << "32";
    // No type selected means Extended, and a byte count of "1" gives 8 bits.
    QTest::newRow("type not selected") << None << 0 << 0 << None << xof << ord(TConvertType::hexa) << 8 << 512 << "1";
}

void EngineSetupTest::sha3Table()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(int, length);
    QFETCH(int, size);
    QFETCH(QString, bytes);
    QFETCH(int, wantType);
    QFETCH(int, wantFormat);
    QFETCH(int, wantBits);
    QFETCH(int, wantVersion);
    TSHA3Hash engine;
    // Settings go in selector order: type, format, length, size, then the byte-count text.
    EngineSetup::SetSHA3Engine({type, format, length, size, bytes}, engine);
    QCOMPARE(ord(engine.AType()), wantType);
    QCOMPARE(ord(engine.outputFormat()), wantFormat);
    QCOMPARE(engine.hashSizeBits(), wantBits);
    QCOMPARE(engine.version(), wantVersion);
}

void EngineSetupTest::sha3ByteCountMustBeAWholeNumber()
{
    // In Extended mode each text must be refused: not a number, empty, not whole, and more digits
    // than an int holds; the message must quote the text, so for the empty one only the refusal
    // itself is proved.
    for (const char* text : {"abc", "", "2.5", "999999999999"}) {
        TSHA3Hash engine;
        const QString error = errorOf([&] { EngineSetup::SetSHA3Engine({1, 0, 0, 0, QString(text)}, engine); });
        QVERIFY2(!error.isEmpty(), text);
        QVERIFY2(error.contains(QLatin1String(text)), qPrintable(error));
    }
}

void EngineSetupTest::keysReachTheEnginesOrAreRefused()
{
    EngineSet engines;
    // 192 bits asks for 24 characters.
    QCOMPARE(errorOf([&] {
                 // AES position 1 is 192 bits, so a 16-character key is refused with the required
                 // count, 192 / 8 = 24.
                 EngineSetup::SetAESEngine({0, 0, 1, QString(16, 'K')}, false, engines.AESEncryption1);
             }),
             QString("Keylength incorrect, must be 24"));
    // With the right length the key reaches the engine unchanged as UTF-16.
    EngineSetup::SetAESEngine({0, 0, 1, QString(24, 'K')}, false, engines.AESEncryption1);
    QCOMPARE(engines.AESEncryption1.key(), std::u16string(24, u'K'));

    // Keys are taken as typed, blanks included.
    const QString padded = QStringLiteral(" ABCDEFGHIJKLMN ");
    // A 16-character key with a leading and trailing space fits 128 bits at position 0 and is
    // stored with its spaces.
    EngineSetup::SetAESGCMEngine({0, 0, 0, padded}, false, engines.AESGCM1, engines.Convert1);
    QCOMPARE(engines.AESGCM1.key(), padded.toStdU16String());

    QCOMPARE(errorOf([&] {
                 // SPECK position 6 is (48, 3), so 48 * 3 / 8 = 18 characters are required.
                 EngineSetup::SetSPECKEngine({0, 0, 6, QString(16, 'S')}, engines.SPECKEncryption1);
             }),
             QString("Keylength incorrect, must be 18"));
    EngineSetup::SetSPECKEngine({0, 0, 6, QString(18, 'S')}, engines.SPECKEncryption1);
    QCOMPARE(engines.SPECKEncryption1.key(), std::u16string(18, u'S'));

    QCOMPARE(errorOf([&] {
                 // Salsa position 1 needs 32 characters; position 0 accepts the same 16.
                 EngineSetup::SetSalsaEngine({0, 1, QString(16, 'L')}, engines.SalsaEncryption1);
             }),
             QString("Keylength incorrect, must be 32"));
    EngineSetup::SetSalsaEngine({0, 0, QString(16, 'L')}, engines.SalsaEncryption1);
    QCOMPARE(engines.SalsaEncryption1.key(), std::u16string(16, u'L'));
}

void EngineSetupTest::zipFlagKeepsTheAesKeys()
{
    EngineSet engines;
    // P keys go in first; with the flag true both AES setters ignore the Q keys, so the P keys
    // stay.
    EngineSetup::SetAESEngine({0, 0, 0, QString(16, 'P')}, false, engines.AESEncryption1);
    EngineSetup::SetAESGCMEngine({0, 0, 0, QString(16, 'P')}, false, engines.AESGCM1, engines.Convert1);

    EngineSetup::SetAESEngine({0, 0, 0, QString(16, 'Q')}, true, engines.AESEncryption1);
    EngineSetup::SetAESGCMEngine({0, 0, 0, QString(16, 'Q')}, true, engines.AESGCM1, engines.Convert1);
    QCOMPARE(engines.AESEncryption1.key(), std::u16string(16, u'P'));
    QCOMPARE(engines.AESGCM1.key(), std::u16string(16, u'P'));

    // GCM decryption applies the panel's key whatever the flag says.
    EngineSetup::SetAESGCMEngineForDecryption({0, 0, 0, QString(16, 'Q')}, engines.AESGCM1);
    QCOMPARE(engines.AESGCM1.key(), std::u16string(16, u'Q'));
}

void EngineSetupTest::enginesStartAsTheWindowCreatesThem()
{
    // A fresh EngineSet starts with AES at 192 bits, a 16-bit GCM tag and zero IV length, Salsa
    // without legacy counters and a PSS salt length of zero; gcmTable and aesTable preset the same
    // values.
    EngineSet engines;
    QCOMPARE(engines.AESEncryption1.keyLength(), TAESKeyLength::kl192);
    QCOMPARE(engines.AESGCM1.tagSizeBits(), 16);
    QCOMPARE(engines.AESGCM1.IVLength(), 0);
    QCOMPARE(engines.SalsaEncryption1.legacyCounters(), false);
    QCOMPARE(engines.RSAEncSign1.pssSaltLen(), 0);
}

void EngineSetupTest::lookups_data()
{
    // Each row names the lookup, the entry text, the algorithm name and the expected position, or
    // None for no match.
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("position");
    QTest::newRow("AES mode") << "mode"
                              << "OFB"
                              << "AES" << 2;
    QTest::newRow("GCM mode") << "mode"
                              << "CTR"
                              << "AES GCM" << 3;
    QTest::newRow("Salsa mode order") << "mode"
                                      << "CBC"
                                      << "Salsa" << 0;
    // Mode lists differ by algorithm: SPECK's has no CTR entry and Salsa's starts with CBC.
    QTest::newRow("SPECK has no CTR") << "mode"
                                      << "CTR"
                                      << "SPECK" << None;
    QTest::newRow("RSA type") << "mode"
                              << "v1.5"
                              << "RSA" << 1;
    QTest::newRow("SHA3 type") << "mode"
                               << "Extended"
                               << "SHA3" << 1;
    // Matching is exact: case and trailing blanks count, and the algorithm name must be spelled as
    // listed, with the space in "AES GCM".
    QTest::newRow("case-sensitive") << "mode"
                                    << "ofb"
                                    << "AES" << None;
    QTest::newRow("untrimmed") << "mode"
                               << "OFB "
                               << "AES" << None;
    QTest::newRow("unknown algorithm") << "mode"
                                       << "OFB"
                                       << "AESGCM" << None;
    QTest::newRow("AES base64Url") << "format"
                                   << "base64Url"
                                   << "AES" << 2;
    QTest::newRow("SPECK base64url") << "format"
                                     << "base64url"
                                     << "SPECK" << 3;
    // The spelling of base64url differs by list: SPECK's entry is all lower case, while AES and
    // Salsa use a capital U.
    QTest::newRow("SPECK spells it base64url") << "format"
                                               << "base64Url"
                                               << "SPECK" << None;
    QTest::newRow("Salsa spells it base64Url") << "format"
                                               << "base64Url"
                                               << "Salsa" << 3;
    QTest::newRow("SPECK empty entry") << "format"
                                       << ""
                                       << "SPECK" << 4;
    // SPECK has an empty format entry at position 4; AES has none.
    QTest::newRow("AES has no empty entry") << "format"
                                            << ""
                                            << "AES" << None;
    QTest::newRow("RSA base32") << "format"
                                << "base32"
                                << "RSA" << 3;
    QTest::newRow("SHA3 hexa") << "format"
                               << "hexa"
                               << "SHA3" << 0;
    QTest::newRow("AES 192") << "keyLength"
                             << "192"
                             << "AES GCM" << 1;
    QTest::newRow("SPECK pair") << "keyLength"
                                << "(48, 3)"
                                << "SPECK" << 6;
    QTest::newRow("Salsa 256") << "keyLength"
                               << "256"
                               << "Salsa" << 1;
    // RSA key lengths match by bare number and SHA3's by the whole "N bits" text; a prefix or the
    // other form finds nothing.
    QTest::newRow("RSA bare number") << "keyLength"
                                     << "3072"
                                     << "RSA" << 1;
    QTest::newRow("RSA whole entry") << "keyLength"
                                     << "3072 bits"
                                     << "RSA" << None;
    QTest::newRow("RSA 4096") << "keyLength"
                              << "4096"
                              << "RSA" << 2;
    QTest::newRow("RSA prefix only") << "keyLength"
                                     << "409"
                                     << "RSA" << None;
    QTest::newRow("SHA3 whole entry") << "keyLength"
                                      << "256 bits"
                                      << "SHA3" << 1;
    QTest::newRow("SHA3 bare number") << "keyLength"
                                      << "256"
                                      << "SHA3" << None;
}

void EngineSetupTest::lookups()
{
    QFETCH(QString, lookup);
    QFETCH(QString, text);
    QFETCH(QString, algorithm);
    QFETCH(int, position);
    // The lookup column picks one of the three find functions, which share a signature so the
    // conditional yields a single function pointer.
    const auto find = lookup == "mode" ? FindModeIndex : lookup == "format" ? FindFormatIndex : FindKeyLengthIndex;
    QCOMPARE(find(text, algorithm), position);
}

void EngineSetupTest::keyCheck()
{
    // A key counts as entered only if something other than blanks remains; surrounding blanks do
    // not disqualify it.
    QVERIFY(!TextActionRules::keyEntered(QString()));
    QVERIFY(!TextActionRules::keyEntered(QStringLiteral("   ")));
    QVERIFY(!TextActionRules::keyEntered(QStringLiteral(" \t ")));
    QVERIFY(TextActionRules::keyEntered(QStringLiteral(" k ")));
}

void EngineSetupTest::generatedKeyLengths_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("characters");
    // AES needs 16, 24 or 32 characters for positions 0..2, that is, the bit length over 8.
    const int aes[] = {16, 24, 32};
    for (int i = 0; i < 3; ++i)
        QTest::addRow("AES %d", i) << "AES" << i << aes[i];
    // No selection asks for 32 characters on every panel.
    QTest::newRow("AES none") << "AES" << None << 32;
    // SPECK needs word bits times key words over 8 for each pair, e.g. (24, 3) gives 9 and (48, 3)
    // gives 18.
    const int speck[] = {8, 9, 12, 12, 16, 12, 18, 16, 24, 32};
    for (int i = 0; i < 10; ++i)
        QTest::addRow("SPECK %d", i) << "SPECK" << i << speck[i];
    QTest::newRow("SPECK none") << "SPECK" << None << 32;
    QTest::newRow("Salsa 128") << "Salsa" << 0 << 16;
    QTest::newRow("Salsa 256") << "Salsa" << 1 << 32;
    QTest::newRow("Salsa none") << "Salsa" << None << 32;
}

void EngineSetupTest::generatedKeyLengths()
{
    QFETCH(QString, panel);
    QFETCH(int, position);
    QFETCH(int, characters);
    // The panel column chooses which length function runs; the generated key must then have
    // exactly that many characters.
    const int length = panel == "AES" ? KeyGenerator::aesKeyCharacters(position)
        : panel == "SPECK"            ? KeyGenerator::speckKeyCharacters(position)
                                      : KeyGenerator::salsaKeyCharacters(position);
    QCOMPARE(length, characters);
    QCOMPARE(KeyGenerator::generateKey(length).size(), characters);
}

void EngineSetupTest::generatedKeysAreCapitalLettersCoveringTheAlphabet()
{
    std::set<QChar> seen;
    // 40 keys of 32 characters give 1280 letters, each checked to be a capital A to Z.
    for (int i = 0; i < 40; ++i) {
        const QString key = KeyGenerator::generateKey(32);
        for (QChar letter : key) {
            QVERIFY2(letter >= u'A' && letter <= u'Z', qPrintable(key));
            seen.insert(letter);
        }
    }
    // 1280 letters miss one of 26 with a probability below 1e-20.
    QCOMPARE(seen.size(), std::size_t{26});
    // Two fresh keys differ; with 26^32 possible keys an equal pair is practically impossible.
    QVERIFY(KeyGenerator::generateKey(32) != KeyGenerator::generateKey(32));
}

void EngineSetupTest::generateFailsWhenTheRandomSourceFails()
{
    // The hook is turned off again before the check, so a failing QVERIFY2 cannot leave the random
    // source failing for later tests.
    testhooks::forceRandomFailure(true);
    const QString error = errorOf([] { KeyGenerator::generateKey(16); });
    testhooks::forceRandomFailure(false);
    QVERIFY2(error.startsWith("error : "), qPrintable(error));
}

void EngineSetupTest::gcmTagTextLength_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("characters");
    // GCM format positions are 0 base32, 1 base64, 2 base64url and 3 hexa; the counts match a
    // 16-byte tag: 32 hex digits, 24 padded base64 characters and 32 padded base32 ones.
    QTest::newRow("hexa") << 3 << 32;
    QTest::newRow("base32") << 0 << 32;
    QTest::newRow("base64") << 1 << 24;
    QTest::newRow("base64Url") << 2 << 24;
}

void EngineSetupTest::gcmTagTextLength()
{
    QFETCH(int, format);
    QFETCH(int, characters);
    EngineSet engines;
    // The setter points Convert1 at the format, and tagTextLength reads only the converter.
    EngineSetup::SetAESGCMEngine({0, format, 0, QString()}, false, engines.AESGCM1, engines.Convert1);
    QCOMPARE(TextActionRules::tagTextLength(engines.Convert1), characters);
}

void EngineSetupTest::gcmSplitAndJoinAreInverse()
{
    const QString text = QStringLiteral("0123456789ABCDEF0123456789ABCDEFtail");
    // With tag length 32, the first 32 characters are the tag and the rest is the text; joining
    // them restores the input.
    const auto parts = TextActionRules::splitGcmText(text, 32);
    QCOMPARE(parts.tag, text.left(32));
    QCOMPARE(parts.text, QString("tail"));
    QCOMPARE(TextActionRules::joinGcmText(parts.tag, parts.text), text);
    // An input shorter than the tag length still round-trips through split and join.
    const auto shortParts = TextActionRules::splitGcmText(QStringLiteral("abc"), 32);
    QCOMPARE(TextActionRules::joinGcmText(shortParts.tag, shortParts.text), QString("abc"));
}

QTEST_GUILESS_MAIN(EngineSetupTest)
#include "EngineSetupTest.moc"
