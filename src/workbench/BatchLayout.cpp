/*
 * Turns batch entries into the file names a panel works with: beside each source when no output
 * folder is set, otherwise mirrored below the output folder by mirrorPath, which refuses any path
 * that would leave it. Decrypted names drop the ".enc" or AES GCM's "@" mark that encryptedMark
 * detects, and tag names are derived from the encrypted name. makeFolders and removeEmptyFolders
 * pair up so that folders made for a batch can be removed again.
 */
#include "BatchLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace BatchLayout {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("BatchLayout", text);
}

const QString EncExtension = QStringLiteral(".enc");
const QString GcmMark = QStringLiteral("@");

// The length of the mark an encrypted name ends with; 0 for none.
qsizetype encryptedMark(FileNaming::Cipher cipher, const QString& name)
{
    // The name must be longer than the mark, so a file called just ".enc" has none; ".enc" is
    // tested first, so "a@.enc" gives 4.
    if (name.size() > EncExtension.size() && name.endsWith(EncExtension))
        return EncExtension.size();
    if (cipher == FileNaming::Cipher::AESGCM && name.size() > GcmMark.size() && name.endsWith(GcmMark))
        return GcmMark.size();
    return 0;
}

} // namespace

QString relativePath(const Entry& entry)
{
    if (entry.root.isEmpty())
        return QFileInfo(entry.path).fileName();
    return QDir::fromNativeSeparators(QDir(entry.root).relativeFilePath(entry.path));
}

QString mirrorPath(const QString& outputFolder, const QString& relative)
{
    // Cleaned first, so that "out/./x/" becomes "out/x", the form the prefix test below compares
    // against.
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(outputFolder));
    const QString below = QDir::fromNativeSeparators(relative);
    const auto refuse = [&] {
        return FileNaming::Refused(tr("%1 would be written outside the output folder %2: choose the files again.")
                                       .arg(relative, outputFolder));
    };
    if (folder.isEmpty() || below.isEmpty() || QDir::isAbsolutePath(below))
        throw refuse();
#ifdef Q_OS_WIN
    // "C:x" is relative to the drive's current folder, not to ours.
    if (below.contains(u':'))
        throw refuse();
#endif
    const QStringList parts = below.split(u'/');
    // Any ".." part is refused outright, even one that cleaning would resolve back inside the
    // folder, such as "a/../b".
    if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return part == QLatin1String(".."); }))
        throw refuse();
    // Example: folder "/out" and "Photos/a.jpg" give "/out/Photos/a.jpg", which starts with
    // "/out/" and passes. The trailing "/" in the prefix stops "/outside/x" from passing for
    // "/out", "." cleans to the folder itself and fails, and the size test covers a root folder
    // such as "/".
    const QString path = QDir::cleanPath(folder + u'/' + below);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        throw refuse();
    return QDir::toNativeSeparators(path);
}

QString plainNameOf(FileNaming::Cipher cipher, const QString& encryptedName)
{
    const qsizetype mark = encryptedMark(cipher, encryptedName);
    return mark == 0 ? QString() : encryptedName.chopped(mark);
}

QString tagOf(const QString& encryptedPath)
{
    // With no mark nothing is chopped: "a.txt" gives "a.txt.tag", and "a.txt@" gives "a.txt.tag"
    // too.
    return encryptedPath.chopped(encryptedMark(FileNaming::Cipher::AESGCM, encryptedPath)) + QStringLiteral(".tag");
}

FileNaming::Fields encryptionFields(FileNaming::Cipher cipher, const Entry& entry, const QString& outputFolder)
{
    if (outputFolder.isEmpty())
        return {entry.path, QString(), QString()};
    const QString base = mirrorPath(outputFolder, relativePath(entry));
    switch (cipher) {
    // The batch runs with the ".enc" option on, and AES appends it to the
    // name it is given.
    case FileNaming::Cipher::AES: return {entry.path, base, QString()};
    // AES GCM gets a separate tag file beside the encrypted one: "Photos/a.txt" gives
    // outputFolder/Photos/a.txt.enc and outputFolder/Photos/a.txt.tag.
    case FileNaming::Cipher::AESGCM: return {entry.path, base + EncExtension, base + QStringLiteral(".tag")};
    case FileNaming::Cipher::SPECK:
    case FileNaming::Cipher::Salsa: break;
    }
    // SPECK and Salsa fall through to here: the name with ".enc" and no tag.
    return {entry.path, base + EncExtension, QString()};
}

std::optional<FileNaming::Fields> decryptionFields(FileNaming::Cipher cipher, const Entry& entry,
                                                   const QString& outputFolder)
{
    // The mark is read from the file name only, so an "@" or ".enc" in a folder name does not
    // count.
    const qsizetype mark = encryptedMark(cipher, QFileInfo(entry.path).fileName());
    if (mark == 0)
        return std::nullopt;
    const QString tag = cipher == FileNaming::Cipher::AESGCM ? tagOf(entry.path) : QString();
    if (outputFolder.isEmpty())
        return FileNaming::Fields{QString(), entry.path, tag};
    // Example: "Photos/a.jpg.enc" loses its 4-character mark and becomes
    // outputFolder/Photos/a.jpg.
    const QString plain = mirrorPath(outputFolder, relativePath(entry).chopped(mark));
    return FileNaming::Fields{plain, entry.path, tag};
}

QString batchName(const QList<Entry>& entries)
{
    if (!entries.isEmpty() && !entries.front().root.isEmpty()) {
        const QString head = relativePath(entries.front()).section(u'/', 0, 0);
        const bool oneFolder = std::all_of(entries.begin(), entries.end(), [&](const Entry& entry) {
            // Every entry must share the first entry's root and first path part, and each must lie
            // inside that folder. Root "/home/u" with "Photos/a.jpg" and "Photos/b/c.jpg" gives
            // "Photos"; a "notes.txt" directly under that root gives the count instead.
            return entry.root == entries.front().root && relativePath(entry).section(u'/', 0, 0) == head
                && relativePath(entry).contains(u'/');
        });
        if (oneFolder)
            return head;
    }
    // Spelled out, with a plain count, so that lupdate sees a plural form.
    const int count = static_cast<int>(entries.size());
    return QCoreApplication::translate("BatchLayout", "%n file(s)", nullptr, count);
}

QStringList makeFolders(const QString& file)
{
    QStringList missing;
    // Walks up from the file's folder while folders are missing; a dangling symbolic link reports
    // as not existing, so the walk stops at it rather than making a folder in its place.
    for (QFileInfo folder(QFileInfo(file).absolutePath()); !folder.exists() && !folder.isSymLink();
         folder = QFileInfo(folder.absolutePath())) {
        // Prepended, so the list runs outermost first, the order in which mkdir can make them.
        missing.prepend(folder.absoluteFilePath());
        if (folder.isRoot())
            break;
    }
    QStringList made;
    for (const QString& folder : missing) {
        if (!QDir().mkdir(folder)) {
            // Only the folders this call made are taken back before the refusal is thrown.
            removeEmptyFolders(made);
            throw FileNaming::Refused(tr("The folder %1 cannot be made: choose another output folder.")
                                          .arg(QDir::toNativeSeparators(folder)));
        }
        made << folder;
    }
    return made;
}

void removeEmptyFolders(const QStringList& folders)
{
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        QDir().rmdir(*folder);
}

} // namespace BatchLayout
