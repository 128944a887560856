// A zip package as it arrives from a peer or a download: the bytes become a
// file, its protection is read and it is opened into a folder that does not
// exist yet. An input that starts with "PK" is the package itself; any other
// describes the members of a package this target writes (hostile names,
// attributes and contents behind a well-formed zip, optionally with a key and
// information member that open), so the reader's checks are reached without
// guessing CRCs. Whatever the bytes, nothing appears outside that folder (the
// working folder beside it is gone again), a refused package leaves no folder
// at all, an opened one holds exactly the members it reports, as plain files,
// and a package that opens reports the protection its key member names.
//
// The key is given as for an open package: a passphrase or recipient member
// is read and refused before any key derivation, which would cost the
// 600 000 rounds of PBKDF2 on every run.
#include "FuzzSupport.h"

#include "crypto/ByteStream.h"
#include "crypto/aes/AesEncryption.h"
#include "zip/InfoTextForm.h"
#include "zip/PackageKey.h"
#include "zip/Scrambler.h"
#include "zip/ZipPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// The package key of the members this target writes, and the information
// text encrypted with it the way packages carry it.
const QString PackageKeyText = QStringLiteral("QWERTYUIOPASDFGH");

QByteArray encryptedInfo(const QByteArray& info)
{
    cryvault::TAESEncryption aes;
    aes.setKeyLength(cryvault::TAESKeyLength::kl128);
    aes.setAType(cryvault::TAESType::atECB);
    aes.setPaddingMode(cryvault::TPaddingMode::PKCS7);
    aes.setKey(PackageKeyText.toStdU16String());
    cryvault::MemoryStream in(std::vector<std::uint8_t>(info.begin(), info.end())), out;
    aes.EncryptStream(in, out);
    const auto bytes = out.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Reads the input front to back; past its end every read gives zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : m_data(data),
          m_size(size)
    {
    }
    bool done() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QByteArray bytes(std::size_t n)
    {
        n = std::min(n, m_size - std::min(m_at, m_size));
        QByteArray out(reinterpret_cast<const char*>(m_data + m_at), static_cast<qsizetype>(n));
        m_at += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Writes the described package; returns the contents of the members it holds
// by name. Flags: 1 adds an open key and information member that decrypt.
std::map<std::string, QByteArray> writePackage(const QString& path, Reader& in, const Scrambler& scrambler)
{
    std::map<std::string, QByteArray> members;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    FUZZ_CHECK(zip);
    // The buffers stay alive until the package is closed.
    std::vector<QByteArray> kept;
    const auto add = [&](const QByteArray& name, const QByteArray& data, std::uint16_t mode, bool store) {
        kept.push_back(data);
        zip_source_t* source =
            zip_source_buffer(zip, kept.back().constData(), static_cast<zip_uint64_t>(data.size()), 0);
        FUZZ_CHECK(source);
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) { // a name given twice
            zip_source_free(source);
            return;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (mode != 0)
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(mode) << 16);
        zip_set_file_compression(zip, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        members[name.toStdString()] = data;
    };
    kept.reserve(80);
    const std::uint8_t flags = in.byte();
    if (flags & 1) {
        add(PackageKey::OpenMember.toUtf8(), InfoTextForm::encode({scrambler.ScrambleText(PackageKeyText)}), 0, true);
        // Made once: the engine's stream buffers cost more than the rest of a run.
        static const QByteArray info = encryptedInfo(QByteArray("AES\r\nCBC\r\nhexa\r\n128\r\nKEY\r\nx.enc\r\n"));
        add(ZipPackage::InfoMember.toUtf8(), info, 0, false);
    }
    for (int count = 0; !in.done() && count < 70; ++count) {
        // Names as valid UTF-8, so that they read back as written.
        const QByteArray name = QString::fromUtf8(in.bytes(in.byte() % 48).replace('\0', '_')).toUtf8();
        const std::uint16_t mode = static_cast<std::uint16_t>(in.byte() << 8 | in.byte());
        const bool store = in.byte() & 1;
        const QByteArray data = in.bytes(in.byte());
        add(name, data, mode, store);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        members.clear();
    }
    return members;
}

struct Workspace {
    QTemporaryDir root;
    QString zipPath;
    QString folder;
    Scrambler scrambler;

    Workspace()
        : root(QDir::temp().filePath(QStringLiteral("zip_package_fuzz-XXXXXX")))
    {
        FUZZ_CHECK(root.isValid());
        zipPath = root.filePath(QStringLiteral("received.zip"));
        folder = root.filePath(QStringLiteral("unpacked"));
    }

    // Everything under the root, hidden entries too, without following links.
    QStringList everything() const
    {
        QStringList found;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    void clean()
    {
        QDir(folder).removeRecursively();
        QFile::remove(zipPath);
        for (const QString& left : everything()) {
            const QFileInfo info(left);
            if (info.isDir() && !info.isSymLink())
                QDir(left).removeRecursively();
            else
                QFile::remove(left);
        }
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Workspace& w = workspace();
    w.clean();
    const bool raw = size >= 2 && data[0] == 'P' && data[1] == 'K';
    std::map<std::string, QByteArray> written;
    if (raw) {
        QFile file(w.zipPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                   == static_cast<qint64>(size));
    } else {
        Reader in(data, size);
        written = writePackage(w.zipPath, in, w.scrambler);
    }

    const auto kind = ZipPackage::protectionOf(w.zipPath);
    const PackageKey::Protection open;
    const ZipPackage::OpenResult result = ZipPackage::open(w.zipPath, w.folder, open, w.scrambler);

    using Status = ZipPackage::OpenResult::Status;
    FUZZ_CHECK(result.status != Status::Cancelled);
    QSet<QString> allowed{w.zipPath};
    if (result.status == Status::Opened) {
        FUZZ_CHECK(kind && *kind == result.protection);
        allowed.insert(w.folder);
        for (const QString& name : result.extracted) {
            const QString path = QDir(w.folder).filePath(name);
            const QFileInfo info(path);
            FUZZ_CHECK(info.isFile() && !info.isSymLink());
            FUZZ_CHECK(info.absolutePath() == QFileInfo(w.folder).absoluteFilePath());
            allowed.insert(path);
        }
        FUZZ_CHECK(allowed.size() == result.extracted.size() + 2);
        if (!raw) {
            // Every member, each with its own bytes.
            FUZZ_CHECK(static_cast<std::size_t>(result.extracted.size()) == written.size());
            for (const QString& name : result.extracted) {
                const auto member = std::find_if(written.begin(), written.end(), [&](const auto& entry) {
                    return ZipPackage::unpackedName(QString::fromStdString(entry.first)) == name;
                });
                FUZZ_CHECK(member != written.end());
                QFile file(QDir(w.folder).filePath(name));
                FUZZ_CHECK(file.open(QIODevice::ReadOnly));
                FUZZ_CHECK(file.readAll() == member->second);
            }
        }
    } else {
        FUZZ_CHECK(!result.message.isEmpty());
        FUZZ_CHECK(result.extracted.isEmpty());
    }
    for (const QString& entry : w.everything())
        FUZZ_CHECK(allowed.contains(entry));
    return 0;
}
