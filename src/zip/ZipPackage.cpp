/*
 * Builds Cryvault zip packages and unpacks them after checking them. make checks the file names,
 * creates a package key and seals it into the key member. For an open package it encrypts the
 * information text into InfoMember; for a protected one it puts it in a sealed manifest listing
 * every member's size and digest. libzip then writes the archive. open surveys every entry before
 * reading any, finds the single key member and unseals the key. It verifies the manifest or
 * decrypts the older text form, checks free space, and extracts each member into a staging folder,
 * checking sizes and digests. Only when all pass are the files renamed into the target folder.
 */
#include "ZipPackage.h"

#include "InfoTextForm.h"
#include "PackageManifest.h"
#include "Scrambler.h"

#include "crypto/ByteStream.h"
#include "crypto/SecureWipe.h"
#include "crypto/aes/AesEncryption.h"
#include "lan/ForeignNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace ZipPackage {
namespace {

using PackageKey::Protection;

std::u16string toU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

// The engine the information text is encrypted with: AES-128 in ECB, the
// AES file form, keyed with the package key.
cryvault::TAESEncryption infoEngine(const QString& packageKey)
{
    cryvault::TAESEncryption aes;
    // 128-bit ECB with PKCS7 padding; the key's UTF-16 copy is wiped once the engine holds it.
    aes.setKeyLength(cryvault::TAESKeyLength::kl128);
    aes.setAType(cryvault::TAESType::atECB);
    aes.setPaddingMode(cryvault::TPaddingMode::PKCS7);
    std::u16string key = toU16(packageKey);
    aes.setKey(key);
    cryvault::secureWipe(key.data(), key.size() * sizeof(char16_t));
    return aes;
}

std::vector<std::uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size()};
}

QByteArray encryptInfo(const QByteArray& info, const QString& packageKey)
{
    auto aes = infoEngine(packageKey);
    cryvault::MemoryStream in(bytesOf(info)), out;
    aes.EncryptStream(in, out);
    const auto bytes = out.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A nonzero return and any engine exception both give nothing, which open reports as text that
// cannot be decrypted.
std::optional<QByteArray> decryptInfo(const QByteArray& encrypted, const QString& packageKey)
{
    try {
        auto aes = infoEngine(packageKey);
        cryvault::MemoryStream in(bytesOf(encrypted)), out;
        if (aes.DecryptStream(in, out) != 0)
            return std::nullopt;
        const auto bytes = out.bytes();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// zip_discard closes without writing, so a handle dropped on an early return never writes a
// partial archive. After a successful zip_close the handle is released instead.
struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// Turns a libzip error code, such as the one zip_open fills in, into its message text.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The state is the caller's Progress, passed as a pointer for the duration of zip_close. The
// fraction from 0.0 to 1.0 becomes a whole percentage, e.g. 0.375 gives 37.
void reportProgress(zip_t*, double fraction, void* state)
{
    const auto* progress = static_cast<const Progress*>(state);
    if (progress->report)
        progress->report(static_cast<int>(fraction * 100));
}

// A nonzero return asks libzip to stop writing.
int cancelRequested(zip_t*, void* state)
{
    return static_cast<const Progress*>(state)->cancelled() ? 1 : 0;
}

// Why a member name cannot be written inside the unpack folder, or empty.
// Packages are flat: anything that could name a folder is refused.
QString refusalOfName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QObject::tr("a member without a usable name");
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':')
            return QObject::tr("the member \"%1\" names a folder, a drive or a path").arg(name);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QObject::tr("a member name with control characters");
    }
    // A name that starts or ends with ".." is refused; an inner pair, as in "a..b", passes.
    if (name.contains(u"..") && (name.startsWith(u"..") || name.endsWith(u"..")))
        return QObject::tr("the member \"%1\" names a parent folder").arg(name);
    // The 255 limit counts UTF-16 units, not bytes.
    if (name.size() > 255)
        return QObject::tr("a member name longer than a file name may be");
    return {};
}

struct Member {
    zip_uint64_t index = 0;
    QString name;  // as the package names it
    QString local; // the file it is unpacked to
    qint64 size = 0;
};

struct Survey {
    QString refusal;
    QList<Member> members;
    qint64 totalBytes = 0;
};

// Walks every entry once and stops at the first refusal; no member data is read here. After a
// refusal, members may be only partly filled, so callers check refusal first.
Survey survey(zip_t* zip)
{
    Survey s;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // A negative count is libzip's error value, and it is refused just as a count above MaxMembers
    // is.
    if (count < 0 || count > MaxMembers) {
        s.refusal = QObject::tr("it has more members than a package holds (%1)").arg(count);
        return s;
    }
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_COMP_SIZE)) {
            s.refusal = QObject::tr("a member cannot be read");
            return s;
        }
        const QString name = QString::fromUtf8(st.name);
        if (const QString why = refusalOfName(name); !why.isEmpty()) {
            s.refusal = why;
            return s;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // File types are tested only for entries made on Unix, whose mode sits in the upper 16
        // bits of the external attributes. Entries from other systems skip this test.
        if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            // Any nonzero file type other than a regular file is refused, not only links and
            // folders.
            if (S_ISLNK(mode) || S_ISDIR(mode) || ((mode & S_IFMT) != 0 && !S_ISREG(mode))) {
                s.refusal = QObject::tr("the member \"%1\" is a link or a folder, not a file").arg(name);
                return s;
            }
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            s.refusal = QObject::tr("the member \"%1\" is encrypted by the zip format").arg(name);
            return s;
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
            s.refusal = QObject::tr("the member \"%1\" uses an unknown compression").arg(name);
            return s;
        }
        // Two members must not land on one file, whatever their spelling.
        const QString local = unpackedName(name);
        if (local.isEmpty()) {
            s.refusal = QObject::tr("a member without a usable name");
            return s;
        }
        // Case folding makes "Readme.txt" and "README.TXT" collide, as they would on a
        // case-insensitive file system.
        const QString folded = local.toCaseFolded();
        if (seen.contains(folded)) {
            s.refusal = QObject::tr("the name \"%1\" occurs twice").arg(local);
            return s;
        }
        seen.insert(folded);
        // A declared size above half the qint64 range is refused before it is converted to qint64.
        if (st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max() / 2)) {
            s.refusal = QObject::tr("the member \"%1\" claims an impossible size").arg(name);
            return s;
        }
        const auto size = static_cast<qint64>(st.size);
        const auto compressed = static_cast<qint64>(st.comp_size);
        // Only members of at least RatioCheckedFromBytes are ratio-checked. A compressed size of 0
        // counts as 1 to avoid dividing by zero, and the ratio is integer division: 1000 bytes
        // compressed to 3 gives 333.
        if (size >= RatioCheckedFromBytes && size / std::max<qint64>(compressed, 1) > MaxCompressionRatio) {
            s.refusal = QObject::tr("the member \"%1\" expands beyond any sane compression").arg(name);
            return s;
        }
        // totalBytes is the declared sum, used for the space check and for progress percentages.
        s.totalBytes += size;
        s.members.append({index, name, local, size});
    }
    return s;
}

const Member* memberNamed(const Survey& s, const QString& name)
{
    for (const Member& m : s.members)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Reads one member, never more than it declared.
std::optional<QByteArray> readMember(zip_t* zip, const Member& m)
{
    zip_file_t* file = zip_fopen_index(zip, m.index, 0);
    if (!file)
        return std::nullopt;
    QByteArray data;
    // One byte more than declared is requested, so a member longer than it claims shows up as got
    // exceeding m.size. A member declaring 10 bytes that yields 11 is refused.
    data.resize(m.size + 1);
    qint64 got = 0;
    while (got <= m.size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, static_cast<zip_uint64_t>(m.size + 1 - got));
        if (n < 0) {
            zip_fclose(file);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    // A close error counts as damage, as does any length other than the declared one.
    const bool intact = zip_fclose(file) == 0;
    if (!intact || got != m.size)
        return std::nullopt;
    data.resize(m.size);
    return data;
}

// The result carries only a status and a message; info, note and extracted stay empty.
OpenResult refused(OpenResult::Status status, const QString& message)
{
    OpenResult r;
    r.status = status;
    r.message = message;
    return r;
}

// The reasons quote member names as the package gives them: their control
// and bidi characters must not act on the terminal or status line that
// shows the reason.
QString refusedText(const QString& why)
{
    return QObject::tr("The package was refused and nothing was unpacked: %1.")
        .arg(lan::withUnsafeCharactersReplaced(why));
}

// Streams one member into an open file, checking its real size and its CRC,
// and feeding digest when one is given.
QString extractMember(zip_t* zip, const Member& m, QFile& out, qint64& done, qint64 total, const Progress& progress,
                      PackageManifest::Digest* digest)
{
    zip_file_t* file = zip_fopen_index(zip, m.index, 0);
    if (!file)
        return QObject::tr("the member \"%1\" cannot be read").arg(m.name);
    std::vector<char> buffer(1 << 16);
    qint64 written = 0;
    QString problem;
    for (;;) {
        // A cancel is reported by the untranslated word "cancelled", which open compares against;
        // every other problem is a translated message.
        if (progress.cancelled()) {
            problem = QStringLiteral("cancelled");
            break;
        }
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            problem = QObject::tr("the member \"%1\" is damaged").arg(m.name);
            break;
        }
        if (n == 0)
            break;
        written += n;
        // The size is checked before the chunk is hashed or written, so bytes beyond the declared
        // size never reach the file.
        if (written > m.size) {
            problem = QObject::tr("the member \"%1\" is larger than it declares").arg(m.name);
            break;
        }
        if (digest)
            digest->add(buffer.data(), n);
        if (out.write(buffer.data(), n) != n) {
            problem = QObject::tr("\"%1\" cannot be written: %2").arg(m.name, out.errorString());
            break;
        }
        done += n;
        // done accumulates across members, so the percentage covers the whole package: 3 MiB done
        // of 12 MiB gives 25.
        if (progress.report && total > 0)
            progress.report(static_cast<int>(done * 100 / total));
    }
    // A close error does not replace an earlier problem, and a short member is reported only when
    // nothing else went wrong.
    if (zip_fclose(file) != 0 && problem.isEmpty())
        problem = QObject::tr("the member \"%1\" is damaged").arg(m.name);
    if (problem.isEmpty() && written != m.size)
        problem = QObject::tr("the member \"%1\" is shorter than it declares").arg(m.name);
    return problem;
}

// The manifest's line for one result file: its size and digest as read now.
std::optional<PackageManifest::Entry> entryOf(const QString& file, const Progress& progress, QString* problem)
{
    // The entry names the file by its bare file name, the same name make gives the zip entry. A
    // cancel returns nothing with problem left empty, which make then treats as a cancel.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *problem = QObject::tr("Cannot read the file \"%1\".").arg(file);
        return std::nullopt;
    }
    PackageManifest::Digest digest;
    std::vector<char> buffer(1 << 20);
    qint64 size = 0;
    for (;;) {
        if (progress.cancelled())
            return std::nullopt;
        const qint64 n = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n < 0) {
            *problem = QObject::tr("Cannot read the file \"%1\": %2").arg(file, in.errorString());
            return std::nullopt;
        }
        if (n == 0)
            break;
        digest.add(buffer.data(), n);
        size += n;
    }
    return PackageManifest::Entry{QFileInfo(file).fileName(), size, digest.result()};
}

// Why a package's members are not the ones its manifest lists, or empty.
// Fills digests with the digest each member must have.
QString listingProblem(const Survey& s, const PackageManifest::Contents& contents, Protection::Kind kind,
                       const Member& keyMember, const QByteArray& keyBytes, QHash<QString, QByteArray>& digests)
{
    // The manifest's own protection must equal the kind that the key member's name already
    // decided.
    if (contents.protection != kind)
        return QObject::tr("its manifest was made for another kind of protection");
    QHash<QString, const PackageManifest::Entry*> listed;
    for (const PackageManifest::Entry& e : contents.members) {
        if (listed.contains(e.name))
            return QObject::tr("its manifest lists \"%1\" twice").arg(e.name);
        listed.insert(e.name, &e);
    }
    // Every package member except the manifest itself must be listed with its packed size. The
    // listed digests are gathered for the check during extraction.
    for (const Member& m : s.members) {
        if (m.name == PackageManifest::Member)
            continue;
        const PackageManifest::Entry* e = listed.value(m.name);
        if (!e)
            return QObject::tr("the member \"%1\" was not packed by its maker").arg(m.name);
        if (e->size != m.size)
            return QObject::tr("the member \"%1\" was changed after packing").arg(m.name);
        digests.insert(m.name, e->digest);
    }
    // Every listed name must also be present, so a member removed from the package is caught.
    for (const PackageManifest::Entry& e : contents.members)
        if (!digests.contains(e.name))
            return QObject::tr("the member \"%1\" is missing").arg(e.name);
    // The key member has already been read whole, so its digest is checked now, before anything is
    // extracted.
    if (PackageManifest::digestOf(keyBytes) != digests.value(keyMember.name))
        return QObject::tr("the member \"%1\" was changed after packing").arg(keyMember.name);
    return {};
}

// Erases a secret buffer in place; its length is unchanged.
void wipe(QByteArray& bytes)
{
    cryvault::secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void wipe(QString& text)
{
    cryvault::secureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

} // namespace

QString notProtectedText()
{
    return QObject::tr("This package is not protected: anyone could have made or changed it.");
}

QString unpackedName(const QString& memberName)
{
    // open's survey compares these local names, case-folded, so two members never share one
    // unpacked file.
    return lan::withUnsafeCharactersReplaced(lan::withoutLeadingDots(memberName));
}

QString addedReport(int count, const QString& zipPath)
{
    return QStringLiteral("Added ") + QString::number(count) + QStringLiteral(" Files To ") + zipPath;
}

// Cuts after the last '\', '/' or ':' whatever the platform: "C:\docs\a.txt" gives "a.txt" and
// "dir/b" gives "b". A path without them is returned whole.
QString fileNamePart(const QString& path)
{
    qsizetype cut = -1;
    for (qsizetype i = 0; i < path.size(); ++i)
        if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':')
            cut = i;
    return path.mid(cut + 1);
}

QString packagePathFor(const QString& zipFolder, const QString& firstFile)
{
    QString folder = zipFolder;
    if (!folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    // Folder "/out" and file "/home/u/report.pdf" give "/out/report.pdf.zip" where the separator
    // is '/'.
    return folder + fileNamePart(firstFile) + QStringLiteral(".zip");
}

// Drops the last extension: "pack.zip" gives "pack" and "a.b.zip" gives "a.b". A result of "." or
// ".." gives empty, e.g. "...zip" leaves ".." and so gives nothing.
QString unpackNameFor(const QString& packageFile)
{
    QString name = fileNamePart(packageFile);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name == u"." || name == u"..")
        return {};
    return name;
}

MakeResult make(const MakeRequest& request, const Scrambler& scrambler, const Progress& progress)
{
    MakeResult result;
    const Protection::Kind kind = request.protection.kind;
    const bool isProtected = kind != Protection::Kind::Open;
    const QString member = PackageKey::memberName(kind);
    // The reserved member names are seeded first, case-folded, so an input file named like the
    // text, manifest or key member is refused. So are two inputs whose names differ only in case.
    QSet<QString> names{InfoMember.toCaseFolded(), PackageManifest::Member.toCaseFolded(), member.toCaseFolded()};
    for (const QString& file : request.files) {
        const QFileInfo info(file);
        if (file.isEmpty() || !info.isFile() || !info.isReadable()) {
            result.message = QObject::tr("Cannot read the file \"%1\".").arg(file);
            return result;
        }
        const QString name = info.fileName().toCaseFolded();
        if (names.contains(name)) {
            result.message = QObject::tr("A package cannot hold two files named \"%1\".").arg(info.fileName());
            return result;
        }
        names.insert(name);
    }
    if (kind == Protection::Kind::Passphrase && request.protection.passphrase.isEmpty()) {
        result.message = QObject::tr("A protected package needs a passphrase.");
        return result;
    }
    // Every cancel path returns this same message with cancelled set.
    const auto cancelled = [&] {
        result.cancelled = true;
        result.message = QObject::tr("Zip cancelled; no package was written.");
        return result;
    };

    // An open package keeps the form peers and older copies read: the text
    // under the package key in InfoMember. A protected one carries it in
    // its manifest, which vouches for every other member.
    QString packageKey = PackageKey::newPackageKey(kind);
    std::optional<QByteArray> keyMember;
    QByteArray textMember;
    QString problem;
    try {
        // The stop callback reaches only the passphrase derivation; seal returns nothing when it
        // stops.
        keyMember = PackageKey::seal(packageKey, request.protection, scrambler, [&] { return progress.cancelled(); });
        if (keyMember && !isProtected) {
            textMember = encryptInfo(request.info, packageKey);
        } else if (keyMember) {
            PackageManifest::Contents contents;
            contents.protection = kind;
            for (const QString& file : request.files) {
                const auto entry = entryOf(file, progress, &problem);
                if (!entry)
                    break;
                contents.members.append(*entry);
            }
            // A shorter list means entryOf stopped on a cancel or a read error. The manifest is
            // then not sealed and textMember stays empty.
            if (contents.members.size() == request.files.size()) {
                // The key member is listed last with the digest of its exact stored bytes.
                // listingProblem later compares that digest with the member read from the package.
                contents.members.append({member, keyMember->size(), PackageManifest::digestOf(*keyMember)});
                contents.info = request.info;
                textMember = PackageManifest::seal(contents, packageKey, member);
                wipe(contents.info);
            }
        }
    } catch (const std::exception& e) {
        problem = QObject::tr("The package key cannot be sealed: %1").arg(QString::fromUtf8(e.what()));
    }
    // The key is wiped on every path past sealing, including after an exception.
    wipe(packageKey);
    if (!problem.isEmpty()) {
        result.message = problem;
        return result;
    }
    // With no problem recorded, a missing key member or an empty text member can only come from a
    // stop.
    if (!keyMember || textMember.isEmpty())
        return cancelled();
    const QString textName = isProtected ? PackageManifest::Member : InfoMember;

    QDir().mkpath(QFileInfo(request.zipPath).absolutePath());
    int error = 0;
    // ZIP_TRUNCATE replaces any existing package, but only once zip_close succeeds.
    ZipHandle zip(zip_open(QFile::encodeName(request.zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        result.message = QObject::tr("Cannot create \"%1\": %2").arg(request.zipPath, zipErrorText(error));
        return result;
    }
    // Each entry is deflated, and ZIP_FL_OVERWRITE lets it replace an entry of the same name. The
    // source is freed here only when zip_file_add rejects it, because libzip owns it after a
    // successful add.
    auto addSource = [&](zip_source_t* source, const QString& name) {
        if (!source)
            return false;
        const zip_int64_t index =
            zip_file_add(zip.get(), name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        return true;
    };
    for (const QString& file : request.files) {
        if (!addSource(zip_source_file(zip.get(), QFile::encodeName(file).constData(), 0, -1),
                       QFileInfo(file).fileName())) {
            result.message = QObject::tr("Cannot add \"%1\": %2").arg(file, QString::fromUtf8(zip_strerror(zip.get())));
            return result;
        }
    }
    // The buffers are added without copying, so textMember and keyMember must outlive zip_close.
    // They do, as locals of make.
    if (!addSource(
            zip_source_buffer(zip.get(), textMember.constData(), static_cast<zip_uint64_t>(textMember.size()), 0),
            textName)
        || !addSource(
            zip_source_buffer(zip.get(), keyMember->constData(), static_cast<zip_uint64_t>(keyMember->size()), 0),
            member)) {
        result.message = QObject::tr("Cannot assemble the package: %1").arg(QString::fromUtf8(zip_strerror(zip.get())));
        return result;
    }
    // progress is handed to libzip as the callback state and stays alive through zip_close.
    zip_register_progress_callback_with_state(zip.get(), 0.01, reportProgress, nullptr,
                                              const_cast<Progress*>(&progress));
    zip_register_cancel_callback_with_state(zip.get(), cancelRequested, nullptr, const_cast<Progress*>(&progress));
    // libzip writes a temporary file beside the package and renames it at
    // the end, so a failed or cancelled package leaves the old one whole.
    if (zip_close(zip.get()) != 0) {
        // A cancel seen by libzip or by the caller's flag counts as a cancel rather than as a
        // write error.
        if (zip_error_code_zip(zip_get_error(zip.get())) == ZIP_ER_CANCELLED || progress.cancelled())
            return cancelled();
        result.message =
            QObject::tr("Cannot write \"%1\": %2").arg(request.zipPath, QString::fromUtf8(zip_strerror(zip.get())));
        return result;
    }
    // zip_close has already freed the archive, so the handle is released rather than discarded.
    zip.release();
    result.ok = true;
    // The two extra entries are the text member and the key member, so 3 files give 5.
    result.added = static_cast<int>(request.files.size()) + 2;
    result.message = addedReport(result.added, request.zipPath);
    return result;
}

// Key members are looked up in the order passphrase, recipient, open, and the first one present
// decides. No other check is made, unlike in open.
std::optional<Protection::Kind> protectionOf(const QString& zipPath)
{
    int error = 0;
    ZipHandle zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error));
    if (!zip)
        return std::nullopt;
    const auto has = [&](const QString& name) { return zip_name_locate(zip.get(), name.toUtf8().constData(), 0) >= 0; };
    if (has(PackageKey::PassphraseMember))
        return Protection::Kind::Passphrase;
    if (has(PackageKey::RecipientMember))
        return Protection::Kind::Recipient;
    if (has(PackageKey::OpenMember))
        return Protection::Kind::Open;
    return std::nullopt;
}

OpenResult open(const QString& zipPath, const QString& folder, const Protection& protection, const Scrambler& scrambler,
                const Progress& progress)
{
    using Status = OpenResult::Status;
    int error = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency as it opens it.
    ZipHandle zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip)
        return refused(Status::Refused,
                       refusedText(QObject::tr("it is not a readable zip file (%1)").arg(zipErrorText(error))));
    const Survey s = survey(zip.get());
    if (!s.refusal.isEmpty())
        return refused(Status::Refused, refusedText(s.refusal));

    const Member* keyMember = nullptr;
    // A package with more than one key member is refused, so its kind is never ambiguous.
    for (const QString& name : {PackageKey::OpenMember, PackageKey::PassphraseMember, PackageKey::RecipientMember}) {
        if (const Member* m = memberNamed(s, name)) {
            if (keyMember)
                return refused(Status::Refused, refusedText(QObject::tr("it carries two package keys")));
            keyMember = m;
        }
    }
    // A package without a key member gets the open kind here and is then refused below as not a
    // package.
    const Protection::Kind kind = !keyMember              ? Protection::Kind::Open
        : keyMember->name == PackageKey::OpenMember       ? Protection::Kind::Open
        : keyMember->name == PackageKey::PassphraseMember ? Protection::Kind::Passphrase
                                                          : Protection::Kind::Recipient;
    const bool isProtected = kind != Protection::Kind::Open;
    // A protected package carries its text in the manifest (format 2) or,
    // made by an earlier version, in InfoMember without one.
    const Member* manifestMember = isProtected ? memberNamed(s, PackageManifest::Member) : nullptr;
    // A protected package without a manifest falls back to the older InfoMember form. An open
    // package ignores any manifest.
    const Member* textMember = manifestMember ? manifestMember : memberNamed(s, InfoMember);
    if (!keyMember || !textMember)
        return refused(Status::NotAPackage,
                       QObject::tr("The Zip File required is specific for Cryvault and must be created by Cryvault."));
    // Whoever gives a secret expects a package only its holders could make.
    if (!isProtected && protection.kind != Protection::Kind::Open)
        return refused(Status::Unprotected, notProtectedText());
    // Both members are read whole into memory, so their sizes are capped first.
    if (keyMember->size > MaxKeyMemberBytes || textMember->size > MaxInfoMemberBytes)
        return refused(Status::Refused, refusedText(QObject::tr("its key or information member is oversized")));

    auto sealed = readMember(zip.get(), *keyMember);
    auto text = readMember(zip.get(), *textMember);
    if (!sealed || !text)
        return refused(Status::Refused, refusedText(QObject::tr("its key or information member is damaged")));

    OpenResult result;
    result.protection = kind;
    auto unsealed =
        PackageKey::unseal(keyMember->name, *sealed, protection, scrambler, [&] { return progress.cancelled(); });
    // The cancel is checked first, because a cancelled unseal carries no key.
    if (unsealed.cancelled)
        return refused(Status::Cancelled, QObject::tr("UnZip cancelled; nothing was unpacked."));
    // A protected package opened with the wrong secret reports Locked, so the caller can ask
    // again. An open key that cannot be read is a refusal.
    if (!unsealed.key)
        return refused(isProtected ? Status::Locked : Status::Refused,
                       unsealed.problem + QLatin1Char(' ') + QObject::tr("Nothing was unpacked."));
    QString& packageKey = *unsealed.key;
    // The key's length tells the form it was made for, so a manifest cannot
    // be taken away to pass a package off as the first form.
    if (isProtected && packageKey.size() != (manifestMember ? PackageKey::KeyBytes : PackageKey::FirstFormKeyBytes)) {
        wipe(packageKey);
        return refused(Status::Refused,
                       refusedText(manifestMember ? QObject::tr("its manifest does not belong to its key")
                                                  : QObject::tr("its manifest is missing")));
    }

    QHash<QString, QByteArray> digests;
    std::optional<QByteArray> info;
    if (manifestMember) {
        // The manifest opens only with the key member's name as associated data, so a manifest
        // moved beside another kind of key member fails. The key is wiped right afterwards either
        // way.
        auto contents = PackageManifest::open(*text, packageKey, keyMember->name);
        wipe(packageKey);
        if (!contents)
            return refused(
                Status::Refused,
                refusedText(QObject::tr("its manifest does not verify: the package was changed or damaged")));
        info = contents->info;
        wipe(contents->info);
        // The key member's bytes as read are passed in so their digest can be checked against the
        // manifest.
        const QString problem = listingProblem(s, *contents, kind, *keyMember, *sealed, digests);
        if (!problem.isEmpty()) {
            wipe(*info);
            return refused(Status::Refused, refusedText(problem));
        }
    } else {
        // The older protected form and the open form have no manifest: the text is decrypted with
        // AES under the key, digests stays empty, and members are extracted without digest checks.
        info = decryptInfo(*text, packageKey);
        wipe(packageKey);
        if (!info)
            return refused(isProtected ? Status::Locked : Status::Refused,
                           QObject::tr("The package's information cannot be decrypted. Nothing was unpacked."));
        // The open form's warning, said whenever one is opened.
        result.note = isProtected ? QObject::tr("This package was made in the first protected form: it is not "
                                                "tamper-proof, so a change to its files would go unnoticed.")
                                  : notProtectedText();
    }
    result.info = InfoTextForm::decode(*info);
    wipe(*info);

    // Space: what the members declare must fit, with room to spare.
    const QFileInfo target(folder);
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        return refused(Status::Refused, QObject::tr("Cannot create the folder \"%1\".").arg(parent));
    const QStorageInfo storage(parent);
    // The check uses declared sizes; extraction refuses any member that exceeds its declaration.
    // When the storage cannot be queried, the check is skipped.
    if (storage.isValid() && s.totalBytes + FreeSpaceReserve > storage.bytesAvailable())
        return refused(Status::Refused, refusedText(QObject::tr("its members need more space than is free")));
    if (target.exists() && !target.isDir())
        return refused(Status::Refused, QObject::tr("\"%1\" is a file, not a folder.").arg(folder));
    // A folder standing where a member's file would land is refused before anything is extracted.
    for (const Member& m : s.members)
        if (QFileInfo(QDir(folder).filePath(m.local)).isDir())
            return refused(Status::Refused, QObject::tr("\"%1\" is a folder in \"%2\".").arg(m.local, folder));

    // The staging folder sits in the target's parent folder and is named from the target with a
    // leading dot. QTemporaryDir removes it, with anything left in it, when open returns.
    QTemporaryDir staging(
        QDir(parent).filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".unpack-XXXXXX")));
    if (!staging.isValid())
        return refused(Status::Refused, QObject::tr("Cannot create a working folder in \"%1\".").arg(parent));
    qint64 done = 0;
    for (const Member& m : s.members) {
        QFile out(QDir(staging.path()).filePath(m.local));
        // NewOnly refuses an existing file, so no member can overwrite another member's file in
        // staging.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return refused(Status::Refused, QObject::tr("Cannot write \"%1\": %2").arg(m.local, out.errorString()));
        // Only members listed in the manifest are hashed; in the forms without a manifest, digests
        // is empty and none are.
        const bool vouched = digests.contains(m.name);
        PackageManifest::Digest digest;
        const QString problemText =
            extractMember(zip.get(), m, out, done, s.totalBytes, progress, vouched ? &digest : nullptr);
        out.close();
        if (problemText == u"cancelled")
            return refused(Status::Cancelled, QObject::tr("UnZip cancelled; nothing was unpacked."));
        if (!problemText.isEmpty())
            return refused(Status::Refused, refusedText(problemText));
        // The digest is compared after the whole member is in staging, so a mismatch refuses the
        // package before anything reaches the target folder.
        if (vouched && digest.result() != digests.value(m.name))
            return refused(Status::Refused,
                           refusedText(QObject::tr("the member \"%1\" was changed after packing").arg(m.name)));
    }
    // The target folder is created only after every member has passed.
    if (!QDir().mkpath(folder))
        return refused(Status::Refused, QObject::tr("Cannot create the folder \"%1\".").arg(folder));
    // Members are renamed one by one. If a rename fails midway, members renamed before it stay in
    // the target folder, and the refusal that is returned lists nothing as extracted.
    for (const Member& m : s.members) {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(QDir(staging.path()).filePath(m.local)).toStdString(),
                                QFile::encodeName(QDir(folder).filePath(m.local)).toStdString(), ec);
        if (ec)
            return refused(Status::Refused,
                           QObject::tr("Cannot place \"%1\" in \"%2\": %3")
                               .arg(m.local, folder, QString::fromStdString(ec.message())));
        result.extracted << m.local;
    }
    result.status = Status::Opened;
    return result;
}

} // namespace ZipPackage
