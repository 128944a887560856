#include "zip/InfoTextForm.h"
#include "zip/PackageManifest.h"
#include "zip/Scrambler.h"
#include "zip/ZipPackage.h"

#include "crypto/Convert.h"
#include "crypto/rsa/RSAEncSign.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QThread>

#include <QtTest>

#include <zip.h>

#include <sys/stat.h>

namespace {

using Kind = PackageKey::Protection::Kind;
using Status = ZipPackage::OpenResult::Status;

const QString Secret = QStringLiteral("SECRETKEY-4f1c9a");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QStringList infoLines()
{
    return {"SPECK", "CBC", "hexa", "(32, 4)", Secret, "line one", "line two", "C:\\docs\\data.bin.enc"};
}

// Every file under root, recursively, hidden ones included.
QStringList allFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Adds members to an existing zip with libzip, for the hostile fixtures.
struct ZipEdit {
    zip_t* zip = nullptr;
    explicit ZipEdit(const QString& path, int flags = 0)
    {
        int error = 0;
        zip = zip_open(QFile::encodeName(path).constData(), flags, &error);
    }
    zip_int64_t add(const char* name, const QByteArray& data)
    {
        auto* copy = static_cast<char*>(malloc(static_cast<size_t>(std::max<qsizetype>(data.size(), 1))));
        memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
        zip_source_t* src = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(data.size()), 1);
        const zip_int64_t index = zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(src);
        else
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        return index;
    }
    zip_int64_t indexOf(const char* name) { return zip_name_locate(zip, name, 0); }
    bool replace(const char* name, const QByteArray& data)
    {
        auto* copy = static_cast<char*>(malloc(static_cast<size_t>(std::max<qsizetype>(data.size(), 1))));
        memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
        zip_source_t* src = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(data.size()), 1);
        const zip_int64_t index = indexOf(name);
        if (index < 0 || zip_file_replace(zip, static_cast<zip_uint64_t>(index), src, 0) != 0) {
            zip_source_free(src);
            return false;
        }
        return true;
    }
    bool remove(const char* name)
    {
        const zip_int64_t index = indexOf(name);
        return index >= 0 && zip_delete(zip, static_cast<zip_uint64_t>(index)) == 0;
    }
    bool close() { return zip_close(zip) == 0; }
};

QByteArray memberOf(const QString& zipPath, const char* name)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    zip_stat_t st;
    QByteArray data;
    if (zip_stat(zip, name, 0, &st) == 0) {
        data.resize(static_cast<qsizetype>(st.size));
        zip_file_t* f = zip_fopen(zip, name, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(zip);
    return data;
}

QStringList memberNames(const QString& zipPath)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    QStringList names;
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
    if (zip)
        zip_discard(zip);
    return names;
}

const QString FixtureDir = QStringLiteral(CRYVAULT_PACKAGE_FIXTURES);
const QString FixturePassphrase = QStringLiteral("fixture passphrase");
const QStringList FixtureInfo = {
    "AES", "CBC", "hexa", "256", "FIXTURE-K3Y-0123456789abcdefghij", "AB12", "C:\\docs\\data.bin.enc"};

// The fixtures' recipient key, kept in the command line's byte order.
PackageKey::RsaKey fixtureRecipientKey(bool privateKey)
{
    QFile file(FixtureDir + "/recipient-key.txt");
    file.open(QIODevice::ReadOnly);
    QMap<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const qsizetype colon = line.indexOf(": "); colon > 0)
            values[QString::fromLatin1(line.left(colon))] = QString::fromLatin1(line.mid(colon + 2)).trimmed();
    cryvault::TConvert convert(cryvault::TConvertType::hexa);
    auto engine = [&](const QString& standard) {
        const std::u16string e = convert.KeyRSAOpenSSLToKeyTRSAEncSign(standard.toStdU16String());
        return QString::fromStdU16String(e);
    };
    return {cryvault::TRSAKeyLength::kl2048, cryvault::TConvertType::hexa, engine(values.value("modulus")),
            engine(values.value(privateKey ? "private" : "public"))};
}

PackageKey::Protection passphraseProtection(const QString& passphrase = FixturePassphrase)
{
    PackageKey::Protection p;
    p.kind = PackageKey::Protection::Kind::Passphrase;
    p.passphrase = passphrase;
    return p;
}

PackageKey::Protection recipientProtection(bool privateKey)
{
    PackageKey::Protection p;
    p.kind = PackageKey::Protection::Kind::Recipient;
    p.rsa = fixtureRecipientKey(privateKey);
    return p;
}

struct RsaPair {
    PackageKey::RsaKey publicKey, privateKey;
};

RsaPair generatePair()
{
    cryvault::TRSAEncSign rsa;
    rsa.setKeyLength(cryvault::TRSAKeyLength::kl2048);
    rsa.setOutputFormat(cryvault::TConvertType::base64);
    rsa.GenerateKeys();
    auto q = [](const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); };
    RsaPair pair;
    pair.publicKey = {cryvault::TRSAKeyLength::kl2048, cryvault::TConvertType::base64, q(rsa.modulus()),
                      q(rsa.PublicExponent())};
    pair.privateKey = {cryvault::TRSAKeyLength::kl2048, cryvault::TConvertType::base64, q(rsa.modulus()),
                       q(rsa.PrivateExponent())};
    return pair;
}

} // namespace

class ZipPackageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void packageRoundTripsFilesAndInformation();
    void theClearInformationIsNowhereOnDisk();
    void namesFollowTheFirstFileField();
    void aCancelledPackageLeavesTheOldOneWhole();
    void hostilePackagesAreRefusedWhole_data();
    void hostilePackagesAreRefusedWhole();
    void anOrdinaryZipIsNotAPackage();
    void passphraseOpensOnlyWithItself();
    void recipientKeyOpensOnlyWithItsPrivateKey();
    void anotherScramblerPairCannotOpen();
    void protectedPackagesCarryASealedManifest();
    void tamperedProtectedPackagesAreRefused_data();
    void tamperedProtectedPackagesAreRefused();
    void fixturesOfEveryKindOpen_data();
    void fixturesOfEveryKindOpen();
    void derivationRoundsHaveACeiling();
    void cancelStopsTheKeyDerivation();
    void memberNamesAreMadeSafe_data();
    void memberNamesAreMadeSafe();
    void dotAndBidiMembersUnpackUnderSafeNames();

private:
    QString makePackage(const QString& name, const PackageKey::Protection& protection = {});

    QTemporaryDir m_root;
    Scrambler m_scrambler;
    QString m_data, m_tag;
};

void ZipPackageTest::init()
{
    QVERIFY(m_root.isValid());
    QDir(m_root.path()).removeRecursively();
    QDir().mkpath(m_root.path() + "/src");
    m_data = m_root.path() + "/src/data.bin.enc";
    m_tag = m_root.path() + "/src/data.bin.tag";
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(static_cast<char>((i * 7919) ^ (i >> 5)));
    writeFile(m_data, bytes);
    writeFile(m_tag, QByteArray(16, '\x5a'));
}

QString ZipPackageTest::makePackage(const QString& name, const PackageKey::Protection& protection)
{
    ZipPackage::MakeRequest request{
        InfoTextForm::encode(infoLines()), {m_data, m_tag}, m_root.path() + "/SendZip/" + name, protection};
    const auto made = ZipPackage::make(request, m_scrambler);
    if (!made.ok)
        qWarning() << made.message;
    return made.ok ? request.zipPath : QString();
}

void ZipPackageTest::packageRoundTripsFilesAndInformation()
{
    const QString zipPath = m_root.path() + "/SendZip/data.bin.enc.zip";
    ZipPackage::MakeRequest request{InfoTextForm::encode(infoLines()), {m_data, m_tag}, zipPath, {}};
    int lastPercent = -1;
    ZipPackage::Progress progress;
    progress.report = [&](int p) { lastPercent = p; };
    const auto made = ZipPackage::make(request, m_scrambler, progress);
    QVERIFY2(made.ok, qPrintable(made.message));
    QCOMPARE(made.added, 4);
    QCOMPARE(made.message, "Added 4 Files To " + zipPath);
    QCOMPARE(lastPercent, 100);

    ZipEdit zip(zipPath, ZIP_RDONLY);
    QVERIFY(zip.zip);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip.zip, 0); ++i) {
        names << QString::fromUtf8(zip_get_name(zip.zip, static_cast<zip_uint64_t>(i), 0));
        zip_stat_t st;
        zip_stat_index(zip.zip, static_cast<zip_uint64_t>(i), 0, &st);
        QCOMPARE(st.comp_method, zip_uint16_t(ZIP_CM_DEFLATE));
    }
    zip_discard(zip.zip);
    QCOMPARE(names, (QStringList{"data.bin.enc", "data.bin.tag", "W8754ENC.Txt.enc", "W8754PNC.Txt"}));

    const QString folder = m_root.path() + "/RecvUnZip/" + ZipPackage::unpackNameFor(zipPath);
    QCOMPARE(QFileInfo(folder).fileName(), QString("data.bin.enc"));
    const auto opened = ZipPackage::open(zipPath, folder, {}, m_scrambler);
    QVERIFY2(opened.status == Status::Opened, qPrintable(opened.message));
    QCOMPARE(opened.info, infoLines());
    QCOMPARE(readAll(folder + "/data.bin.enc"), readAll(m_data));
    QCOMPARE(readAll(folder + "/data.bin.tag"), readAll(m_tag));
    QCOMPARE(entriesOf(folder), (QStringList{"W8754ENC.Txt.enc", "W8754PNC.Txt", "data.bin.enc", "data.bin.tag"}));
    // No working folder is left beside the unpack folder.
    QCOMPARE(entriesOf(m_root.path() + "/RecvUnZip"), QStringList{"data.bin.enc"});

    // Unpacking again replaces the members and keeps other files.
    writeFile(folder + "/mine.txt", "keep");
    writeFile(folder + "/data.bin.tag", "stale");
    QCOMPARE(ZipPackage::open(zipPath, folder, {}, m_scrambler).status, Status::Opened);
    QCOMPARE(readAll(folder + "/data.bin.tag"), readAll(m_tag));
    QCOMPARE(readAll(folder + "/mine.txt"), QByteArray("keep"));

    // Every package has its own key.
    const QByteArray firstKey = readAll(folder + "/W8754PNC.Txt");
    QVERIFY(!makePackage("data.bin.enc.zip").isEmpty());
    QCOMPARE(ZipPackage::open(zipPath, folder, {}, m_scrambler).status, Status::Opened);
    QVERIFY(readAll(folder + "/W8754PNC.Txt") != firstKey);
    QCOMPARE(readAll(folder + "/W8754PNC.Txt").size(), 18); // 16 characters and CR LF
}

void ZipPackageTest::theClearInformationIsNowhereOnDisk()
{
    const QString zipPath = makePackage("p.zip");
    QVERIFY(!zipPath.isEmpty());
    QVERIFY(ZipPackage::open(zipPath, m_root.path() + "/RecvUnZip/p", {}, m_scrambler).status == Status::Opened);
    const QStringList files = allFiles(m_root.path());
    QVERIFY(files.size() >= 7);
    for (const QString& file : files) {
        const QByteArray bytes = readAll(file);
        QVERIFY2(!bytes.contains(Secret.toLatin1()), qPrintable(file));
        QVERIFY2(!bytes.contains("line one"), qPrintable(file));
        QVERIFY2(!file.endsWith("W8754ENC.Txt"), qPrintable(file));
    }
    // Nothing but the package is written beside it.
    QCOMPARE(entriesOf(m_root.path() + "/SendZip"), QStringList{"p.zip"});
}

void ZipPackageTest::namesFollowTheFirstFileField()
{
    QCOMPARE(QDir::fromNativeSeparators(ZipPackage::packagePathFor("/cv/SendZip/", "C:\\docs\\report.pdf.enc")),
             QString("/cv/SendZip/report.pdf.enc.zip"));
    QCOMPARE(ZipPackage::unpackNameFor("/x/report.pdf.enc.zip"), QString("report.pdf.enc"));
    QCOMPARE(ZipPackage::unpackNameFor("C:\\x\\noext"), QString("noext"));
    QCOMPARE(ZipPackage::unpackNameFor("/x/..zip"), QString());
    QCOMPARE(ZipPackage::unpackNameFor("/x/.zip"), QString());
}

void ZipPackageTest::aCancelledPackageLeavesTheOldOneWhole()
{
    const QString zipPath = m_root.path() + "/SendZip/keep.zip";
    QDir().mkpath(m_root.path() + "/SendZip");
    writeFile(zipPath, "the old package");
    std::atomic<bool> cancel{true};
    ZipPackage::Progress progress;
    progress.cancel = &cancel;
    ZipPackage::MakeRequest request{InfoTextForm::encode(infoLines()), {m_data}, zipPath, {}};
    const auto made = ZipPackage::make(request, m_scrambler, progress);
    QVERIFY(!made.ok);
    QVERIFY(made.cancelled);
    QCOMPARE(readAll(zipPath), QByteArray("the old package"));
    QCOMPARE(entriesOf(m_root.path() + "/SendZip"), QStringList{"keep.zip"});

    // A missing result file writes nothing either.
    request.files = {m_root.path() + "/src/missing.enc"};
    QVERIFY(!ZipPackage::make(request, m_scrambler).ok);
    QCOMPARE(readAll(zipPath), QByteArray("the old package"));
}

void ZipPackageTest::hostilePackagesAreRefusedWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const std::pair<const char*, const char*> cases[] = {
        {"traversal", "names a folder, a drive or a path"},
        {"absolute", "names a folder, a drive or a path"},
        {"backslash", "names a folder, a drive or a path"},
        {"path quoting controls", "names a folder, a drive or a path"},
        {"drive letter", "names a folder, a drive or a path"},
        {"symlink", "is a link or a folder"},
        {"folder member", "names a folder, a drive or a path"},
        {"duplicate", "occurs twice"},
        {"bomb", "expands beyond any sane compression"},
        {"many members", "more members than a package holds"},
        {"truncated", "not a readable zip file"},
        {"not a zip", "not a readable zip file"},
        {"corrupted data", "is damaged"},
    };
    for (const auto& [kind, reason] : cases)
        QTest::newRow(kind) << QString(kind) << QString(reason);
}

void ZipPackageTest::hostilePackagesAreRefusedWhole()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Each fixture is a real package with one hostile change, so only that
    // change can be the reason for the refusal.
    const QString zipPath = makePackage("hostile.zip");
    QVERIFY(!zipPath.isEmpty());
    if (kind == "truncated") {
        const QByteArray whole = readAll(zipPath);
        writeFile(zipPath, whole.left(whole.size() / 2));
    } else if (kind == "not a zip") {
        writeFile(zipPath, QByteArray(4096, 'Z'));
    } else if (kind == "corrupted data") {
        // Inside the first member's compressed data: found only while unpacking.
        QByteArray bytes = readAll(zipPath);
        for (int i = 2000; i < 2064; ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        writeFile(zipPath, bytes);
    } else {
        ZipEdit zip(zipPath);
        QVERIFY(zip.zip);
        if (kind == "traversal")
            QVERIFY(zip.add("../evil.txt", "owned") >= 0);
        else if (kind == "absolute")
            QVERIFY(zip.add(qPrintable(m_root.path() + "/evil.txt"), "owned") >= 0);
        else if (kind == "backslash")
            QVERIFY(zip.add("..\\evil.txt", "owned") >= 0);
        else if (kind == "path quoting controls")
            QVERIFY(zip.add("../\xE2\x80\xAE\xC2\x9B"
                            "31mevil.txt",
                            "owned")
                    >= 0);
        else if (kind == "drive letter")
            QVERIFY(zip.add("C:evil.txt", "owned") >= 0);
        else if (kind == "symlink") {
            const zip_int64_t i = zip.add("link", m_root.path().toUtf8() + "/evil.txt");
            QVERIFY(i >= 0);
            zip_file_set_external_attributes(zip.zip, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        } else if (kind == "folder member")
            QVERIFY(zip.add("sub/evil.txt", "owned") >= 0);
        else if (kind == "duplicate")
            QVERIFY(zip.add("DATA.BIN.ENC", "owned") >= 0);
        else if (kind == "bomb")
            QVERIFY(zip.add("zeros.bin", QByteArray(20 * 1024 * 1024, '\0')) >= 0);
        else if (kind == "many members")
            for (int i = 0; i < ZipPackage::MaxMembers; ++i)
                QVERIFY(zip.add(qPrintable(QString("m%1.txt").arg(i)), "x") >= 0);
        QVERIFY(zip.close());
    }

    const QString unzipRoot = m_root.path() + "/RecvUnZip";
    const QString folder = unzipRoot + "/hostile";
    const auto opened = ZipPackage::open(zipPath, folder, {}, m_scrambler);
    QCOMPARE(opened.status, Status::Refused);
    QVERIFY2(opened.message.startsWith("The package was refused"), qPrintable(opened.message));
    QVERIFY2(opened.message.contains(reason), qPrintable(opened.message));
    // The reason quotes the name without letting its controls act.
    for (QChar c : opened.message)
        QVERIFY2(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format,
                 qPrintable(opened.message));
    QVERIFY(opened.info.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(entriesOf(unzipRoot).isEmpty());
    QVERIFY(!QFileInfo::exists(m_root.path() + "/evil.txt"));
    QVERIFY(!QFileInfo::exists(m_root.path() + "/RecvUnZip/evil.txt"));
    QVERIFY(!QFileInfo::exists("/evil.txt"));
}

void ZipPackageTest::anOrdinaryZipIsNotAPackage()
{
    const QString zipPath = m_root.path() + "/plain.zip";
    {
        ZipEdit zip(zipPath, ZIP_CREATE);
        QVERIFY(zip.add("notes.txt", "hello") >= 0);
        QVERIFY(zip.close());
    }
    QCOMPARE(ZipPackage::protectionOf(zipPath), std::nullopt);
    const QString folder = m_root.path() + "/RecvUnZip/plain";
    const auto opened = ZipPackage::open(zipPath, folder, {}, m_scrambler);
    QCOMPARE(opened.status, Status::NotAPackage);
    QCOMPARE(opened.message,
             QString("The Zip File required is specific for Cryvault and must be created by Cryvault."));
    QVERIFY(!QFileInfo::exists(folder));
}

void ZipPackageTest::passphraseOpensOnlyWithItself()
{
    PackageKey::Protection protection;
    protection.kind = Kind::Passphrase;
    protection.passphrase = QString::fromUtf8("correct horse \u00e9");
    const QString zipPath = makePackage("locked.zip", protection);
    QVERIFY(!zipPath.isEmpty());
    QCOMPARE(ZipPackage::protectionOf(zipPath), std::optional<Kind>(Kind::Passphrase));
    const QByteArray member = [&] {
        ZipEdit zip(zipPath, ZIP_RDONLY);
        zip_stat_t st;
        zip_stat(zip.zip, "W8754PWD.Txt", 0, &st);
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen(zip.zip, "W8754PWD.Txt", 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        zip_discard(zip.zip);
        return data;
    }();
    const QStringList lines = InfoTextForm::decode(member);
    QCOMPARE(lines.value(0), QString("PBKDF2-HMAC-SHA256 AES-256-GCM"));
    QVERIFY(lines.value(1).toUInt() >= 600000);
    QCOMPARE(lines.value(2).size(), 32); // a 16-byte salt

    const QString folder = m_root.path() + "/RecvUnZip/locked";
    for (const QString& wrong : {QString("correct horse e"), QString(), QString("Correct horse \u00e9")}) {
        PackageKey::Protection attempt;
        attempt.kind = Kind::Passphrase;
        attempt.passphrase = wrong;
        const auto opened = ZipPackage::open(zipPath, folder, attempt, m_scrambler);
        QCOMPARE(opened.status, Status::Locked);
        QVERIFY(!QFileInfo::exists(folder));
    }
    // Without any passphrase the package stays shut too.
    QCOMPARE(ZipPackage::open(zipPath, folder, {}, m_scrambler).status, Status::Locked);
    QVERIFY(!QFileInfo::exists(folder));

    const auto opened = ZipPackage::open(zipPath, folder, protection, m_scrambler);
    QVERIFY2(opened.status == Status::Opened, qPrintable(opened.message));
    QCOMPARE(opened.info, infoLines());
    QCOMPARE(readAll(folder + "/data.bin.enc"), readAll(m_data));
    QVERIFY(!QFileInfo::exists(folder + "/W8754PNC.Txt"));
}

void ZipPackageTest::recipientKeyOpensOnlyWithItsPrivateKey()
{
    const RsaPair recipient = generatePair();
    const RsaPair stranger = generatePair();
    PackageKey::Protection protection;
    protection.kind = Kind::Recipient;
    protection.rsa = recipient.publicKey;
    const QString zipPath = makePackage("for-ann.zip", protection);
    QVERIFY(!zipPath.isEmpty());
    QCOMPARE(ZipPackage::protectionOf(zipPath), std::optional<Kind>(Kind::Recipient));

    const QString folder = m_root.path() + "/RecvUnZip/for-ann";
    PackageKey::Protection wrong;
    wrong.kind = Kind::Recipient;
    wrong.rsa = stranger.privateKey;
    const auto refused = ZipPackage::open(zipPath, folder, wrong, m_scrambler);
    QCOMPARE(refused.status, Status::Locked);
    QVERIFY(!QFileInfo::exists(folder));

    PackageKey::Protection right;
    right.kind = Kind::Recipient;
    right.rsa = recipient.privateKey;
    const auto opened = ZipPackage::open(zipPath, folder, right, m_scrambler);
    QVERIFY2(opened.status == Status::Opened, qPrintable(opened.message));
    QCOMPARE(opened.info, infoLines());
    QCOMPARE(readAll(folder + "/data.bin.tag"), readAll(m_tag));
}

void ZipPackageTest::anotherScramblerPairCannotOpen()
{
    const QString zipPath = makePackage("s.zip");
    QString reversed = Scrambler::BuiltInSubstitute;
    std::reverse(reversed.begin(), reversed.end());
    Scrambler other;
    QCOMPARE(other.SetupScrambler(Scrambler::BuiltInPlain, reversed), QString());
    const QString folder = m_root.path() + "/RecvUnZip/s";
    // An open package has no integrity check of its own: a wrong key is
    // mostly caught by the padding, and otherwise yields other text.
    const auto opened = ZipPackage::open(zipPath, folder, {}, other);
    if (opened.status == Status::Opened)
        QVERIFY(opened.info != infoLines());
    else
        QVERIFY(!QFileInfo::exists(folder));
}

void ZipPackageTest::protectedPackagesCarryASealedManifest()
{
    const QString zipPath = makePackage("sealed.zip", passphraseProtection());
    QVERIFY(!zipPath.isEmpty());
    // The information travels only inside the manifest; the key member keeps
    // its name and asks the rounds this version writes.
    QCOMPARE(memberNames(zipPath), (QStringList{"data.bin.enc", "data.bin.tag", "W8754MAN.Txt.enc", "W8754PWD.Txt"}));
    QCOMPARE(InfoTextForm::decode(memberOf(zipPath, "W8754PWD.Txt")).value(1), QString("600000"));
    const QByteArray manifest = memberOf(zipPath, "W8754MAN.Txt.enc");
    QVERIFY(!manifest.contains("data.bin.enc"));
    QVERIFY(!manifest.contains(Secret.toLatin1()));

    // Two packages of the same files never share a nonce or a manifest.
    const QString again = makePackage("sealed-again.zip", passphraseProtection());
    QVERIFY(memberOf(again, "W8754MAN.Txt.enc").left(12) != manifest.left(12));

    const auto opened =
        ZipPackage::open(zipPath, m_root.path() + "/RecvUnZip/sealed", passphraseProtection(), m_scrambler);
    QVERIFY2(opened.status == Status::Opened, qPrintable(opened.message));
    QCOMPARE(opened.info, infoLines());
    QVERIFY(opened.note.isEmpty());
    QCOMPARE(opened.extracted, (QStringList{"data.bin.enc", "data.bin.tag", "W8754MAN.Txt.enc", "W8754PWD.Txt"}));
}

void ZipPackageTest::tamperedProtectedPackagesAreRefused_data()
{
    QTest::addColumn<bool>("recipient");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QString>("reason");
    const std::pair<const char*, const char*> cases[] = {
        {"swapped payload", "the member \"data.bin.enc\" was changed after packing"},
        {"payload of another size", "the member \"data.bin.enc\" was changed after packing"},
        {"swapped key member", "its manifest does not verify"},
        {"cut information", "its manifest does not verify"},
        {"manifest of another package", "its manifest does not verify"},
        {"added member", "the member \"extra.txt\" was not packed by its maker"},
        {"removed member", "the member \"data.bin.tag\" is missing"},
        {"stripped manifest", "its manifest is missing"},
        {"unprotected substitute", "This package is not protected: anyone could have made or changed it."},
    };
    for (bool recipient : {false, true})
        for (const auto& [tamper, reason] : cases)
            QTest::newRow(qPrintable(QString(recipient ? "recipient: " : "passphrase: ") + tamper))
                << recipient << QString(tamper) << QString(reason);
}

void ZipPackageTest::tamperedProtectedPackagesAreRefused()
{
    QFETCH(bool, recipient);
    QFETCH(QString, tamper);
    QFETCH(QString, reason);
    const PackageKey::Protection making = recipient ? recipientProtection(false) : passphraseProtection();
    const PackageKey::Protection opening = recipient ? recipientProtection(true) : passphraseProtection();
    const char* keyMember = recipient ? "W8754RSA.Txt" : "W8754PWD.Txt";
    const QString zipPath = makePackage("p.zip", making);
    QVERIFY(!zipPath.isEmpty());
    if (tamper == "unprotected substitute") {
        const QString substitute = makePackage("open.zip");
        QVERIFY(QFile::remove(zipPath));
        QVERIFY(QFile::rename(substitute, zipPath));
    } else {
        const QString other = tamper == "manifest of another package" || tamper == "swapped key member"
            ? makePackage("other.zip", making)
            : QString();
        ZipEdit zip(zipPath);
        QVERIFY(zip.zip);
        if (tamper == "swapped payload") {
            QByteArray bytes = readAll(m_data);
            bytes[1000] = static_cast<char>(bytes[1000] ^ 1);
            QVERIFY(zip.replace("data.bin.enc", bytes));
        } else if (tamper == "payload of another size") {
            QVERIFY(zip.replace("data.bin.enc", "the attacker's bytes"));
        } else if (tamper == "swapped key member") {
            QVERIFY(zip.replace(keyMember, memberOf(other, keyMember)));
        } else if (tamper == "cut information") {
            // The information lives in the manifest: its second block goes.
            const QByteArray manifest = memberOf(zipPath, "W8754MAN.Txt.enc");
            QVERIFY(zip.replace("W8754MAN.Txt.enc", manifest.left(16) + manifest.mid(32)));
        } else if (tamper == "manifest of another package") {
            QVERIFY(zip.replace("W8754MAN.Txt.enc", memberOf(other, "W8754MAN.Txt.enc")));
        } else if (tamper == "added member") {
            QVERIFY(zip.add("extra.txt", "planted") >= 0);
        } else if (tamper == "removed member") {
            QVERIFY(zip.remove("data.bin.tag"));
        } else if (tamper == "stripped manifest") {
            // Passed off as the first protected form, which vouches for nothing.
            QVERIFY(zip.remove("W8754MAN.Txt.enc"));
            QVERIFY(zip.add("W8754ENC.Txt.enc", QByteArray(32, 'i')) >= 0);
        }
        QVERIFY(zip.close());
    }

    const QString unzipRoot = m_root.path() + "/RecvUnZip";
    const QString folder = unzipRoot + "/p";
    const auto opened = ZipPackage::open(zipPath, folder, opening, m_scrambler);
    if (tamper == "unprotected substitute") {
        QCOMPARE(opened.status, Status::Unprotected);
        QCOMPARE(opened.message, reason);
    } else {
        QCOMPARE(opened.status, Status::Refused);
        QVERIFY2(opened.message.startsWith("The package was refused and nothing was unpacked"),
                 qPrintable(opened.message));
        QVERIFY2(opened.message.contains(reason), qPrintable(opened.message));
    }
    QVERIFY(opened.info.isEmpty());
    QVERIFY(opened.extracted.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(unzipRoot) || entriesOf(unzipRoot).isEmpty());
}

void ZipPackageTest::fixturesOfEveryKindOpen_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("firstForm");
    QTest::newRow("open") << "open.zip" << int(Kind::Open) << false;
    QTest::newRow("passphrase, first form") << "passphrase-format1.zip" << int(Kind::Passphrase) << true;
    QTest::newRow("passphrase") << "passphrase-format2.zip" << int(Kind::Passphrase) << false;
    QTest::newRow("recipient") << "recipient-format2.zip" << int(Kind::Recipient) << false;
}

void ZipPackageTest::fixturesOfEveryKindOpen()
{
    QFETCH(QString, fixture);
    QFETCH(int, kind);
    QFETCH(bool, firstForm);
    const QString zipPath = FixtureDir + "/" + fixture;
    QCOMPARE(ZipPackage::protectionOf(zipPath), std::optional<Kind>(Kind(kind)));
    const PackageKey::Protection protection = Kind(kind) == Kind::Passphrase ? passphraseProtection()
        : Kind(kind) == Kind::Recipient                                      ? recipientProtection(true)
                                                                             : PackageKey::Protection{};
    const QString folder = m_root.path() + "/RecvUnZip/fixture";
    const auto opened = ZipPackage::open(zipPath, folder, protection, m_scrambler);
    QVERIFY2(opened.status == Status::Opened, qPrintable(opened.message));
    QCOMPARE(opened.info, FixtureInfo);
    QCOMPARE(readAll(folder + "/data.bin.enc"), readAll(FixtureDir + "/data.bin.enc"));
    QCOMPARE(opened.extracted.size(), 3);
    if (firstForm)
        QVERIFY2(opened.note.contains("not tamper-proof"), qPrintable(opened.note));
    else if (Kind(kind) == Kind::Open)
        QCOMPARE(opened.note, QString("This package is not protected: anyone could have made or changed it."));
    else
        QVERIFY2(opened.note.isEmpty(), qPrintable(opened.note));

    // A wrong passphrase stays a wrong passphrase for every protected form.
    if (Kind(kind) == Kind::Passphrase) {
        const QString other = m_root.path() + "/RecvUnZip/wrong";
        QCOMPARE(ZipPackage::open(zipPath, other, passphraseProtection("fixture passphrasE"), m_scrambler).status,
                 Status::Locked);
        QVERIFY(!QFileInfo::exists(other));
    }
}

void ZipPackageTest::derivationRoundsHaveACeiling()
{
    const QString zipPath = m_root.path() + "/greedy.zip";
    QVERIFY(QFile::copy(FixtureDir + "/passphrase-format2.zip", zipPath));
    QVERIFY(QFile::setPermissions(zipPath, QFile::ReadOwner | QFile::WriteOwner));
    for (const char* rounds : {"10000001", "4000000000"}) {
        QStringList lines = InfoTextForm::decode(memberOf(zipPath, "W8754PWD.Txt"));
        QCOMPARE(lines.size(), 5);
        lines[1] = rounds;
        {
            ZipEdit zip(zipPath);
            QVERIFY(zip.replace("W8754PWD.Txt", InfoTextForm::encode(lines)));
            QVERIFY(zip.close());
        }
        QElapsedTimer timer;
        timer.start();
        const QString folder = m_root.path() + "/RecvUnZip/greedy";
        const auto opened = ZipPackage::open(zipPath, folder, passphraseProtection(), m_scrambler);
        QCOMPARE(opened.status, Status::Locked);
        QVERIFY2(opened.message.contains(QString("asks for %1 rounds").arg(rounds)), qPrintable(opened.message));
        QVERIFY2(opened.message.contains("more than 10000000 are refused"), qPrintable(opened.message));
        QVERIFY(!QFileInfo::exists(folder));
        // Refused before any derivation.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }
}

void ZipPackageTest::cancelStopsTheKeyDerivation()
{
    // A package asking nearly the most rounds accepted: its derivation would
    // take seconds, and Cancel is pressed shortly after it starts.
    const QString zipPath = m_root.path() + "/slow.zip";
    QVERIFY(QFile::copy(FixtureDir + "/passphrase-format2.zip", zipPath));
    QVERIFY(QFile::setPermissions(zipPath, QFile::ReadOwner | QFile::WriteOwner));
    QStringList lines = InfoTextForm::decode(memberOf(zipPath, "W8754PWD.Txt"));
    lines[1] = "9999999";
    {
        ZipEdit zip(zipPath);
        QVERIFY(zip.replace("W8754PWD.Txt", InfoTextForm::encode(lines)));
        QVERIFY(zip.close());
    }
    std::atomic<bool> cancel{false};
    ZipPackage::Progress progress;
    progress.cancel = &cancel;
    std::unique_ptr<QThread> presser(QThread::create([&] {
        QThread::msleep(150);
        cancel = true;
    }));
    QElapsedTimer timer;
    timer.start();
    presser->start();
    const QString folder = m_root.path() + "/RecvUnZip/slow";
    const auto opened = ZipPackage::open(zipPath, folder, passphraseProtection(), m_scrambler, progress);
    const qint64 elapsed = timer.elapsed();
    presser->wait();
    QCOMPARE(opened.status, Status::Cancelled);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));

    // Making a protected package stops there too, and leaves nothing.
    ZipPackage::MakeRequest request{
        InfoTextForm::encode(infoLines()), {m_data}, m_root.path() + "/SendZip/c.zip", passphraseProtection()};
    const auto made = ZipPackage::make(request, m_scrambler, progress);
    QVERIFY(made.cancelled);
    QVERIFY(!made.ok);
    QVERIFY(!QFileInfo::exists(request.zipPath));
}

void ZipPackageTest::memberNamesAreMadeSafe_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("unpacked");
    QTest::newRow("dot file") << ".bashrc"
                              << "bashrc";
    QTest::newRow("dots") << "..profile"
                          << "profile";
    QTest::newRow("inner dots stay") << "a.tar.gz"
                                     << "a.tar.gz";
    QTest::newRow("right-to-left override") << QString::fromUtf16(u"invoice\u202Efdp.exe") << "invoice_fdp.exe";
    QTest::newRow("embeddings and pop") << QString::fromUtf16(u"\u202Aa\u202Bb\u202Cc\u202Dd") << "_a_b_c_d";
    QTest::newRow("isolates") << QString::fromUtf16(u"x\u2066y\u2067z\u2068w\u2069.txt") << "x_y_z_w_.txt";
    QTest::newRow("C1 controls") << QString::fromUtf16(u"a\u0080b\u0085c\u009Bd") << "a_b_c_d";
    QTest::newRow("hidden after an override") << QString::fromUtf16(u".\u202Ebashrc") << "_bashrc";
    QTest::newRow("letters of every script stay")
        << QString::fromUtf16(u"r\u00e9sum\u00e9 \u05e9\u05dc\u05d5\u05dd.pdf")
        << QString::fromUtf16(u"r\u00e9sum\u00e9 \u05e9\u05dc\u05d5\u05dd.pdf");
    QTest::newRow("nothing left") << "."
                                  << "";
}

void ZipPackageTest::memberNamesAreMadeSafe()
{
    QFETCH(QString, member);
    QFETCH(QString, unpacked);
    QCOMPARE(ZipPackage::unpackedName(member), unpacked);
}

void ZipPackageTest::dotAndBidiMembersUnpackUnderSafeNames()
{
    const QString zipPath = makePackage("names.zip");
    QVERIFY(!zipPath.isEmpty());
    {
        ZipEdit zip(zipPath);
        QVERIFY(zip.add(".bashrc", "alias ls=rm") >= 0);
        QVERIFY(zip.add("invoice\u202Efdp.exe", "payload") >= 0);
        QVERIFY(zip.add("bell\xC2\x85.txt", "c1") >= 0);
        QVERIFY(zip.close());
    }
    const QString folder = m_root.path() + "/RecvUnZip/names";
    const auto opened = ZipPackage::open(zipPath, folder, {}, m_scrambler);
    QVERIFY2(opened.status == Status::Opened, qPrintable(opened.message));
    QCOMPARE(entriesOf(folder),
             (QStringList{"W8754ENC.Txt.enc", "W8754PNC.Txt", "bashrc", "bell_.txt", "data.bin.enc", "data.bin.tag",
                          "invoice_fdp.exe"}));
    QCOMPARE(readAll(folder + "/bashrc"), QByteArray("alias ls=rm"));
    QVERIFY(opened.extracted.contains("invoice_fdp.exe"));

    // A dot file that would land on another member's file is refused whole.
    const QString clash = makePackage("clash.zip");
    {
        ZipEdit zip(clash);
        QVERIFY(zip.add(".data.bin.enc", "shadow") >= 0);
        QVERIFY(zip.close());
    }
    const QString other = m_root.path() + "/RecvUnZip/clash";
    const auto refused = ZipPackage::open(clash, other, {}, m_scrambler);
    QCOMPARE(refused.status, Status::Refused);
    QVERIFY2(refused.message.contains("occurs twice"), qPrintable(refused.message));
    QVERIFY(!QFileInfo::exists(other));
}

QTEST_GUILESS_MAIN(ZipPackageTest)
#include "ZipPackageTest.moc"
