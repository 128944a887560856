#pragma once

#include "crypto/TextForm.h"

#include <string>
#include <string_view>

namespace cli {

// Command-line text is UTF-8; the engines take UTF-16.
std::u16string fromCommandLine(std::string_view utf8);

// Prints a result as UTF-8 followed by one newline.
void printResult(std::u16string_view text);

// The text form named on the command line: hexa, base64, base64url, base32,
// and raw where allowRaw. Anything else is a usage error.
cryvault::TConvertType parseForm(const std::string& name, bool allowRaw);

} // namespace cli
