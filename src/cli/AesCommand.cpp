/*
 * Implements the "aes" command of the command-line tool. run reads the verb, parses the remaining
 * arguments against the engine syntax, and configures a TAESEncryption from the options. It then
 * either encrypts or decrypts a text and prints it, or streams a file through runFileForm.
 * Decryption failures are printed to stderr with the message for their code, and run returns
 * ExitFailure. aesCommand bundles the name, summary, usage text and run.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/CryptoError.h"
#include "crypto/aes/AesEncryption.h"

#include <iostream>

namespace cli {
namespace {

using cryvault::TAESEncryption;
using cryvault::TAESType;

TAESType parseMode(const std::string& name)
{
    // Only these four lower-case names are accepted; anything else, including "CBC", is a
    // UsageError.
    if (name == "ecb")
        return TAESType::atECB;
    if (name == "cbc")
        return TAESType::atCBC;
    if (name == "ofb")
        return TAESType::atOFB;
    if (name == "ctr")
        return TAESType::atCTR;
    throw UsageError("--mode takes ecb, cbc, ofb or ctr");
}

int run(const std::vector<std::string>& args)
{
    // The verb must be the first argument; only the arguments after it are parsed as options.
    if (args.empty() || (args[0] != "encrypt" && args[0] != "decrypt"))
        throw UsageError("give the verb: encrypt or decrypt");
    const bool encrypt = args[0] == "encrypt";
    const Arguments a =
        Arguments::parse({args.begin() + 1, args.end()},
                         engineSyntax({"mode", "keylen", "key", "key-hex", "iv", "iv-hex"}, {"nopadding"}));
    TAESEncryption engine;
    engine.setKeyLength(aesKeyLength(a));
    engine.setKey(requiredKeyText(a));
    engine.setAType(parseMode(a.valueOr("mode", "cbc")));
    // PKCS7 padding is used unless --nopadding is given.
    engine.setPaddingMode(a.has("nopadding") ? cryvault::TPaddingMode::nopadding : cryvault::TPaddingMode::PKCS7);
    engine.setOutputFormat(textForm(a));
    engine.setUnicode(unicodeMode(a));
    if (const auto iv = keyText(a, "iv")) {
        // When keyText yields an IV, the engine is switched to a user-defined IV; otherwise its IV
        // mode is left as constructed.
        engine.setIVMode(cryvault::TIVMode::userdefined);
        engine.setIV(*iv);
    }
    attachProgressBar(a, engine);

    const Input in = input(a);
    if (in.kind == Input::Kind::Text) {
        if (encrypt) {
            printResult(engine.Encrypt(in.text));
            return ExitSuccess;
        }
        std::u16string plain;
        // A nonzero code from Decrypt means failure, and nothing is printed to stdout.
        if (const int code = engine.Decrypt(in.text, plain)) {
            std::cerr << cryvault::cryptoErrorMessage(code) << '\n';
            return ExitFailure;
        }
        printResult(plain);
        return ExitSuccess;
    }

    const int code = runFileForm(in, [&](cryvault::ByteStream& source, cryvault::ByteStream& target) {
        // Stream encryption reports no code, so 0 is passed back. Decryption's code goes to the
        // same error message as a failing runFileForm.
        if (encrypt) {
            engine.EncryptStream(source, target);
            return 0;
        }
        return engine.DecryptStream(source, target);
    });
    if (code != 0) {
        std::cerr << cryvault::cryptoErrorMessage(code) << '\n';
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace

Command aesCommand()
{
    return {
        "aes",
        "AES in ECB, CBC, OFB or CTR mode",
        "usage: cryvault-cli aes encrypt|decrypt [options] (--text TEXT | --text-file FILE | --in FILE --out FILE)\n"
        "  --mode ecb|cbc|ofb|ctr      block mode (cbc)\n"
        "  --keylen 128|192|256        key length in bits (128)\n"
        "  --key TEXT | --key-hex HEX  the key: keylen/8 characters (each one byte) or bytes in hex\n"
        "  --iv TEXT | --iv-hex HEX    a 16-byte IV of your own (otherwise a random IV is put in front)\n"
        "  --nopadding                 no PKCS7 padding (the text must be whole 16-byte blocks)\n"
        "  --format FORM               hexa (default), base64, base64url, base32 or raw\n"
        "  --nouni                     one byte per character instead of UTF-8\n"
        "  --progress                  show progress on stderr for files\n"
        "  --in - | --out -            read the standard input, write to the standard output\n"
            + secretOptionsHelp({"key", "key-hex"}),
        run,
    };
}

} // namespace cli
