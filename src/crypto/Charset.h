#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cryvault::charset {

// UTF-8 bytes of a UTF-16 text. An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
std::size_t utf8Length(std::u16string_view text);

// UTF-16 text of UTF-8 bytes. Each malformed sequence (overlong forms,
// surrogates, values above U+10FFFF, stray or missing continuation bytes)
// becomes one U+FFFD, as the usual platform decoders do.
std::u16string fromUtf8(std::span<const std::uint8_t> bytes);
std::u16string fromUtf8(std::string_view bytes);

// Windows-1252, the 8-bit code page this application uses on every platform.
// A code unit without a place in it becomes '?', the code page's default
// character.
std::uint8_t toWindows1252(char16_t unit) noexcept;
char16_t fromWindows1252(std::uint8_t byte) noexcept;

// The "noUni" conversion: one byte per code unit; a unit below 256 keeps its
// value, any other takes its Windows-1252 byte.
std::vector<std::uint8_t> toNoUni(std::u16string_view text);

// One code unit per byte, of the byte's value.
std::u16string bytesToUnits(std::span<const std::uint8_t> bytes);

} // namespace cryvault::charset
