#pragma once

#include "crypto/ByteBuffer.h"
#include "crypto/SecureWipe.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cryvault {

enum class TAESKeyLength { kl128, kl192, kl256 };

// The key length and key text of an AES engine: each character of the key
// is one key byte (noUni conversion). The text is wiped when replaced or
// when the engine goes.
class AesKeyProperty {
public:
    using SecureText = std::basic_string<char16_t, std::char_traits<char16_t>, WipingAllocator<char16_t>>;

    ~AesKeyProperty() { wipe(); }

    TAESKeyLength keyLength() const { return m_length; }
    int keyBits() const { return 128 + 64 * static_cast<int>(m_length); }
    std::size_t keyBytes() const { return static_cast<std::size_t>(keyBits() / 8); }
    void setKeyLength(TAESKeyLength length) { m_length = length; }

    std::u16string key() const { return {m_key.begin(), m_key.end()}; }
    // An empty text is ignored; a text of the wrong length is refused with
    // "Keylength incorrect, must be N" and the old key stays.
    void setKey(std::u16string_view key);

    // The key bytes for one operation. Refuses a key that does not fit the
    // current key length (none set yet, or the length changed since).
    ByteBuffer keyBytesForUse() const;

private:
    void wipe() { secureWipe(m_key.data(), m_key.size() * sizeof(char16_t)); }

    TAESKeyLength m_length = TAESKeyLength::kl128;
    SecureText m_key;
};

} // namespace cryvault
