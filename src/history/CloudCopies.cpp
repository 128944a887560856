/*
 * Maps encrypted cloud copies to history records and back, and wraps a HistoryStore as an
 * EncryptedCopyBook whose record and find callbacks use these mappings. Mode, format, key length
 * and algorithm come from fixed cloud::EncryptedCopy values, so only source, remote file, tag and
 * key vary from copy to copy.
 */
#include "CloudCopies.h"

#include "HistoryStore.h"

namespace CloudCopies {

HistoryWrite historyWrite(const cloud::EncryptedCopyRecord& copy)
{
    namespace rules = cloud::EncryptedCopy;
    HistoryWrite write;
    write.sourcePath = copy.localSource;
    write.destinationPath = copy.remoteFile;
    write.mode = QLatin1String(rules::Mode);
    write.format = QLatin1String(rules::Format);
    write.keyLength = QLatin1String(rules::KeyLength);
    write.key = copy.key;
    write.encrpType = QLatin1String(rules::Algorithm);
    write.extraField = copy.remoteTag; // the tag field of the AES GCM panel
    return write;
}

std::optional<cloud::EncryptedCopyRecord> copyRecord(const HistoryRecord& record)
{
    // A record is taken back only if it names the copy algorithm, anyUnavailable is false, and
    // both key and tag are set; the remote file and tag must each then pass remotePlace.
    if (record.EncrpType.value_or(QString()) != QLatin1String(cloud::EncryptedCopy::Algorithm)
        || record.anyUnavailable() || !record.Key.value || !record.ExtraField.value)
        return std::nullopt;
    const QString remoteFile = record.DstFilePath.value_or(QString());
    if (!cloud::EncryptedCopy::remotePlace(remoteFile) || !cloud::EncryptedCopy::remotePlace(*record.ExtraField.value))
        return std::nullopt;
    return cloud::EncryptedCopyRecord{record.OrgFilePath.value_or(QString()), remoteFile, *record.ExtraField.value,
                                      *record.Key.value};
}

cloud::EncryptedCopyBook book(HistoryStore& store, std::function<void()> recorded)
{
    cloud::EncryptedCopyBook result;
    // Both callbacks hold store by reference, so the store must outlive the returned book;
    // recorded is moved in and called after each write only when it is set.
    result.record = [&store, recorded = std::move(recorded)](const cloud::EncryptedCopyRecord& copy) {
        store.writeRecordWithoutSource(historyWrite(copy));
        if (recorded)
            recorded();
    };
    result.find = [&store](const QString& remoteFile) -> std::optional<cloud::EncryptedCopyRecord> {
        // Lookup goes by destination path; a found record that fails copyRecord gives nothing,
        // just as a missing one does.
        const std::optional<qint64> id = store.idWithDestination(remoteFile);
        if (!id)
            return std::nullopt;
        const std::optional<HistoryRecord> record = store.record(*id);
        return record ? copyRecord(*record) : std::nullopt;
    };
    return result;
}

} // namespace CloudCopies
