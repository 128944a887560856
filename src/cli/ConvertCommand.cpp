/*
 * Implements cryvault-cli convert, which prints TEXT converted from the --from text form to the
 * --to form. With --reverse-bytes it instead reverses the byte order of the number in TEXT, given
 * in one --format form.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "TextIo.h"

#include "crypto/Convert.h"

namespace cli {
namespace {

int runConvert(const std::vector<std::string>& args)
{
    // The two modes reject each other's options: --from or --to together with --reverse-bytes is a
    // usage error, and so is --format without it. Only the reverse mode accepts the raw form.
    const Arguments a = Arguments::parse(args, {{"from", "to", "format"}, {"reverse-bytes"}, 1});
    cryvault::TConvert convert;
    if (a.has("reverse-bytes")) {
        if (a.value("from") || a.value("to"))
            throw UsageError("--reverse-bytes takes --format, not --from or --to");
        convert.setAType(parseForm(a.valueOr("format", "hexa"), true));
        const std::u16string text = fromCommandLine(a.requiredPositional("TEXT"));
        printResult(convert.KeyRSAOpenSSLToKeyTRSAEncSign(text));
        return ExitSuccess;
    }
    if (a.value("format"))
        throw UsageError("--format goes with --reverse-bytes; use --from and --to");
    const auto from = parseForm(a.required("from"), false);
    const auto to = parseForm(a.required("to"), false);
    const std::u16string text = fromCommandLine(a.requiredPositional("TEXT"));
    printResult(convert.ConvertForm(text, from, to));
    return ExitSuccess;
}

} // namespace

Command convertCommand()
{
    return {
        "convert",
        "convert texts between the text forms; reverse RSA key byte order",
        "usage: cryvault-cli convert --from FORM --to FORM TEXT\n"
        "       cryvault-cli convert --reverse-bytes [--format FORM] TEXT\n"
        "  FORM: hexa, base64, base64url, base32 (--reverse-bytes also takes raw)\n"
        "  --reverse-bytes  reverse the byte order of the number in TEXT (default form hexa)\n",
        runConvert,
    };
}

} // namespace cli
