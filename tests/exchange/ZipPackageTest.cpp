/*
 * Tests ZipPackage without a window. make writes a package from an encoded information text and
 * result files; open checks it, unpacks it into a folder and returns its information lines, with a
 * Scrambler on both sides. init rebuilds a 300000-byte data file and a 16-byte tag under the
 * shared temporary root before each test, and makePackage packs them under SendZip. The tests
 * cover round trips, absence of clear information and working files on disk, naming, a kept old
 * package after a cancel, refusal of hostile packages before any write, and passphrase, recipient
 * and scrambler mismatches.
 */
#include "exchange/InfoTextForm.h"
#include "exchange/Scrambler.h"
#include "exchange/ZipPackage.h"

#include "crypto/rsa/RSAEncSign.h"

#include <QtTest>

#include <zip.h>

#include <sys/stat.h>

namespace {

using Kind = PackageKey::Protection::Kind;
using Status = ZipPackage::OpenResult::Status;

// Secret and "line one" sit inside the information text, so finding either byte string in any file
// means the clear text reached disk.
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
    // open must return exactly this list; the backslash path checks that such separators come back
    // unchanged.
    return {"SPECK", "CBC", "hexa", "(32, 4)", Secret, "line one", "line two", "C:\\docs\\data.bin.enc"};
}

// Every file under root, recursively, hidden ones included.
QStringList allFiles(const QString& root)
{
    QStringList files;
    // System is added so that every kind of file entry is listed, not only ordinary ones.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

QStringList entriesOf(const QString& folder)
{
    // Entries are sorted by name, hidden ones included, with . and .. left out. A folder that does
    // not exist also gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Adds members to an existing zip with libzip, for the hostile fixtures.
struct ZipEdit {
    zip_t* zip = nullptr;
    // zip stays null when libzip cannot open the file; the error code is dropped, and callers
    // check zip.
    explicit ZipEdit(const QString& path, int flags = 0)
    {
        int error = 0;
        zip = zip_open(QFile::encodeName(path).constData(), flags, &error);
    }
    zip_int64_t add(const char* name, const QByteArray& data)
    {
        // At least one byte is allocated, since malloc(0) may give null. Once the source is made,
        // freep 1 hands the copy to libzip.
        auto* copy = static_cast<char*>(malloc(static_cast<size_t>(std::max<qsizetype>(data.size(), 1))));
        memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
        zip_source_t* src = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(data.size()), 1);
        const zip_int64_t index = zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8);
        // zip_file_add does not take the source when it fails, so it is freed here.
        if (index < 0)
            zip_source_free(src);
        else
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        return index;
    }
    // Changes reach the file only in zip_close; there is no destructor, so read-only users call
    // zip_discard themselves.
    bool close() { return zip_close(zip) == 0; }
};

struct RsaPair {
    PackageKey::RsaKey publicKey, privateKey;
};

RsaPair generatePair()
{
    cryvault::TRSAEncSign rsa;
    rsa.setKeyLength(cryvault::TRSAKeyLength::kl2048);
    rsa.setOutputFormat(cryvault::TConvertType::base64);
    rsa.GenerateKeys();
    // Converts the engine's UTF-16 strings to QString with their exact length.
    auto q = [](const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); };
    RsaPair pair;
    // The public key pairs the modulus with the public exponent, and the private key pairs it with
    // the private exponent; both are 2048-bit and base64.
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

private:
    QString makePackage(const QString& name, const PackageKey::Protection& protection = {});

    QTemporaryDir m_root;
    // One scrambler serves both make and open; anotherScramblerPairCannotOpen builds a second one.
    Scrambler m_scrambler;
    QString m_data, m_tag;
};

void ZipPackageTest::init()
{
    QVERIFY(m_root.isValid());
    // The temporary folder is shared by all tests, so it is wiped and src recreated, giving each
    // test an empty start.
    QDir(m_root.path()).removeRecursively();
    QDir().mkpath(m_root.path() + "/src");
    m_data = m_root.path() + "/src/data.bin.enc";
    m_tag = m_root.path() + "/src/data.bin.tag";
    QByteArray bytes;
    // The 300000 bytes make data.bin.enc the bulk of the package, so the corrupted case's bytes
    // 2000 to 2063 fall inside its compressed data.
    for (int i = 0; i < 300000; ++i)
        bytes.append(static_cast<char>((i * 7919) ^ (i >> 5)));
    writeFile(m_data, bytes);
    writeFile(m_tag, QByteArray(16, '\x5a'));
}

QString ZipPackageTest::makePackage(const QString& name, const PackageKey::Protection& protection)
{
    // The request carries the encoded information, the files to add, the package path and the
    // protection; the default protection makes an open package.
    ZipPackage::MakeRequest request{InfoTextForm::encode(infoLines()), {m_data, m_tag},
                                    m_root.path() + "/SendZip/" + name, protection};
    const auto made = ZipPackage::make(request, m_scrambler);
    // On failure the message is logged and an empty path returned, which callers check with
    // isEmpty.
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
    // lastPercent keeps only the last report, which must be 100.
    progress.report = [&](int p) { lastPercent = p; };
    const auto made = ZipPackage::make(request, m_scrambler, progress);
    QVERIFY2(made.ok, qPrintable(made.message));
    // Four members: the two result files plus the package's own two members named below.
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
        // Every member must be deflated, the package's own ones included.
        QCOMPARE(st.comp_method, zip_uint16_t(ZIP_CM_DEFLATE));
    }
    zip_discard(zip.zip);
    QCOMPARE(names, (QStringList{"data.bin.enc", "data.bin.tag", "W8754ENC.Txt.enc", "W8754PNC.Txt"}));

    // unpackNameFor drops the .zip, so data.bin.enc.zip unpacks into a folder called data.bin.enc.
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
    // The package is made again at the same path with the same inputs, yet its key member must
    // differ.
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
    // At least seven files: the two sources, the package, and its four unpacked members.
    QVERIFY(files.size() >= 7);
    for (const QString& file : files) {
        const QByteArray bytes = readAll(file);
        QVERIFY2(!bytes.contains(Secret.toLatin1()), qPrintable(file));
        QVERIFY2(!bytes.contains("line one"), qPrintable(file));
        // The decrypted information text must never be written under its clear name.
        QVERIFY2(!file.endsWith("W8754ENC.Txt"), qPrintable(file));
    }
    // Nothing but the package is written beside it.
    QCOMPARE(entriesOf(m_root.path() + "/SendZip"), QStringList{"p.zip"});
}

void ZipPackageTest::namesFollowTheFirstFileField()
{
    // The name comes from the last part of the first file field, even with backslashes, with .zip
    // added in the given folder.
    QCOMPARE(QDir::fromNativeSeparators(ZipPackage::packagePathFor("/cv/SendZip/", "C:\\docs\\report.pdf.enc")),
             QString("/cv/SendZip/report.pdf.enc.zip"));
    QCOMPARE(ZipPackage::unpackNameFor("/x/report.pdf.enc.zip"), QString("report.pdf.enc"));
    QCOMPARE(ZipPackage::unpackNameFor("C:\\x\\noext"), QString("noext"));
    // "..zip" leaves "." and ".zip" leaves nothing, and both give an empty name.
    QCOMPARE(ZipPackage::unpackNameFor("/x/..zip"), QString());
    QCOMPARE(ZipPackage::unpackNameFor("/x/.zip"), QString());
}

void ZipPackageTest::aCancelledPackageLeavesTheOldOneWhole()
{
    const QString zipPath = m_root.path() + "/SendZip/keep.zip";
    QDir().mkpath(m_root.path() + "/SendZip");
    writeFile(zipPath, "the old package");
    // The flag is set before make begins, so the make must end cancelled.
    std::atomic<bool> cancel{true};
    ZipPackage::Progress progress;
    progress.cancel = &cancel;
    ZipPackage::MakeRequest request{InfoTextForm::encode(infoLines()), {m_data}, zipPath, {}};
    const auto made = ZipPackage::make(request, m_scrambler, progress);
    QVERIFY(!made.ok);
    QVERIFY(made.cancelled);
    // No half-written package and no leftover working file may remain beside the old one.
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
    // Each case names the fragment the refusal message must contain.
    const std::pair<const char*, const char*> cases[] = {
        {"traversal", "names a folder, a drive or a path"},
        {"absolute", "names a folder, a drive or a path"},
        {"backslash", "names a folder, a drive or a path"},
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
        // Cutting the file in half loses the central directory at its end, so it cannot be read as
        // a zip.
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
        // Each branch adds one member. DATA.BIN.ENC differs from data.bin.enc only in case, so
        // names must be compared without case. The 20 MiB of zeros deflate to a tiny fraction of
        // their size. The loop leaves MaxMembers + 4 members.
        if (kind == "traversal")
            QVERIFY(zip.add("../evil.txt", "owned") >= 0);
        else if (kind == "absolute")
            QVERIFY(zip.add(qPrintable(m_root.path() + "/evil.txt"), "owned") >= 0);
        else if (kind == "backslash")
            QVERIFY(zip.add("..\\evil.txt", "owned") >= 0);
        else if (kind == "drive letter")
            QVERIFY(zip.add("C:evil.txt", "owned") >= 0);
        else if (kind == "symlink") {
            const zip_int64_t i = zip.add("link", m_root.path().toUtf8() + "/evil.txt");
            QVERIFY(i >= 0);
            // A Unix mode with S_IFLNK in the top 16 bits of the external attributes marks the
            // member as a symbolic link whose target is its data.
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
    // Every case must end Refused with no information, no unpack folder, nothing left in
    // RecvUnZip, and no evil.txt at the root, under RecvUnZip or at the filesystem root.
    const auto opened = ZipPackage::open(zipPath, folder, {}, m_scrambler);
    QCOMPARE(opened.status, Status::Refused);
    QVERIFY2(opened.message.startsWith("The package was refused"), qPrintable(opened.message));
    QVERIFY2(opened.message.contains(reason), qPrintable(opened.message));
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
    // A zip holding only notes.txt has no protection kind at all.
    QCOMPARE(ZipPackage::protectionOf(zipPath), std::nullopt);
    const QString folder = m_root.path() + "/RecvUnZip/plain";
    const auto opened = ZipPackage::open(zipPath, folder, {}, m_scrambler);
    QCOMPARE(opened.status, Status::NotAPackage);
    QCOMPARE(opened.message, QString("The Zip File required is specific for Cryvault and must be created by Cryvault."));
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
    // The passphrase member is read straight from the archive with libzip to check what it
    // records.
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
    // The first line names the key derivation and the cipher.
    QCOMPARE(lines.value(0), QString("PBKDF2-HMAC-SHA256 AES-256-GCM"));
    QVERIFY(lines.value(1).toUInt() >= 600000);
    QCOMPARE(lines.value(2).size(), 32); // a 16-byte salt

    const QString folder = m_root.path() + "/RecvUnZip/locked";
    // The wrong tries are the accent dropped, an empty passphrase, and the first letter
    // capitalised; each must be Locked with no folder created.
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
    // Unlike the unpack folder of an open package, this one holds no W8754PNC.Txt.
    QVERIFY(!QFileInfo::exists(folder + "/W8754PNC.Txt"));
}

void ZipPackageTest::recipientKeyOpensOnlyWithItsPrivateKey()
{
    // Two fresh key pairs: the package is made for the recipient's public key, and the stranger's
    // private key must not open it.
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
    // A reversed copy of the built-in substitute gives a second scrambler; SetupScrambler returns
    // an empty string when it accepts the pair.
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

QTEST_GUILESS_MAIN(ZipPackageTest)
#include "ZipPackageTest.moc"
