#pragma once

#include "ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cryvault {

// The text forms in which bytes cross the library's boundary (declared order
// matters: ordinals appear in messages and stored settings).
enum class TConvertType { base64, hexa, base64url, base32, raw };

// How a text becomes bytes: noUni, one byte per code unit; yesUni, UTF-8.
enum class TUnicode { noUni, yesUni };

// Encoding and decoding of byte strings in one text form.
//
// Decoding is lenient in the ways users paste text: hexa skips anything that
// is not a hex digit; base64, base64url and base32 drop white space, control
// characters, '!' and 8-bit characters (codes 0x00-0x21 and 0x80-0xFF after
// each code unit is reduced to its low byte) before anything else, so a
// wrapped or indented text decodes to exactly the bytes it stands for, and
// missing "=" padding is completed. Characters that can only come from
// another alphabet are refused (-18 for base64 and base64url above '{', -19
// for base32 above '[', lower case included); other strays count as digit 0.
namespace textform {

std::u16string encode(TConvertType type, std::span<const std::uint8_t> bytes);

// Length of the text encode() gives for n bytes.
std::size_t encodedLength(TConvertType type, std::size_t n);

// Number of bytes decode() yields for the text.
std::size_t decodedLength(TConvertType type, std::u16string_view text);

// Throws ECryptoPack(ErrorCode::NotBase64) or (NotBase32) for text that is not of the form, and
// ECryptoPack("Bad Type (n)") for a type outside the enumeration.
ByteBuffer decode(TConvertType type, std::u16string_view text);

} // namespace textform
} // namespace cryvault
