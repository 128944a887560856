#pragma once

#include <cstddef>
#include <memory>

namespace cryvault {

// Overwrites n bytes in a way the optimiser may not remove.
void secureWipe(void* data, std::size_t n) noexcept;

// Allocator whose memory is wiped before it is returned to the heap, so that
// keys and plaintext do not linger in freed blocks (also across vector growth).
template<typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() noexcept = default;
    template<typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        secureWipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }

    template<typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace cryvault
