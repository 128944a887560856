/*
 * Derives the output block by block. Each block XORs the chain U_1 = HMAC(salt || block index) and
 * U_j = HMAC(U_(j-1)). One keyed Hmac is reused, since its final restarts with the same key.
 */
#include "Pbkdf2.h"

#include "Hmac.h"

#include "crypto/SecureWipe.h"

#include <algorithm>
#include <vector>

namespace cryvault {

void pbkdf2(const HashFunction& hash, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
            std::uint32_t iterations, std::span<std::uint8_t> out)
{
    // An empty stop callback is never called, so the result is always true and is dropped.
    pbkdf2(hash, password, salt, iterations, out, {});
}

bool pbkdf2(const HashFunction& hash, std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
            std::uint32_t iterations, std::span<std::uint8_t> out, const std::function<bool()>& stopped)
{
    Hmac prf(hash, password);
    const std::size_t h = prf.outputLength();
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> u(h), t(h);
    std::uint32_t blockIndex = 1;
    for (std::size_t done = 0; done < out.size(); done += h, ++blockIndex) {
        const std::uint8_t index[4] = {
            static_cast<std::uint8_t>(blockIndex >> 24), static_cast<std::uint8_t>(blockIndex >> 16),
            static_cast<std::uint8_t>(blockIndex >> 8), static_cast<std::uint8_t>(blockIndex)};
        prf.update(salt);
        prf.update(index);
        prf.final(u);
        std::copy(u.begin(), u.end(), t.begin());
        // An iteration count of 0 acts as 1.
        for (std::uint32_t i = 1; i < iterations; ++i) {
            // Asked only at multiples of 4096, so counts of 4096 or fewer are never stopped.
            if (stopped && i % StopCheckInterval == 0 && stopped()) {
                secureWipe(out.data(), out.size());
                return false;
            }
            prf.update(u);
            prf.final(u);
            for (std::size_t j = 0; j < h; ++j)
                t[j] ^= u[j];
        }
        // The last block may be cut; e.g. 40 bytes from a 32-byte hash copies 32, then 8.
        std::copy_n(t.begin(), std::min(h, out.size() - done), out.begin() + static_cast<std::ptrdiff_t>(done));
    }
    return true;
}

} // namespace cryvault
