#pragma once

#include "HistoryRecord.h"

#include "cloud/EncryptedCopy.h"

#include <functional>
#include <optional>

class HistoryStore;

// The history's side of encrypted copies in the cloud: a copy is recorded
// as the AES GCM panel records a file, with the remote references of the
// encrypted file and its tag in place of local paths.
namespace CloudCopies {

HistoryWrite historyWrite(const cloud::EncryptedCopyRecord& copy);
// The copy a record describes; nothing when the record is no AES GCM
// encryption with a cloud reference, or its key or tag field does not open.
std::optional<cloud::EncryptedCopyRecord> copyRecord(const HistoryRecord& record);

// The book the cloud browser keeps its copies in: store's records, with
// recorded called after each new one (to refresh the list on view).
cloud::EncryptedCopyBook book(HistoryStore& store, std::function<void()> recorded);

} // namespace CloudCopies
