#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A secret column's value as read back: no value (null), the opened value,
// or unavailable when it is stored but does not open under the store key
// (another key, tampering, a value moved from another record).
template<typename T>
struct SecretValue {
    std::optional<T> value;
    bool unavailable = false;

    bool isNull() const { return !value && !unavailable; }
};

// One record of the history, with its fields in the store's order. Unset
// fields have no value; they are never empty texts in disguise.
struct HistoryRecord {
    qint64 ID = 0;
    std::optional<QString> OrgFileName;
    std::optional<QString> OrgFilePath;
    std::optional<QString> DstFileName;
    std::optional<QString> DstFilePath;
    std::optional<QString> Mode;
    std::optional<QString> Format;
    std::optional<int> KeyLength;
    SecretValue<QString> Key;
    std::optional<QString> EncrpType;
    SecretValue<QByteArray> OrgPhoto;
    SecretValue<QString> OrgMemo;
    SecretValue<QString> EncMemo;
    SecretValue<QString> ExtraField;
    SecretValue<QString> XtraKey;
    std::optional<QString> Yearmnday;
    std::optional<QDateTime> LastUpdate;

    // Whether any stored secret failed to open.
    bool anyUnavailable() const
    {
        return Key.unavailable || OrgPhoto.unavailable || OrgMemo.unavailable || EncMemo.unavailable
            || ExtraField.unavailable || XtraKey.unavailable;
    }
};

// What one list entry shows, read on its own so that the list opens no more
// than the key of the entries in view.
struct HistoryListEntry {
    qint64 ID = 0;
    std::optional<QString> OrgFilePath;
    std::optional<QString> DstFilePath;
    std::optional<QString> DstFileName;
    std::optional<QString> Mode;
    std::optional<QString> Format;
    SecretValue<QString> Key;
    std::optional<QString> Yearmnday;
};

// What a file action hands over to be recorded: its two paths, the panel's
// selector texts and key, the active sub-tab's caption, the panel's encrypted
// text memo, and for AES GCM the tag-file field, for RSA the private key and
// the public exponent.
struct HistoryWrite {
    QString sourcePath;
    QString destinationPath;
    QString mode;
    QString format;
    QString keyLength;
    QString key;
    QString encrpType;
    QString encMemo;
    QString extraField;
    QString xtraKey;
};

// The entry's caption: the source path, then " - " and each of destination
// path, destination name, mode, format and key that has a value, then " - "
// and the stamp's display form. The key is masked unless showKeys.
QString historyCaption(const HistoryListEntry& entry, bool showKeys);
