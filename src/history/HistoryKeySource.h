#pragma once

#include <QString>

class StoreKey;

// Where the history's store key is kept. The store asks its sources in turn
// (the desktop's secret store first, then a key file) and remembers in the
// store which one holds the key, so that an unreachable source never leads
// to a second, different key for the same history.
class HistoryKeySource {
public:
    enum class Result { Found, NotFound, Unavailable };

    virtual ~HistoryKeySource() = default;

    // The name recorded in the store: "keychain" or "file".
    virtual QString name() const = 0;
    // The key of the store named storeId (a random name the store keeps).
    // Found fills the key; NotFound means the source works but holds no key;
    // Unavailable means the source cannot be used now.
    virtual Result read(const QString& storeId, StoreKey& key) = 0;
    virtual bool write(const QString& storeId, const StoreKey& key) = 0;
};

// A key file beside the store, created owner-only and written whole or not
// at all. Its bytes are the key itself. A history started afresh in the same
// folder keeps using it, so histories set aside there still open with it.
class FileKeySource : public HistoryKeySource {
public:
    explicit FileKeySource(QString path)
        : m_path(std::move(path))
    {
    }

    QString name() const override { return QStringLiteral("file"); }
    Result read(const QString& storeId, StoreKey& key) override;
    bool write(const QString& storeId, const StoreKey& key) override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The desktop's secret store (Secret Service or KWallet, the macOS Keychain,
// the Windows Credential Manager) through QtKeychain. Each call waits at most
// timeoutMs: a desktop without a running secret service must not hold up the
// start of the application.
class KeychainKeySource : public HistoryKeySource {
public:
    explicit KeychainKeySource(int timeoutMs = 3000)
        : m_timeoutMs(timeoutMs)
    {
    }

    QString name() const override { return QStringLiteral("keychain"); }
    Result read(const QString& storeId, StoreKey& key) override;
    bool write(const QString& storeId, const StoreKey& key) override;

private:
    int m_timeoutMs;
};
