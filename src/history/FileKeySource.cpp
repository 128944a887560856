/*
 * Reads and writes the store key as a file's raw bytes. storeId is ignored, so every store that
 * uses this path shares the one key.
 */
#include "HistoryKeySource.h"

#include "OwnerOnlyFile.h"
#include "StoreKey.h"

#include <QFile>

HistoryKeySource::Result FileKeySource::read(const QString& /*storeId*/, StoreKey& key)
{
    QFile file(m_path);
    if (!file.exists())
        return Result::NotFound;
    if (!file.open(QIODevice::ReadOnly))
        return Result::Unavailable;
    // Reads one byte more than a key, so a longer file reaches assign at its own length instead of
    // being cut down to a key's length.
    QByteArray bytes = file.read(StoreKey::Bytes + 1);
    const bool ok = key.assign(bytes);
    wipeBytes(bytes);
    return ok ? Result::Found : Result::Unavailable;
}

bool FileKeySource::write(const QString& /*storeId*/, const StoreKey& key)
{
    QByteArray bytes = key.toBytes();
    const bool ok = OwnerOnlyFile::writeWhole(m_path, bytes);
    wipeBytes(bytes);
    return ok;
}
