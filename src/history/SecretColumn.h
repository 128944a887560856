#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class StoreKey;

// The sealed form of one secret value of a history record: AES-256-GCM under
// the store key, with a fresh 12-byte nonce per value and the record's ID and
// the column's name as additional data, so that a value copied into another
// record or another column no longer opens. Layout: one version byte, the
// nonce, the encrypted bytes, the 16-byte tag.
namespace SecretColumn {

constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

// Throws when the random source fails: a value is never stored unsealed.
QByteArray seal(const StoreKey& key, qint64 recordId, const QString& column, const QByteArray& plain);
// The plain bytes, or nothing when the value was not sealed under this key
// for this record and column (wrong key, tampering, a truncated value).
std::optional<QByteArray> open(const StoreKey& key, qint64 recordId, const QString& column, const QByteArray& sealed);

} // namespace SecretColumn
