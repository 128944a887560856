#pragma once

#include <cstdint>
#include <string>

namespace cryvault {

// Common base of the converter and of every cipher engine.
class TCryptBase {
public:
    // The library version as one 32-bit number, most significant byte first.
    static constexpr std::uint32_t VersionNumber = 0x04030100;

    TCryptBase() = default;
    TCryptBase(const TCryptBase&) = default;
    TCryptBase& operator=(const TCryptBase&) = default;
    virtual ~TCryptBase() = default;

    // Always "4.3.1.0": each byte of VersionNumber in decimal, joined by ".".
    static std::string Version();
    // Kept for callers that assign the version: it is read-only, so this does nothing.
    static void setVersion(const std::string&) noexcept {}
};

} // namespace cryvault
