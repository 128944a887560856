/*
 * Runs the salsa command: it checks the verb, parses the options and builds a TSalsaEncryption
 * from them. It then encrypts or decrypts a text, or streams one file into another. Every setting
 * is made before Encrypt, Decrypt or the stream calls. A bad option throws a UsageError before any
 * cipher work starts.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/salsa/SalsaEncryption.h"

namespace cli {
namespace {

int runSalsa(const std::vector<std::string>& args)
{
    // The verb comes first and is taken off before parsing. An empty list is refused here, so
    // args.begin() + 1 below never passes the end.
    if (args.empty() || (args.front() != "encrypt" && args.front() != "decrypt"))
        throw UsageError("the verb is encrypt or decrypt");
    const bool encrypting = args.front() == "encrypt";
    const Arguments a = Arguments::parse({args.begin() + 1, args.end()},
                                         engineSyntax({"keylen", "key", "key-hex"}, {"legacy-counters"}));
    const auto form = textForm(a);
    const Input in = input(a);
    // Legacy counters may only decrypt, so asking for them with encrypt is a usage error even when
    // the rest is valid.
    if (encrypting && a.has("legacy-counters"))
        throw UsageError("--legacy-counters only decrypts what earlier versions made: their counters repeat "
                         "keystream, so nothing new is encrypted with them");
    // The length stays a string and is compared as one. Only "128" and "256" pass, so "0128" is
    // refused, and no --keylen means 128.
    const std::string keylen = a.valueOr("keylen", "128");
    if (keylen != "128" && keylen != "256")
        throw UsageError("--keylen takes 128 or 256");
    const std::u16string key = requiredKeyText(a);

    cryvault::TSalsaEncryption salsa;
    salsa.setKeyLength(keylen == "128" ? cryvault::TSalsaKeyLength::skl128 : cryvault::TSalsaKeyLength::skl256);
    salsa.setKey(key);
    salsa.setOutputFormat(form);
    salsa.setUnicode(unicodeMode(a));
    salsa.setLegacyCounters(a.has("legacy-counters"));

    // A text result is printed at once. The file forms alone get the progress bar and the stream
    // calls.
    if (in.kind == Input::Kind::Text) {
        printResult(encrypting ? salsa.Encrypt(in.text) : salsa.Decrypt(in.text));
        return ExitSuccess;
    }
    attachProgressBar(a, salsa);
    runFileForm(in, [&](cryvault::ByteStream& source, cryvault::ByteStream& target) {
        if (encrypting)
            salsa.EncryptStream(source, target);
        else
            salsa.DecryptStream(source, target);
        return 0;
    });
    return ExitSuccess;
}

} // namespace

Command salsaCommand()
{
    return {
        "salsa",
        "Salsa20 encryption and decryption of texts and files",
        "usage: cryvault-cli salsa encrypt|decrypt [--keylen 128|256] (--key TEXT | --key-hex HEX)\n"
        "         [--format FORM] [--nouni] [--legacy-counters]\n"
        "         (--text TEXT | --text-file FILE | --in FILE --out FILE) [--progress]\n"
        "  --in - reads the standard input, --out - writes to the standard output\n"
        "  the key has 16 (--keylen 128, default) or 32 characters; a random nonce goes in front\n"
        "  --legacy-counters  the block counters of earlier versions, to decrypt what they made\n"
        "                     (decrypt only)\n"
            + secretOptionsHelp({"key", "key-hex"}),
        runSalsa,
    };
}

} // namespace cli
