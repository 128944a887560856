// Each entry of the AES panel's selectors followed from end to end: the text
// the user picks, the engine value the panel's set-up gives for it, the
// command line's name for the same choice, and the bytes both encrypt to. A
// table that drifted in one of the three places shows here as differing
// ciphertexts; one entry is also pinned to the published AES vector.
#include "workbench/EngineSetup.h"
#include "workbench/SelectorEntries.h"
#include "TestPaths.h"

#include "cli/CliRunner.h"

#include "crypto/aes/AesEncryption.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

using namespace cryvault;

namespace {

// Sixteen characters, the length of a 128-bit key; longer keys are cut from this key repeated.
const QString Key16 = QStringLiteral("0123456789abcdef");
const QString Iv16 = QStringLiteral("fedcba9876543210");
// Thirty-two characters of plaintext, shared by the window engine and the command line.
const QString Plain = QStringLiteral("selector vector, two blocks long");

enum class Selector { Mode, Format, KeyLength };

// The panel's settings with one selector set to the entry with this text;
// the others at CBC, hexa, 128.
AesPanelSettings settingsWith(Selector selector, const QString& entry, int& position)
{
    AesPanelSettings panel;
    panel.mode = int(SelectorEntries::modes(Algorithm::AES).indexOf(QStringLiteral("CBC")));
    panel.format = int(SelectorEntries::formats(Algorithm::AES).indexOf(QStringLiteral("hexa")));
    panel.keyLength = int(SelectorEntries::keyLengths(Algorithm::AES).indexOf(QStringLiteral("128")));
    panel.key = Key16;
    switch (selector) {
    case Selector::Mode: position = panel.mode = int(SelectorEntries::modes(Algorithm::AES).indexOf(entry)); break;
    case Selector::Format:
        position = panel.format = int(SelectorEntries::formats(Algorithm::AES).indexOf(entry));
        break;
    case Selector::KeyLength:
        position = panel.keyLength = int(SelectorEntries::keyLengths(Algorithm::AES).indexOf(entry));
        panel.key = Key16.repeated(2).left(entry.toInt() / 8);
        break;
    }
    return panel;
}

std::string text(const QString& s)
{
    // Converts to UTF-8 for the command line's string arguments.
    return s.toStdString();
}

} // namespace

class SelectorChainTest : public QObject {
    Q_OBJECT
private slots:
    void entryEngineValueAndCommandLineAgree_data();
    void entryEngineValueAndCommandLineAgree();
    void everyModeEntryEncryptsDifferently();
    void ecbEntryGivesThePublishedVector();
};

// Each row pairs a selector entry with the engine enum value it must produce and the command
// line's option and value. The window entry "base64Url" corresponds to the command line name
// "base64url".
void SelectorChainTest::entryEngineValueAndCommandLineAgree_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("engineValue");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("cliName");

    const auto mode = int(Selector::Mode);
    QTest::newRow("mode ECB") << mode << "ECB" << int(TAESType::atECB) << "--mode"
                              << "ecb";
    QTest::newRow("mode CBC") << mode << "CBC" << int(TAESType::atCBC) << "--mode"
                              << "cbc";
    QTest::newRow("mode OFB") << mode << "OFB" << int(TAESType::atOFB) << "--mode"
                              << "ofb";
    QTest::newRow("mode CTR") << mode << "CTR" << int(TAESType::atCTR) << "--mode"
                              << "ctr";
    const auto format = int(Selector::Format);
    QTest::newRow("format base32") << format << "base32" << int(TConvertType::base32) << "--format"
                                   << "base32";
    QTest::newRow("format base64") << format << "base64" << int(TConvertType::base64) << "--format"
                                   << "base64";
    QTest::newRow("format base64Url") << format << "base64Url" << int(TConvertType::base64url) << "--format"
                                      << "base64url";
    QTest::newRow("format hexa") << format << "hexa" << int(TConvertType::hexa) << "--format"
                                 << "hexa";
    const auto length = int(Selector::KeyLength);
    QTest::newRow("key 128") << length << "128" << int(TAESKeyLength::kl128) << "--keylen"
                             << "128";
    QTest::newRow("key 192") << length << "192" << int(TAESKeyLength::kl192) << "--keylen"
                             << "192";
    QTest::newRow("key 256") << length << "256" << int(TAESKeyLength::kl256) << "--keylen"
                             << "256";
}

void SelectorChainTest::entryEngineValueAndCommandLineAgree()
{
    QFETCH(int, selector);
    QFETCH(QString, entry);
    QFETCH(int, engineValue);
    QFETCH(QString, option);
    QFETCH(QString, cliName);

    int position = -1;
    const AesPanelSettings panel = settingsWith(Selector(selector), entry, position);
    QVERIFY2(position >= 0, qPrintable("the selector has no entry " + entry));
    TAESEncryption engine;
    EngineSetup::SetAESEngine(panel, false, engine);
    // Only the engine property that this selector controls is compared.
    switch (Selector(selector)) {
    case Selector::Mode: QCOMPARE(int(engine.AType()), engineValue); break;
    case Selector::Format: QCOMPARE(int(engine.outputFormat()), engineValue); break;
    case Selector::KeyLength: QCOMPARE(int(engine.keyLength()), engineValue); break;
    }

    // The same choice on the command line, with the panel's other settings.
    std::vector<std::string> args{"aes", "encrypt", "--mode", "cbc", "--format", "hexa", "--keylen", "128"};
    // Option names sit at even indexes 2, 4 and 6, and the value after the matching option is
    // replaced. For example, "--keylen" with "256" overwrites the "128" that follows it.
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == text(option))
            args[i + 1] = text(cliName);
    }
    // The panel's key is passed, so key-length rows use the same resized key on both sides.
    args.insert(args.end(), {"--key", text(panel.key), "--iv", text(Iv16), "--text", text(Plain)});
    const CliRun cli = run(args);
    QCOMPARE(cli.status, 0);

    // A user-defined IV makes the window engine use Iv16, the same IV given to the command line
    // with --iv.
    engine.setIVMode(TIVMode::userdefined);
    engine.setIV(Iv16.toStdU16String());
    const QString windowCipher = QString::fromStdU16String(engine.Encrypt(Plain.toStdU16String()));
    QVERIFY(!windowCipher.isEmpty());
    // Trimming drops the whitespace around the command line's printed output before the
    // comparison.
    QCOMPARE(QString::fromStdString(cli.out).trimmed(), windowCipher);
}

// A position that fell back to another mode would give two entries the same
// ciphertext.
void SelectorChainTest::everyModeEntryEncryptsDifferently()
{
    QStringList ciphers;
    // Each mode entry is encrypted with the same key, IV and text; a repeated ciphertext fails at
    // that entry.
    for (const QString& entry : SelectorEntries::modes(Algorithm::AES)) {
        int position = -1;
        TAESEncryption engine;
        EngineSetup::SetAESEngine(settingsWith(Selector::Mode, entry, position), false, engine);
        engine.setIVMode(TIVMode::userdefined);
        engine.setIV(Iv16.toStdU16String());
        const QString cipher = QString::fromStdU16String(engine.Encrypt(Plain.toStdU16String()));
        QVERIFY2(!ciphers.contains(cipher), qPrintable(entry + " encrypts as another mode does"));
        ciphers << cipher;
    }
    // Four mode entries are expected: ECB, CBC, OFB and CTR.
    QCOMPARE(ciphers.size(), 4);
}

// FIPS 197, appendix C.1: AES-128 of 00112233445566778899aabbccddeeff under
// the key 000102030405060708090a0b0c0d0e0f.
void SelectorChainTest::ecbEntryGivesThePublishedVector()
{
    const QByteArray expected = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // The key bytes 00 to 0f, each held as one UTF-16 code unit.
    std::u16string key;
    for (int b = 0; b < 16; ++b)
        key += char16_t(b);

    int position = -1;
    AesPanelSettings panel = settingsWith(Selector::Mode, QStringLiteral("ECB"), position);
    panel.key = QString::fromStdU16String(key);
    TAESEncryption engine;
    EngineSetup::SetAESEngine(panel, false, engine);
    // The engine is set to noUni, and each plaintext byte is widened to one char16_t, so the
    // published bytes go in unchanged.
    engine.setUnicode(TUnicode::noUni);
    std::u16string plainText;
    for (char c : plain)
        plainText += char16_t(static_cast<unsigned char>(c));
    // The output is hex, since settingsWith leaves the format at hexa. Only the first 16-byte
    // block is compared; anything that follows is not checked.
    const QByteArray windowBytes = QByteArray::fromHex(QString::fromStdU16String(engine.Encrypt(plainText)).toLatin1());
    QCOMPARE(windowBytes.left(16), expected);

    QTemporaryDir dir;
    const QString in = dir.filePath("plain.bin");
    const QString out = dir.filePath("cipher.bin");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(plain);
    file.close();
    // The same vector through the command line, with a hex key and files in and out, so the raw
    // output bytes are compared.
    const CliRun cli = run({"aes", "encrypt", "--mode", "ecb", "--keylen", "128", "--key-hex",
                            "000102030405060708090a0b0c0d0e0f", "--in", text(in), "--out", text(out)});
    QCOMPARE(cli.status, 0);
    QFile cipher(out);
    QVERIFY(cipher.open(QIODevice::ReadOnly));
    QCOMPARE(cipher.readAll().left(16), expected);
}

QTEST_GUILESS_MAIN(SelectorChainTest)
#include "SelectorChainTest.moc"
