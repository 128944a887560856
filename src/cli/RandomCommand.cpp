#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "TextIo.h"

#include "crypto/Charset.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace cli {
namespace {

constexpr long long MaxRandomBytes = 1LL << 30;

int runRandom(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(args, {{"len", "format"}, {}, 0});
    const long long length = a.number("len", -1, 0, MaxRandomBytes);
    if (length < 0)
        throw UsageError("missing --len");
    const cryvault::TConvert convert(parseForm(a.valueOr("format", "hexa"), true));
    // Drawn, encoded and written a chunk at a time, so memory stays flat
    // however long the output. A chunk is whole groups of every form (3
    // bytes in base64, 5 in base32), so the pieces join into the text one
    // encoding would give.
    constexpr std::size_t Chunk = 15 * 4096;
    std::vector<std::uint8_t> bytes(Chunk);
    for (auto left = static_cast<std::uint64_t>(length); left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(Chunk, left));
        if (const std::int32_t status = cryvault::RandomBytes(bytes.data(), n))
            throw cryvault::ECryptoPack(status);
        const std::string text = cryvault::charset::toUtf8(convert.CharToFormat(std::span(bytes.data(), n)));
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return ExitFailure; // the reason is reported with the standard output's state
        left -= n;
    }
    std::fputc('\n', stdout);
    return ExitSuccess;
}

} // namespace

Command randomCommand()
{
    return {
        "random",
        "random bytes from the operating system's secure generator",
        "usage: cryvault-cli random --len N [--format FORM]\n"
        "  --len N        number of random bytes (0 to 1073741824)\n"
        "  --format FORM  hexa (default), base64, base64url, base32 or raw\n",
        runRandom,
    };
}

} // namespace cli
