// One information text per panel, written out byte for byte by hand from the
// format's line tables: the writer must produce exactly these bytes and the
// reader must take them apart into the same panel. A writer and a reader that
// only agree with each other could both have drifted from the format.
#include "exchange/InfoTexts.h"
#include "PanelInfoBuilders.h"
#include "workbench/Algorithm.h"
#include "zip/InfoTextForm.h"

#include <QtTest>

#include <functional>
#include <variant>

namespace {

// The receiving folder handed to every reader. Each expected panel below has its file fields
// rewritten into this folder, for example "C:\Users\ann\report.pdf.enc" is expected back as Folder
// + "report.pdf.enc".
const QString Folder = QStringLiteral("D:\\Cv\\RecvFiles\\");

using PanelState = std::variant<SymmetricInfo, RsaInfo, Sha3Info>;

// One row of both tests. The writer test turns written into bytes and compares them with stored.
// The reader test decodes stored and compares the panel it gets with expected. Both tests must
// agree on which variant alternative the algorithm uses, because std::get throws on a mismatch.
struct Sample {
    const char* name;
    Algorithm algorithm;
    PanelState written;  // the panel the writer reads
    QByteArray stored;   // the stored form, CR LF after every line, code page 1252
    PanelState expected; // what the reader makes of the stored form
};

// Builds the panel a reader is expected to make from a written one. It keeps every setting and
// moves the file names into Folder. The plain name is the encrypted name without its last
// extension, supplied by the caller. An empty tagName gives an empty tag file, as for the layouts
// without a tag file line.
SymmetricInfo received(SymmetricInfo s, const QString& encryptedName, const QString& plainName,
                       const QString& tagName = {})
{
    s.encryptedFile = Folder + encryptedName;
    s.plainFile = Folder + plainName;
    s.tagFile = tagName.isEmpty() ? QString() : Folder + tagName;
    return s;
}

// The RSA panel as written. The empty private key becomes the empty sixth stored line. The
// untouched encryptedText is written as the count "0". The key file lies outside Folder, so the
// reader must rewrite it.
RsaInfo rsa()
{
    RsaInfo r;
    r.keyLength = 1; // 3072 bits
    r.format = 1;    // base64
    r.type = 1;      // v1.5
    r.modulus = QStringLiteral("wL9xM0d");
    r.privateKey = QString();
    r.publicExponent = QStringLiteral("AQAB");
    r.textToSign = {QStringLiteral("sign me"), QStringLiteral("twice")};
    r.signature = {QStringLiteral("c2ln")};
    r.keyFile = QStringLiteral("C:\\keys\\bob.pem");
    return r;
}

// Sets the fields in the order of its parameters, so that each SHA3 sample fits in one expression.
Sha3Info sha3(int type, int format, int length, int size, const QString& outputBytes, const QStringList& text,
              const QStringList& textHash, const QStringList& fileHash, const QString& file)
{
    Sha3Info s;
    s.type = type;
    s.format = format;
    s.length = length;
    s.size = size;
    s.outputBytes = outputBytes;
    s.text = text;
    s.textHash = textHash;
    s.fileHash = fileHash;
    s.file = file;
    return s;
}

// Built once on the first call and shared by both tests. A row's index is its position in this
// list, so addRows and the test bodies see the same order.
const QList<Sample>& samples()
{
    static const QList<Sample> all = [] {
        QList<Sample> list;
        // A key with a character of the code page: stored as the one byte E9.
        const SymmetricInfo aes = symmetric(1, 1, 2, QStringLiteral("my key \u00e9"),
                                            {QStringLiteral("U2FsdGVk"), QStringLiteral("X19zYWx0")},
                                            QStringLiteral("C:\\Users\\ann\\report.pdf.enc"));
        // AES has no count line before its encrypted text. The lines run name, mode, format, key
        // length, key, the two text lines, then the file. The reader's panel differs from the
        // written one only in its file fields.
        list << Sample{"AES", Algorithm::AES, aes,
                       QByteArray("AES\r\nCBC\r\nbase64\r\n256\r\nmy key \xE9\r\nU2FsdGVk\r\nX19zYWx0\r\n"
                                  "C:\\Users\\ann\\report.pdf.enc\r\n"),
                       received(aes, "report.pdf.enc", "report.pdf")};

        // Panel for the AES GCM sample; its text and tag memos are each preceded by a count line
        // when written.
        const SymmetricInfo gcm = symmetric(3, 3, 0, QStringLiteral("00112233"),
                                            {QStringLiteral("a1b2"), QStringLiteral("c3d4"), QStringLiteral("e5")},
                                            QStringLiteral("/home/ann/x.tar.gz.enc"), {QStringLiteral("7f7f")},
                                            QStringLiteral("/home/ann/x.tar.gz.enc.tag"));
        // AES GCM writes the counts "3" and "1" before the text and tag lines, and the tag file
        // line after the encrypted file. Both file lines are expected back inside Folder.
        list << Sample{
            "AES GCM", Algorithm::AESGCM, gcm,
            QByteArray("AES GCM\r\nCTR\r\nhexa\r\n128\r\n00112233\r\n3\r\na1b2\r\nc3d4\r\ne5\r\n1\r\n7f7f\r\n"
                       "/home/ann/x.tar.gz.enc\r\n/home/ann/x.tar.gz.enc.tag\r\n"),
            received(gcm, "x.tar.gz.enc", "x.tar.gz", "x.tar.gz.enc.tag")};

        // No encrypted text: six lines, the file on line 6.
        const SymmetricInfo speck = symmetric(2, 3, 1, QStringLiteral("k"), {}, QStringLiteral("D:\\a\\b.enc"));
        // The key length is stored as selector text rather than as a number. The plain name "b"
        // comes from dropping ".enc" from "b.enc".
        list << Sample{"SPECK", Algorithm::SPECK, speck,
                       QByteArray("SPECK\r\nOFB\r\nbase64url\r\n(24, 3)\r\nk\r\nD:\\a\\b.enc\r\n"),
                       received(speck, "b.enc", "b")};

        const SymmetricInfo salsa = symmetric(1, 1, 1, QStringLiteral("salsa key"), {QStringLiteral("MFRGG===")},
                                              QStringLiteral("notes.txt.enc"));
        // The file line has no folder part; the reader still prefixes it with Folder.
        list << Sample{"Salsa", Algorithm::Salsa, salsa,
                       QByteArray("Salsa\r\nCTR\r\nbase32\r\n256\r\nsalsa key\r\nMFRGG===\r\nnotes.txt.enc\r\n"),
                       received(salsa, "notes.txt.enc", "notes.txt")};

        // The expected RSA panel differs from the written one only in its key file.
        RsaInfo rsaReceived = rsa();
        rsaReceived.keyFile = Folder + "bob.pem";
        list << Sample{"RSA", Algorithm::RSA, rsa(),
                       QByteArray("RSA\r\n3072 bits\r\nbase64\r\nv1.5\r\nwL9xM0d\r\n\r\nAQAB\r\n0\r\n2\r\nsign me\r\n"
                                  "twice\r\n1\r\nc2ln\r\nC:\\keys\\bob.pem\r\n"),
                       rsaReceived};

        // Classical: single blanks stand for the extended size and length.
        list << Sample{
            "SHA3 Classical", Algorithm::SHA3,
            sha3(0, 2, 2, 1, QStringLiteral("99"), {QStringLiteral("hash me")}, {QStringLiteral("abc")}, {},
                 QStringLiteral("/tmp/photo.jpg")),
            QByteArray("SHA3\r\nClassical\r\nbase64Url\r\n384 bits\r\n \r\n \r\n1\r\nhash me\r\n1\r\nabc\r\n0\r\n"
                       "/tmp/photo.jpg\r\n"),
            sha3(0, 2, 2, 0, QStringLiteral(" "), {QStringLiteral("hash me")}, {QStringLiteral("abc")}, {},
                 Folder + "photo.jpg")};
        // Unlike the Classical row, whose reader gives size 0 and outputBytes " " in place of the
        // written 1 and "99", the Extended row writes "512" and "64" and reads both back
        // unchanged.
        list << Sample{
            "SHA3 Extended", Algorithm::SHA3,
            sha3(1, 0, 1, 1, QStringLiteral("64"), {}, {}, {QStringLiteral("ff00")}, QStringLiteral("C:\\p\\a.bin")),
            QByteArray("SHA3\r\nExtended\r\nhexa\r\n256 bits\r\n512\r\n64\r\n0\r\n0\r\n1\r\nff00\r\nC:\\p\\a.bin\r\n"),
            sha3(1, 0, 1, 1, QStringLiteral("64"), {}, {}, {QStringLiteral("ff00")}, Folder + "a.bin")};
        return list;
    }();
    return all;
}

QStringList write(Algorithm algorithm, const PanelState& panel)
{
    QStringList memo4{algorithmName(algorithm)};
    switch (algorithm) {
    case Algorithm::AES: WriteAESInfo(std::get<SymmetricInfo>(panel), memo4); break;
    case Algorithm::AESGCM: WriteAESGCMInfo(std::get<SymmetricInfo>(panel), memo4); break;
    case Algorithm::SPECK: WriteSPECKInfo(std::get<SymmetricInfo>(panel), memo4); break;
    case Algorithm::Salsa: WriteSalsaInfo(std::get<SymmetricInfo>(panel), memo4); break;
    case Algorithm::RSA: WriteRSAInfo(std::get<RsaInfo>(panel), memo4); break;
    case Algorithm::SHA3: WriteSHA3Info(std::get<Sha3Info>(panel), memo4); break;
    }
    return memo4;
}

// The reader's message (empty on success) and the panel it filled.
std::pair<QString, PanelState> read(Algorithm algorithm, const QStringList& memo3)
{
    // Each branch reads into a freshly constructed panel, so nothing from a previous row can leak
    // into the comparison.
    switch (algorithm) {
    case Algorithm::AES:
    case Algorithm::AESGCM:
    case Algorithm::SPECK:
    case Algorithm::Salsa: {
        SymmetricInfo panel;
        // The four symmetric readers share one signature, so the conditional chain yields a single
        // function pointer.
        const auto reader = algorithm == Algorithm::AES ? ReadAESInfo
            : algorithm == Algorithm::AESGCM            ? ReadAESGCMInfo
            : algorithm == Algorithm::SPECK             ? ReadSPECKInfo
                                                        : ReadSalsaInfo;
        const QString message = reader(memo3, Folder, panel);
        return {message, panel};
    }
    case Algorithm::RSA: {
        RsaInfo panel;
        const QString message = ReadRSAInfo(memo3, Folder, panel);
        return {message, panel};
    }
    case Algorithm::SHA3: {
        Sha3Info panel;
        const QString message = ReadSHA3Info(memo3, Folder, panel);
        return {message, panel};
    }
    }
    // Reached only for a value outside the six enumerators. It returns an empty message and a
    // variant holding a default SymmetricInfo.
    return {};
}

// Field by field, so that a failure names what differs.
void compareSymmetric(const SymmetricInfo& got, const SymmetricInfo& want)
{
    // A failing QCOMPARE returns from this helper only. The test is still marked failed, and the
    // failure names the first field that differs.
    QCOMPARE(got.mode, want.mode);
    QCOMPARE(got.format, want.format);
    QCOMPARE(got.keyLength, want.keyLength);
    QCOMPARE(got.key, want.key);
    QCOMPARE(got.encryptedText, want.encryptedText);
    QCOMPARE(got.tagText, want.tagText);
    QCOMPARE(got.encryptedFile, want.encryptedFile);
    QCOMPARE(got.plainFile, want.plainFile);
    QCOMPARE(got.tagFile, want.tagFile);
}

// Every RSA field, including encryptedText, which the sample leaves empty on both sides.
void compareRsa(const RsaInfo& got, const RsaInfo& want)
{
    QCOMPARE(got.keyLength, want.keyLength);
    QCOMPARE(got.format, want.format);
    QCOMPARE(got.type, want.type);
    QCOMPARE(got.modulus, want.modulus);
    QCOMPARE(got.privateKey, want.privateKey);
    QCOMPARE(got.publicExponent, want.publicExponent);
    QCOMPARE(got.encryptedText, want.encryptedText);
    QCOMPARE(got.textToSign, want.textToSign);
    QCOMPARE(got.signature, want.signature);
    QCOMPARE(got.keyFile, want.keyFile);
}

// Compares every Sha3Info field, type first, so a failure names the first field that differs.
void compareSha3(const Sha3Info& got, const Sha3Info& want)
{
    QCOMPARE(got.type, want.type);
    QCOMPARE(got.format, want.format);
    QCOMPARE(got.length, want.length);
    QCOMPARE(got.size, want.size);
    QCOMPARE(got.outputBytes, want.outputBytes);
    QCOMPARE(got.text, want.text);
    QCOMPARE(got.textHash, want.textHash);
    QCOMPARE(got.fileHash, want.fileHash);
    QCOMPARE(got.file, want.file);
}

} // namespace

// Both data functions call addRows, so the writer and reader tests run over the same rows with the
// same tags.
class InfoTextSamplesTest : public QObject {
    Q_OBJECT
private slots:
    void writerProducesTheSampleBytes_data();
    void writerProducesTheSampleBytes();
    void readerTakesTheSampleApart_data();
    void readerTakesTheSampleApart();

private:
    void addRows();
};

// Each row is tagged with the sample's name and carries only its index; the test fetches the
// Sample itself from samples().
void InfoTextSamplesTest::addRows()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < samples().size(); ++i)
        QTest::newRow(samples().at(i).name) << i;
}

void InfoTextSamplesTest::writerProducesTheSampleBytes_data()
{
    addRows();
}

// The bytes come from the writer through InfoTextForm::encode. A mismatch means the writer's lines
// or the encoding, with its code page and CR LF endings, no longer match the hand-written form.
void InfoTextSamplesTest::writerProducesTheSampleBytes()
{
    QFETCH(int, index);
    const Sample& sample = samples().at(index);
    const QByteArray stored = InfoTextForm::encode(write(sample.algorithm, sample.written));
    QCOMPARE(stored, sample.stored);
}

void InfoTextSamplesTest::readerTakesTheSampleApart_data()
{
    addRows();
}

void InfoTextSamplesTest::readerTakesTheSampleApart()
{
    QFETCH(int, index);
    const Sample& sample = samples().at(index);
    const QStringList memo3 = InfoTextForm::decode(sample.stored);
    QCOMPARE(memo3.value(0), algorithmName(sample.algorithm));
    const auto [message, panel] = read(sample.algorithm, memo3);
    QCOMPARE(message, QString());
    if (const auto* symmetricPanel = std::get_if<SymmetricInfo>(&panel))
        compareSymmetric(*symmetricPanel, std::get<SymmetricInfo>(sample.expected));
    else if (const auto* rsaPanel = std::get_if<RsaInfo>(&panel))
        compareRsa(*rsaPanel, std::get<RsaInfo>(sample.expected));
    else
        compareSha3(std::get<Sha3Info>(panel), std::get<Sha3Info>(sample.expected));
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(InfoTextSamplesTest)
#include "InfoTextSamplesTest.moc"
