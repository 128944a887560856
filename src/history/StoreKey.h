#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

// The history's 256-bit store key. It lives in one place in memory and is
// wiped when it goes, so that no copy of it lingers after the store closes.
class StoreKey {
public:
    static constexpr std::size_t Bytes = 32;

    StoreKey() = default;
    ~StoreKey();
    StoreKey(const StoreKey&) = delete;
    StoreKey& operator=(const StoreKey&) = delete;

    // A fresh key from the operating system's random source; false when the
    // source fails (the key then stays empty).
    bool generate();
    // Takes the key from bytes read from a key store; false (and empty) when
    // they are not exactly one key long.
    bool assign(const QByteArray& bytes);
    // A copy for handing to a key store; the caller wipes it.
    QByteArray toBytes() const;

    bool isSet() const { return m_set; }
    const std::uint8_t* data() const { return m_key.data(); }
    void clear();

private:
    std::array<std::uint8_t, Bytes> m_key{};
    bool m_set = false;
};

// Overwrites a byte array that held key material.
void wipeBytes(QByteArray& bytes);
