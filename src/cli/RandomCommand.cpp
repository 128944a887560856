#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "TextIo.h"

#include "crypto/Convert.h"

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
    printResult(convert.RandomString(static_cast<std::size_t>(length)));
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
