#pragma once

#include <cstddef>
#include <cstdint>

namespace cryvault {

// Checkers that follow secret data through the program (the constant-time
// test runs the library under valgrind with keys and texts marked as
// undefined) hook in here; the hook is empty otherwise.
using DeclassifyHook = void (*)(const void* data, std::size_t bytes);
inline DeclassifyHook& declassifyHook() noexcept
{
    static DeclassifyHook hook = nullptr;
    return hook;
}

// Marks a value computed from secrets as public from here on: the outcome of
// a check that the caller reports anyway (a tag that does not match, a
// padding that is wrong), or the length of a message that is handed out.
template<class T>
inline T declassify(T value) noexcept
{
    if (const DeclassifyHook hook = declassifyHook())
        hook(&value, sizeof value);
    return value;
}

inline void declassifyBytes(const void* data, std::size_t bytes) noexcept
{
    if (const DeclassifyHook hook = declassifyHook())
        hook(data, bytes);
}

// Compares n bytes in time that depends only on n, so that a tag or MAC
// check tells nothing about where a forgery first differs.
inline bool constantTimeEqual(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) noexcept
{
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < n; ++i)
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    return declassify(static_cast<std::uint8_t>(difference)) == 0;
}

} // namespace cryvault
