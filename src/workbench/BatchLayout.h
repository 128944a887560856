#pragma once

#include "FileNaming.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where the files of a batch go: beside each file, named as the panels name
// a single file's output, or into an output folder the user chose, in the
// layout of subfolders they had. Plain rules without a screen.
namespace BatchLayout {

// One file of a batch and the folder its layout is counted from: the
// folder above the one the user added, so that the added folder's own name
// heads the layout. Empty for a file added alone; its layout is its name.
struct Entry {
    QString path;
    QString root;
};

// The entry's path below its root with "/" separators ("Photos/2024/a.jpg"),
// or its file name for a file added alone.
QString relativePath(const Entry& entry);

// outputFolder/relative, cleaned. Throws FileNaming::Refused when relative is
// empty or absolute or leads out of outputFolder ("..", a drive letter): no
// file of a batch is ever written outside the folder the user chose.
QString mirrorPath(const QString& outputFolder, const QString& relative);

// The name of a decrypted file from its encrypted file's name: without the
// ".enc" the batch gave it (or "@", AES GCM's mark when the option is off).
// Empty when the name carries neither: the file is no output of ours.
QString plainNameOf(FileNaming::Cipher cipher, const QString& encryptedName);

// The tag file AES GCM wrote beside an encrypted file: "a.txt.enc" →
// "a.txt.tag".
QString tagOf(const QString& encryptedPath);

// A panel's file fields for one entry of a batch encryption. An empty
// outputFolder leaves the names to the panel's rules (beside the file).
FileNaming::Fields encryptionFields(FileNaming::Cipher cipher, const Entry& entry, const QString& outputFolder);

// The same for a batch decryption; nothing when the entry is not an
// encrypted file (a tag, a file added by mistake), which the batch passes
// over. Beside the file, the decrypted file takes the panels' ".dec" name.
std::optional<FileNaming::Fields> decryptionFields(FileNaming::Cipher cipher, const Entry& entry,
                                                   const QString& outputFolder);

// What the progress strip calls a batch: the added folder's name when every
// entry comes from it, otherwise the number of files.
QString batchName(const QList<Entry>& entries);

// Makes the folders up to file's folder that are missing and returns them,
// the outermost first, so that removeEmptyFolders can take back what a
// cancelled batch made. Throws FileNaming::Refused when a folder cannot be
// made.
QStringList makeFolders(const QString& file);

// Removes those of folders (as makeFolders returned them) that are empty,
// the innermost first.
void removeEmptyFolders(const QStringList& folders);

} // namespace BatchLayout
