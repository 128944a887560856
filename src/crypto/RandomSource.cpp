/*
 * Fills caller buffers from the operating system's generator, chosen at compile time: BCrypt's RNG
 * provider on Windows, getrandom on Linux and arc4random_buf elsewhere. RandomBytes refuses a null
 * buffer and honours the atomic flag set by forceRandomFailure before filling, and turns any
 * failure into ErrorCode::RandomFailed.
 */
#include "RandomSource.h"

#include "CryptoError.h"

#include <atomic>

#if defined(_WIN32)
#include <algorithm>
#include <windows.h>
#include <bcrypt.h>
#elif defined(__linux__)
#include <cerrno>
#include <sys/random.h>
#else
#include <cstdlib>
#endif

namespace cryvault {
namespace {

std::atomic<bool> g_forceFailure{false};

bool fillFromSystem(std::uint8_t* buffer, std::size_t n) noexcept
{
#if defined(_WIN32)
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_RNG_ALGORITHM, MS_PRIMITIVE_PROVIDER, 0)))
        return false;
    bool ok = true;
    // BCryptGenRandom takes a 32-bit length.
    for (std::size_t done = 0; ok && done < n;) {
        // Each call takes at most 2^30 bytes, so 3 * 2^30 + 5 bytes take four calls, the last of
        // 5.
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(n - done, 0x40000000));
        ok = BCRYPT_SUCCESS(BCryptGenRandom(provider, buffer + done, chunk, 0));
        done += chunk;
    }
    if (!BCRYPT_SUCCESS(BCryptCloseAlgorithmProvider(provider, 0)))
        ok = false;
    return ok;
#elif defined(__linux__)
    std::size_t done = 0;
    while (done < n) {
        // A short read continues from where it stopped, and EINTR retries.
        const ssize_t got = getrandom(buffer + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
#else
    arc4random_buf(buffer, n);
    return true;
#endif
}

} // namespace

std::int32_t RandomBytes(std::uint8_t* buffer, std::size_t n) noexcept
{
    // An empty request succeeds before the null check.
    if (n == 0)
        return 0;
    if (buffer == nullptr || g_forceFailure.load() || !fillFromSystem(buffer, n))
        return ErrorCode::RandomFailed;
    return 0;
}

namespace testhooks {
void forceRandomFailure(bool fail) noexcept
{
    g_forceFailure.store(fail);
}
} // namespace testhooks

} // namespace cryvault
