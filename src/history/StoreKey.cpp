/*
 * Keeps the store key in a fixed-size array with a set flag and wipes the array on every clear, on
 * every new assignment or generation, and in the destructor. wipeBytes does the same for byte
 * arrays that carried key material.
 */
#include "StoreKey.h"

#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"

#include <cstring>

StoreKey::~StoreKey()
{
    clear();
}

bool StoreKey::generate()
{
    // Clearing first means a failed generation never leaves the previous key in place.
    clear();
    m_set = cryvault::RandomBytes(m_key.data(), m_key.size()) == 0;
    if (!m_set)
        clear();
    return m_set;
}

bool StoreKey::assign(const QByteArray& bytes)
{
    clear();
    // The key is already cleared here, so a wrong length, for example 31 bytes, leaves the key
    // unset.
    if (static_cast<std::size_t>(bytes.size()) != Bytes)
        return false;
    std::memcpy(m_key.data(), bytes.constData(), Bytes);
    m_set = true;
    return true;
}

QByteArray StoreKey::toBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(m_key.data()), static_cast<qsizetype>(Bytes));
}

void StoreKey::clear()
{
    cryvault::secureWipe(m_key.data(), m_key.size());
    m_set = false;
}

void wipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        cryvault::secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    // Cleared after the wipe, so the array is left empty as well as zeroed.
    bytes.clear();
}
