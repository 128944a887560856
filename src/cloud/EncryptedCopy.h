#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace cloud {

// What the history keeps of one encrypted copy in the cloud: the plain file
// it was made from, where its encrypted file and tag went, and the key that
// opens them. The key never leaves this machine.
struct EncryptedCopyRecord {
    QString localSource; // the plain file, as it was named when it was encrypted
    QString remoteFile;  // the encrypted file's reference (see remoteReference)
    QString remoteTag;   // its tag's reference
    QString key;         // the AES-256 key text, one character per key byte
};

// Where the window keeps the records of encrypted copies (its history).
// record throws std::exception when the record cannot be written; find
// answers for the reference of an encrypted file.
struct EncryptedCopyBook {
    std::function<void(const EncryptedCopyRecord&)> record;
    std::function<std::optional<EncryptedCopyRecord>(const QString& remoteFile)> find;
};

// The rules of encrypted copies, apart from the transfers: the names a copy
// gets, how a remote file is referred to in the history, the fresh key, and
// the two file operations (AES-GCM under the file form every engine uses).
namespace EncryptedCopy {

// The history's entries for a copy: what the AES GCM panel would record
// for the same file, so that the entry reopens in that panel.
inline constexpr const char* Algorithm = "AES GCM";
inline constexpr const char* Mode = "CTR";
inline constexpr const char* Format = "hexa";
inline constexpr const char* KeyLength = "256";
inline constexpr int KeyCharacters = 32;

// "report.pdf" is uploaded as "report.pdf.enc" with the tag "report.pdf.tag",
// the names the AES GCM panel gives a file's output and tag.
QString encryptedName(const QString& plainName);
QString tagName(const QString& plainName);

// A remote file as the history names it: "cloud://" + location + "/" +
// path, where the location is the service's command name ("dropbox") or
// "rclone." and the name of a remote of the user's own rclone configuration.
// A path taken apart again gives the location and path back.
QString remoteReference(const QString& location, const QString& path);
struct RemotePlace {
    QString location;
    QString path;
};
std::optional<RemotePlace> remotePlace(const QString& reference);
QString userRemoteLocation(const QString& remoteName);

// A fresh AES-256 key of KeyCharacters characters drawn without bias from
// the system's random source over 64 letters, digits, "-" and "_" (192 bits
// of it random: the rest of the byte's range would not survive a key field
// or an information text). Throws cryvault::ECryptoPack when the source fails.
QString freshKey();

// The name a decrypted copy gets in folder: the recorded source's file name
// (or the encrypted name without ".enc"), numbered "name (1).ext", "name
// (2).ext", ... when a file of that name is already there, so that nothing
// of the user's is ever replaced. Empty when no usable name is left.
QString decryptedTarget(const QString& folder, const EncryptedCopyRecord& record, const QString& encryptedName);

// The operations, for a worker thread: cancel (may be null) stops them with
// cryvault::EOperationCancelled, percent hears the progress. Both write
// through AtomicOutputFile: an output appears whole or not at all.
void encryptFile(const QString& source, const QString& encrypted, const QString& tag, const QString& key,
                 const std::atomic<bool>* cancel, const std::function<void(int)>& percent);
// False when the tag does not match: the output was not written.
bool decryptFile(const QString& encrypted, const QString& tag, const QString& output, const QString& key,
                 const std::atomic<bool>* cancel, const std::function<void(int)>& percent);

} // namespace EncryptedCopy

} // namespace cloud
