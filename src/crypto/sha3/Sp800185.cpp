/*
 * Implements cSHAKE, KMAC and TupleHash directly on a Keccak sponge. Each function absorbs a
 * bytepadded prefix built from the SP 800-185 encodings, then its encoded inputs. It then finishes
 * with the cSHAKE suffix and squeezes the requested number of bytes. The encoders write numbers
 * big-endian, tagged with their byte count.
 */
#include "Sp800185.h"

#include "Keccak.h"

#include "crypto/SecureWipe.h"

#include <string_view>

namespace cryvault::sp800185 {
namespace {

constexpr std::uint8_t ShakeSuffix = 0x1F;
constexpr std::uint8_t CshakeSuffix = 0x04;

std::span<const std::uint8_t> ascii(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The big-endian bytes of value, at least one.
Bytes bigEndian(std::uint64_t value)
{
    Bytes bytes;
    // The do-while always writes at least one byte, so zero encodes as {0x00} and leftEncode(0)
    // gives {0x01, 0x00}.
    do {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(value));
        value >>= 8;
    } while (value != 0);
    return bytes;
}

void append(Bytes& to, std::span<const std::uint8_t> bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Absorbs bytepad(encode_string(N) || encode_string(S), rate).
void absorbPrefix(keccak::Sponge& sponge, std::span<const std::uint8_t> n, std::span<const std::uint8_t> s)
{
    Bytes prefix = leftEncode(sponge.rate());
    append(prefix, encodeString(n));
    append(prefix, encodeString(s));
    // Pads with zeros up to a whole number of rate blocks; a prefix that is already a multiple of
    // the rate gets no extra block.
    prefix.resize((prefix.size() + sponge.rate() - 1) / sponge.rate() * sponge.rate(), 0);
    sponge.absorb(prefix);
}

} // namespace

Bytes leftEncode(std::uint64_t value)
{
    Bytes bytes = bigEndian(value);
    // For example, 256 gives {0x02, 0x01, 0x00}; rightEncode puts the count last instead, giving
    // {0x01, 0x00, 0x02}.
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(bytes.size()));
    return bytes;
}

Bytes rightEncode(std::uint64_t value)
{
    Bytes bytes = bigEndian(value);
    bytes.push_back(static_cast<std::uint8_t>(bytes.size()));
    return bytes;
}

Bytes encodeString(std::span<const std::uint8_t> bytes)
{
    Bytes encoded = leftEncode(static_cast<std::uint64_t>(bytes.size()) * 8);
    append(encoded, bytes);
    return encoded;
}

Bytes cshake(std::size_t rateBytes, std::span<const std::uint8_t> data, std::span<const std::uint8_t> functionName,
             std::span<const std::uint8_t> customization, std::size_t outputBytes)
{
    keccak::Sponge sponge(rateBytes);
    // cSHAKE with an empty name and an empty customization is defined as SHAKE, so the prefix is
    // skipped and SHAKE's suffix is used.
    const bool plainShake = functionName.empty() && customization.empty();
    if (!plainShake)
        absorbPrefix(sponge, functionName, customization);
    sponge.absorb(data);
    sponge.finish(plainShake ? ShakeSuffix : CshakeSuffix);
    Bytes out(outputBytes);
    sponge.squeeze(out);
    return out;
}

Bytes kmac(std::size_t rateBytes, std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
           std::span<const std::uint8_t> customization, std::size_t outputBytes)
{
    keccak::Sponge sponge(rateBytes);
    absorbPrefix(sponge, ascii("KMAC"), customization);
    Bytes paddedKey = leftEncode(rateBytes);
    append(paddedKey, encodeString(key));
    paddedKey.resize((paddedKey.size() + rateBytes - 1) / rateBytes * rateBytes, 0);
    sponge.absorb(paddedKey);
    // The encoded copy of the key is wiped once it is absorbed; the key span itself is left to the
    // caller.
    secureWipe(paddedKey.data(), paddedKey.size());
    sponge.absorb(data);
    // The output length in bits is absorbed after the data, so asking for 32 bytes and for 64
    // bytes gives unrelated outputs, not one a prefix of the other.
    sponge.absorb(rightEncode(static_cast<std::uint64_t>(outputBytes) * 8));
    sponge.finish(CshakeSuffix);
    Bytes out(outputBytes);
    sponge.squeeze(out);
    return out;
}

Bytes tupleHash(std::size_t rateBytes, const std::vector<Bytes>& tuple, std::span<const std::uint8_t> customization,
                std::size_t outputBytes)
{
    keccak::Sponge sponge(rateBytes);
    absorbPrefix(sponge, ascii("TupleHash"), customization);
    for (const Bytes& element : tuple)
        sponge.absorb(encodeString(element));
    sponge.absorb(rightEncode(static_cast<std::uint64_t>(outputBytes) * 8));
    sponge.finish(CshakeSuffix);
    Bytes out(outputBytes);
    sponge.squeeze(out);
    return out;
}

} // namespace cryvault::sp800185
