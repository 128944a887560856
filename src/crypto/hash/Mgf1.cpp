/*
 * Masks a target in place by XORing it with H(seed || counter) blocks, the counter big-endian from
 * 0, with the last block used in part; e.g. 50 bytes with a 20-byte hash takes counters 0 to 2,
 * the last contributing 10.
 */
#include "Mgf1.h"

#include "crypto/SecureWipe.h"

#include <vector>

namespace cryvault {

void mgf1XorInto(const HashFunction& hash, std::span<const std::uint8_t> seed, std::span<std::uint8_t> target)
{
    const auto h = hash.clone();
    h->reset();
    std::vector<std::uint8_t> block(h->outputLength());
    std::uint32_t counter = 0;
    for (std::size_t done = 0; done < target.size(); ++counter) {
        const std::uint8_t c[4] = {static_cast<std::uint8_t>(counter >> 24), static_cast<std::uint8_t>(counter >> 16),
                                   static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
        h->update(seed);
        h->update(c);
        // final resets h for the next counter.
        h->final(block);
        for (std::size_t i = 0; i < block.size() && done < target.size(); ++i, ++done)
            target[done] ^= block[i];
    }
    secureWipe(block.data(), block.size());
}

} // namespace cryvault
