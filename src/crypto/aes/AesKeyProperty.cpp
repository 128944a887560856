/*
 * Validates the key text against the current key length, wiping the previous key before it is
 * replaced, and rechecks that length each time key bytes are taken for use.
 */
#include "AesKeyProperty.h"

#include "crypto/Convert.h"
#include "crypto/CryptoError.h"

namespace cryvault {
namespace {
[[noreturn]] void wrongKeyLength(std::size_t expected)
{
    throw keyLengthIncorrect(expected);
}
} // namespace

void AesKeyProperty::setKey(std::u16string_view key)
{
    if (key.empty())
        return;
    if (key.size() != keyBytes())
        wrongKeyLength(keyBytes());
    wipe();
    m_key.assign(key.begin(), key.end());
}

ByteBuffer AesKeyProperty::keyBytesForUse() const
{
    // A key of kl128, kl192 or kl256 must have 16, 24 or 32 characters.
    if (m_key.size() != keyBytes())
        wrongKeyLength(keyBytes());
    return TConvert().StringToPAnsiChar(std::u16string_view(m_key.data(), m_key.size()));
}

} // namespace cryvault
