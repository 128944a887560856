/*
 * Seals and opens single secret column values with AES-GCM, using the project's own key schedule
 * and GcmCore. The record id and column name go in as additional authenticated data. seal sizes
 * the whole output buffer first and encrypts straight into it after the version byte and nonce.
 * open checks the length and version, decrypts, recomputes the tag, and releases the plain text
 * only when the tags match in constant time.
 */
#include "SecretColumn.h"

#include "StoreKey.h"

#include "crypto/ConstantTime.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"
#include "crypto/aes/AesKeySchedule.h"
#include "crypto/aes/GcmCore.h"

#include <stdexcept>

namespace SecretColumn {
namespace {

constexpr char Version = 1;

// Example: record 12 and column "Key" give "00000000000000000012:Key".
QByteArray additionalData(qint64 recordId, const QString& column)
{
    // The ID as fixed-width text keeps "1"+"2Key" apart from "12"+"Key".
    return QByteArray::number(recordId).rightJustified(20, '0') + ':' + column.toUtf8();
}

const std::uint8_t* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

std::uint8_t* bytesOf(QByteArray& data)
{
    return reinterpret_cast<std::uint8_t*>(data.data());
}

} // namespace

QByteArray seal(const StoreKey& key, qint64 recordId, const QString& column, const QByteArray& plain)
{
    if (!key.isSet())
        throw std::runtime_error("The history key is not available.");
    // Example: a 5-byte value takes 1 + 12 + 5 + 16 = 34 bytes.
    QByteArray sealed(1 + NonceBytes + plain.size() + TagBytes, '\0');
    sealed[0] = Version;
    std::uint8_t* nonce = bytesOf(sealed) + 1;
    if (cryvault::RandomBytes(nonce, NonceBytes) != 0)
        throw std::runtime_error("The random source failed; the history record was not written.");

    const cryvault::aes::KeySchedule schedule(key.data(), StoreKey::Bytes);
    // GcmCore is given the message length up front, before the additional data and text are fed to
    // it.
    cryvault::aes::GcmCore gcm(schedule, nonce, NonceBytes, static_cast<std::uint64_t>(plain.size()));
    const QByteArray aad = additionalData(recordId, column);
    gcm.aad(bytesOf(aad), static_cast<std::size_t>(aad.size()));
    std::uint8_t* text = nonce + NonceBytes;
    gcm.encrypt(bytesOf(plain), text, static_cast<std::size_t>(plain.size()));
    // The buffer is one cipher block; only its first TagBytes are stored after the encrypted
    // bytes.
    std::uint8_t tag[cryvault::aes::BlockSize];
    gcm.tag(tag);
    std::copy(tag, tag + TagBytes, text + plain.size());
    return sealed;
}

std::optional<QByteArray> open(const StoreKey& key, qint64 recordId, const QString& column, const QByteArray& sealed)
{
    // The shortest value accepted is 29 bytes, the sealed form of an empty value. A different
    // version byte also yields nothing.
    if (!key.isSet() || sealed.size() < 1 + NonceBytes + TagBytes || sealed[0] != Version)
        return std::nullopt;
    const qsizetype textBytes = sealed.size() - 1 - NonceBytes - TagBytes;
    const std::uint8_t* nonce = bytesOf(sealed) + 1;
    const std::uint8_t* text = nonce + NonceBytes;

    const cryvault::aes::KeySchedule schedule(key.data(), StoreKey::Bytes);
    cryvault::aes::GcmCore gcm(schedule, nonce, NonceBytes, static_cast<std::uint64_t>(textBytes));
    const QByteArray aad = additionalData(recordId, column);
    gcm.aad(bytesOf(aad), static_cast<std::size_t>(aad.size()));
    QByteArray plain(textBytes, '\0');
    // Decryption runs before the tag is checked, so the plain buffer already holds bytes even when
    // the tag fails.
    gcm.decrypt(text, bytesOf(plain), static_cast<std::size_t>(textBytes));
    std::uint8_t tag[cryvault::aes::BlockSize];
    gcm.tag(tag);
    const bool authentic = cryvault::constantTimeEqual(tag, text + textBytes, TagBytes);
    // The computed tag is wiped whether or not it matched.
    cryvault::secureWipe(tag, sizeof tag);
    if (!authentic) {
        // Nothing of an unauthenticated text leaves this function.
        wipeBytes(plain);
        return std::nullopt;
    }
    return plain;
}

} // namespace SecretColumn
