/*
 * Draws key letters from the random source in batches and keeps only bytes below UnbiasedLimit, so
 * each of the 26 letters is equally likely. It also maps each panel's key-length selector position
 * to a character count. A length of zero or less returns an empty key without drawing.
 */
#include "KeyGenerator.h"

#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"

#include <array>
#include <cstdint>

namespace {

constexpr int Letters = 26;
// Bytes from this value up would favour the first letters; they are drawn again.
constexpr int UnbiasedLimit = 256 - 256 % Letters;
// One batch can yield fewer usable letters than it holds, so the loop keeps drawing until the key
// is long enough.
constexpr std::size_t DrawBatch = 64;

} // namespace

namespace KeyGenerator {

QString generateKey(int length)
{
    QString key;
    key.reserve(length);
    std::array<std::uint8_t, DrawBatch> bytes{};
    while (key.size() < length) {
        if (cryvault::RandomBytes(bytes.data(), bytes.size()) != 0) {
            // The bytes drawn so far are wiped before the throw, so they do not stay in the
            // buffer.
            cryvault::secureWipe(bytes.data(), bytes.size());
            throw cryvault::ECryptoPack(cryvault::ErrorCode::RandomFailed);
        }
        for (std::uint8_t byte : bytes) {
            // 256 % 26 is 22, so the limit is 234. Bytes 0 to 233 give each letter exactly nine
            // times, and the 22 bytes above it are skipped.
            if (byte >= UnbiasedLimit)
                continue;
            // A full key stops the batch early; the bytes left in the batch are wiped with the
            // rest below.
            if (key.size() == length)
                break;
            key.append(QChar(u'A' + byte % Letters));
        }
    }
    cryvault::secureWipe(bytes.data(), bytes.size());
    return key;
}

int aesKeyCharacters(int keyLengthPosition)
{
    switch (keyLengthPosition) {
    case 0: return 16;
    case 1: return 24;
    default: return 32;
    }
}

int speckKeyCharacters(int keyLengthPosition)
{
    switch (keyLengthPosition) {
    case 0: return 8;
    case 1: return 9;
    case 2:
    case 3:
    case 5: return 12;
    case 4:
    case 7: return 16;
    case 6: return 18;
    case 8: return 24;
    default: return 32;
    }
}

int salsaKeyCharacters(int keyLengthPosition)
{
    return keyLengthPosition == 0 ? 16 : 32;
}

} // namespace KeyGenerator
