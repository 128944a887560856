/*
 * Creates, narrows and replaces files so that only their owner can read and write them. writeWhole
 * never writes the target in place. It writes a new owner-only temporary file, flushes it (and
 * syncs it on Unix), then renames it over the target, removing the temporary file on any failure.
 */
#include "OwnerOnlyFile.h"

#include "crypto/RandomSource.h"

#include <QFile>

#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace OwnerOnlyFile {
namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString temporaryName(const QString& path)
{
    // Six random bytes give twelve hex digits, appended after ".tmp" to the target's path.
    std::uint8_t random[6] = {};
    cryvault::RandomBytes(random, sizeof random);
    return path + QStringLiteral(".tmp")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
}

} // namespace

bool createEmpty(const QString& path)
{
    QFile file(path);
    // NewOnly makes the open fail if the file already exists, so an existing file is never
    // reopened with other permissions.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly);
}

bool narrow(const QString& path)
{
    constexpr QFileDevice::Permissions Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QFile file(path);
    if (!file.exists() || (file.permissions() & Others) == 0)
        return false;
    // The permissions are read back after the change, so true means the group and other bits are
    // really gone.
    return file.setPermissions(OwnerOnly) && (file.permissions() & Others) == 0;
}

bool writeWhole(const QString& path, const QByteArray& content)
{
    const QString temporary = temporaryName(path);
    QFile file(temporary);
    // NewOnly on the temporary name as well: a leftover file with that name makes the write fail
    // instead of being reused.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        return false;
    bool written = file.write(content) == content.size() && file.flush();
#if defined(Q_OS_UNIX)
    // A key file lost in a crash would take every key of the history with it.
    written = written && ::fsync(file.handle()) == 0;
#endif
    file.close();
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    std::error_code error;
    // The rename replaces an existing target. On error the temporary file is removed and the
    // target stays as it was.
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace OwnerOnlyFile
