/*
 * Converts between command-line UTF-8 and the engines' UTF-16, prints results on the standard
 * output, and maps text form names to TConvertType values.
 */
#include "TextIo.h"

#include "CliErrors.h"
#include "crypto/Charset.h"

#include <cstdio>

namespace cli {

std::u16string fromCommandLine(std::string_view utf8)
{
    return cryvault::charset::fromUtf8(utf8);
}

void printResult(std::u16string_view text)
{
    const std::string utf8 = cryvault::charset::toUtf8(text);
    // The bytes are written by count with fwrite, so the UTF-8 goes out unchanged, any NUL
    // characters included.
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

cryvault::TConvertType parseForm(const std::string& name, bool allowRaw)
{
    using cryvault::TConvertType;
    if (name == "hexa")
        return TConvertType::hexa;
    if (name == "base64")
        return TConvertType::base64;
    if (name == "base64url")
        return TConvertType::base64url;
    if (name == "base32")
        return TConvertType::base32;
    // "raw" is accepted only when the caller allows it; otherwise it falls through to the usage
    // error.
    if (allowRaw && name == "raw")
        return TConvertType::raw;
    throw UsageError("unknown text form '" + name + "'");
}

} // namespace cli
