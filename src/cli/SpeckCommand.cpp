/*
 * Runs the speck command. It turns the word size, the key size in words and the mode into engine
 * enums, and refuses the pairs the cipher does not define. It then configures a TSPECKEncryption
 * with key, padding, text form and an optional IV. Last, it encrypts or decrypts a text, or
 * streams one file into another. All options are checked before the key is read and before any
 * cipher work starts.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/speck/SPECKEncryption.h"

namespace cli {
namespace {

using cryvault::TSPECKEncryption;

// The position of the matching string becomes the enum value. For example, "48" gives 3 and the
// default "32" gives 2. Only these exact strings pass, so "032" is refused.
cryvault::TSPECKWordSizeBits wordSize(const Arguments& a)
{
    const std::string bits = a.valueOr("word-bits", "32");
    const char* names[] = {"16", "24", "32", "48", "64"};
    for (int i = 0; i < 5; ++i)
        if (bits == names[i])
            return static_cast<cryvault::TSPECKWordSizeBits>(i);
    throw UsageError("--word-bits takes 16, 24, 32, 48 or 64");
}

// The first digit minus '2' gives the enum value: "2", "3" and "4" become 0, 1 and 2. No
// --key-words means 4.
cryvault::TSPECKKeySizeWords keyWords(const Arguments& a)
{
    const std::string words = a.valueOr("key-words", "4");
    if (words == "2" || words == "3" || words == "4")
        return static_cast<cryvault::TSPECKKeySizeWords>(words[0] - '2');
    throw UsageError("--key-words takes 2, 3 or 4");
}

// The pairs the designers define: 2 key words with 48- or 64-bit words, 3
// with all but 16, 4 with all but 48.
void requireDefinedVariant(cryvault::TSPECKWordSizeBits bits, cryvault::TSPECKKeySizeWords words)
{
    using W = cryvault::TSPECKWordSizeBits;
    using K = cryvault::TSPECKKeySizeWords;
    // For example, --key-words 2 with --word-bits 32 is not defined and is refused. --key-words 4
    // with --word-bits 16 passes.
    const bool defined = words == K::ksw2 ? (bits == W::wsb48 || bits == W::wsb64)
        : words == K::ksw3                ? bits != W::wsb16
                                          : bits != W::wsb48;
    if (!defined)
        throw UsageError("--key-words 2 goes with --word-bits 48 or 64, 3 with 24, 32, 48 or 64, "
                         "4 with 16, 24, 32 or 64");
}

cryvault::TSPECKType mode(const Arguments& a)
{
    // No --mode means cbc. Names are matched exactly, so "CBC" is refused.
    const std::string name = a.valueOr("mode", "cbc");
    if (name == "ecb")
        return cryvault::TSPECKType::stECB;
    if (name == "cbc")
        return cryvault::TSPECKType::stCBC;
    if (name == "ofb")
        return cryvault::TSPECKType::stOFB;
    throw UsageError("--mode takes ecb, cbc or ofb");
}

int runSpeck(const std::vector<std::string>& args)
{
    if (args.empty() || (args.front() != "encrypt" && args.front() != "decrypt"))
        throw UsageError("the verb is encrypt or decrypt");
    const bool encrypting = args.front() == "encrypt";
    const Arguments a = Arguments::parse(
        {args.begin() + 1, args.end()},
        engineSyntax({"word-bits", "key-words", "mode", "key", "key-hex", "iv", "iv-hex"}, {"nopadding"}));
    const auto form = textForm(a);
    const Input in = input(a);
    // Mode, word size and key size are parsed in this order, and the pair is checked next. An
    // undefined pair is therefore reported before a missing key.
    const auto type = mode(a);
    const auto wordBits = wordSize(a);
    const auto words = keyWords(a);
    requireDefinedVariant(wordBits, words);
    const std::u16string key = requiredKeyText(a);
    // The IV is optional. Without --iv or --iv-hex, the IV mode is left as the engine has it.
    const auto iv = keyText(a, "iv");

    TSPECKEncryption speck;
    speck.setWordSizeBits(wordBits);
    speck.setKeySizeWords(words);
    speck.setKey(key);
    speck.setAType(type);
    speck.setOutputFormat(form);
    // PKCS#7 is the default; --nopadding switches padding off.
    speck.setPaddingMode(a.has("nopadding") ? cryvault::TPaddingMode::nopadding : cryvault::TPaddingMode::PKCS7);
    speck.setUnicode(unicodeMode(a));
    if (iv) {
        speck.setIVMode(cryvault::TIVMode::userdefined);
        speck.setIV(*iv);
    }

    // A text result is printed at once. The file forms alone get the progress bar and the stream
    // calls.
    if (in.kind == Input::Kind::Text) {
        printResult(encrypting ? speck.Encrypt(in.text) : speck.Decrypt(in.text));
        return ExitSuccess;
    }
    attachProgressBar(a, speck);
    runFileForm(in, [&](cryvault::ByteStream& source, cryvault::ByteStream& target) {
        if (encrypting)
            speck.EncryptStream(source, target);
        else
            speck.DecryptStream(source, target);
        return 0;
    });
    return ExitSuccess;
}

} // namespace

Command speckCommand()
{
    return {
        "speck",
        "SPECK encryption and decryption of texts and files",
        "usage: cryvault-cli speck encrypt|decrypt [--word-bits 16|24|32|48|64] [--key-words 2|3|4]\n"
        "         [--mode ecb|cbc|ofb] (--key TEXT | --key-hex HEX) [--iv TEXT | --iv-hex HEX] [--nopadding]\n"
        "         [--format FORM] [--nouni] (--text TEXT | --text-file FILE | --in FILE --out FILE) [--progress]\n"
        "  --in - reads the standard input, --out - writes to the standard output\n"
        "  defaults: --word-bits 32 --key-words 4 --mode cbc, PKCS#7 padding, a random IV in front\n"
        "  the key has word-bits * key-words / 8 characters, the IV word-bits / 4\n"
            + secretOptionsHelp({"key", "key-hex"}),
        runSpeck,
    };
}

} // namespace cli
