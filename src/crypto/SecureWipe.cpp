#include "SecureWipe.h"

namespace cryvault {

void secureWipe(void* data, std::size_t n) noexcept
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (n--)
        *p++ = 0;
}

} // namespace cryvault
