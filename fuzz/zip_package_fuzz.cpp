// A zip package as it arrives from a peer or a download: the bytes become a
// file, its protection is read and it is opened into a folder that does not
// exist yet. Whatever the bytes, nothing appears outside that folder (the
// working folder beside it is gone again), a refused package leaves no folder
// at all, an opened one holds exactly the members it reports, as plain files,
// and a package that opens reports the protection its key member names.
//
// The key is given as for an open package: a passphrase or recipient member
// is read and refused before any key derivation, which would cost the
// 600 000 rounds of PBKDF2 on every run.
#include "FuzzSupport.h"

#include "exchange/PackageKey.h"
#include "exchange/Scrambler.h"
#include "exchange/ZipPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace {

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
    {
        QFile file(w.zipPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                   == static_cast<qint64>(size));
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
    } else {
        FUZZ_CHECK(!result.message.isEmpty());
        FUZZ_CHECK(result.extracted.isEmpty());
    }
    for (const QString& entry : w.everything())
        FUZZ_CHECK(allowed.contains(entry));
    return 0;
}
