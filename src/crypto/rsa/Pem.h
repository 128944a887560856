#pragma once

#include "Der.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// PEM armour (RFC 7468): base64 of DER between "-----BEGIN label-----" and
// "-----END label-----" lines, 64 characters a line.
namespace cryvault::pem {

struct Block {
    std::string label;
    der::Bytes contents;
    // Whether the block carries RFC 1421 headers such as "Proc-Type".
    bool hasHeaders = false;
};

// Whether the bytes hold a "-----BEGIN " line.
bool looksLikePem(std::span<const std::uint8_t> text);

// Every block of the text, in order. A block whose END line is missing or
// names another label, or whose body is not base64, throws ECryptoPack.
std::vector<Block> decode(std::span<const std::uint8_t> text);

// The PEM text of one block, each line ended by "\n".
der::Bytes encode(std::string_view label, std::span<const std::uint8_t> contents);

// Strict base64: white space is skipped, any other character that is not of
// the alphabet, or misplaced "=", throws ECryptoPack.
der::Bytes base64Decode(std::span<const std::uint8_t> text);

} // namespace cryvault::pem
