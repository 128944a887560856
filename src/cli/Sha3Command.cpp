/*
 * Runs the sha3 hash command. It checks the digest size and the SHAKE options, configures a
 * TSHA3Hash, and prints the digest of a text, a file or the standard input.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/sha3/SHA3Hash.h"

namespace cli {
namespace {

int runSha3(const std::vector<std::string>& args)
{
    if (args.empty() || args.front() != "hash")
        throw UsageError("the verb is hash");
    const Arguments a = Arguments::parse({args.begin() + 1, args.end()}, engineSyntax({"bits", "version"}, {"xof"}));
    cryvault::TSHA3Hash hash;
    // With --xof the hash becomes SHAKE and --version picks its variant. Any value but 256 or 512
    // is refused; for example, 384 fails the check below.
    if (a.has("xof")) {
        hash.setAType(cryvault::TSHA3Type::txof);
        const long long version = a.number("version", 256, 256, 512);
        if (version != 256 && version != 512)
            throw UsageError("--version takes 256 or 512");
        hash.setVersion(static_cast<int>(version));
    } else if (a.has("version")) {
        throw UsageError("--version goes with --xof");
    }
    // Without --xof only the four fixed sizes pass. The multiple-of-8 check below can therefore
    // only fail with --xof: --bits 100 is refused, while 104 gives 13 bytes of SHAKE output.
    const long long bits = a.number("bits", 256, 0, 1 << 30);
    if (!a.has("xof") && bits != 224 && bits != 256 && bits != 384 && bits != 512)
        throw UsageError("--bits takes 224, 256, 384 or 512 (with --xof a multiple of 8)");
    if (bits % 8 != 0)
        throw UsageError("--bits with --xof takes a multiple of 8");
    hash.setHashSizeBits(static_cast<int>(bits));
    hash.setOutputFormat(textForm(a));
    hash.setUnicode(unicodeMode(a));

    // --in excludes the text inputs and --out, because the digest is always printed. The standard
    // stream is hashed through HashStream, and a named file through HashFile.
    if (a.has("in")) {
        if (a.has("out"))
            throw UsageError("sha3 hash prints the digest; --out is not used");
        if (a.has("text") || a.has("text-file"))
            throw UsageError("give exactly one of --text, --text-file or --in");
        attachProgressBar(a, hash);
        const std::filesystem::path in = a.required("in");
        if (isStandardStream(in))
            printResult(hash.HashStream(*openInput(in)));
        else
            printResult(hash.HashFile(in));
        return ExitSuccess;
    }
    // Without --in, the text comes from --text or --text-file by way of input().
    printResult(hash.Hash(input(a).text));
    return ExitSuccess;
}

} // namespace

Command sha3Command()
{
    return {
        "sha3",
        "SHA-3 digests and SHAKE output of texts and files",
        "usage: cryvault-cli sha3 hash [--bits N] [--xof [--version 256|512]] [--format FORM] [--nouni]\n"
        "                             (--text TEXT | --text-file FILE | --in FILE) [--progress]\n"
        "  --in -         hashes the standard input\n"
        "  --bits N       224, 256 (default), 384 or 512; with --xof the output length in bits\n"
        "  --xof          SHAKE: --version 256 (default) is SHAKE128, 512 is SHAKE256\n"
        "  --format FORM  hexa (default), base64, base64url, base32 or raw\n"
        "  --nouni        one byte per character instead of UTF-8\n",
        runSha3,
    };
}

} // namespace cli
