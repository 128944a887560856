#include "SecureWipe.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace cryvault {

void secureWipe(void* data, std::size_t n) noexcept
{
    if (data == nullptr || n == 0)
        return;
#if defined(_WIN32)
    SecureZeroMemory(data, n);
#else
    std::memset(data, 0, n);
    // Tells the compiler the zeroed memory is still read, so the memset
    // cannot be dropped as a dead store.
    __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

} // namespace cryvault
