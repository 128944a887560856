#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/Convert.h"
#include "crypto/SecureWipe.h"
#include "crypto/rsa/RSAEncSign.h"

#include <iostream>

namespace cli {
namespace {

using cryvault::TRSAEncSign;

cryvault::TRSAKeyLength keyLengthOf(const Arguments& a)
{
    const std::string bits = a.valueOr("bits", "2048");
    if (bits == "2048") return cryvault::TRSAKeyLength::kl2048;
    if (bits == "3072") return cryvault::TRSAKeyLength::kl3072;
    if (bits == "4096") return cryvault::TRSAKeyLength::kl4096;
    throw UsageError("--bits takes 2048, 3072 or 4096");
}

cryvault::TRSAhashfunction hashOf(const Arguments& a)
{
    const std::string hash = a.valueOr("hash", "sha256");
    if (hash == "sha1") return cryvault::TRSAhashfunction::sha1;
    if (hash == "sha256") return cryvault::TRSAhashfunction::sha256;
    if (hash == "sha384") return cryvault::TRSAhashfunction::sha384;
    if (hash == "sha512") return cryvault::TRSAhashfunction::sha512;
    throw UsageError("--hash takes sha1, sha256, sha384 or sha512");
}

// Wipes a key text when the command is done with it.
struct WipedText {
    std::u16string text;
    ~WipedText() { cryvault::secureWipe(text.data(), text.size() * sizeof(char16_t)); }
};

// A number given on the command line in the standard byte order, turned into
// the engine's order.
WipedText engineNumber(const Arguments& a, const std::string& name, cryvault::TConvert& convert)
{
    WipedText standard{fromCommandLine(a.required(name))};
    return {convert.KeyRSAOpenSSLToKeyTRSAEncSign(standard.text)};
}

// The engine with key length, form, hash, text mode and the key parts the
// verb needs.
void setUp(TRSAEncSign& rsa, const Arguments& a, const std::string& exponent)
{
    rsa.setKeyLength(keyLengthOf(a));
    rsa.setOutputFormat(parseForm(a.valueOr("format", "hexa"), false));
    rsa.setHashFunction(hashOf(a));
    rsa.setUnicode(unicodeMode(a));
    cryvault::TConvert convert(rsa.outputFormat());
    rsa.setModulus(engineNumber(a, "modulus", convert).text);
    if (exponent == "public")
        rsa.setPublicExponent(engineNumber(a, "public", convert).text);
    else
        rsa.setPrivateExponent(engineNumber(a, "private", convert).text);
}

std::u16string textInput(const Arguments& a)
{
    if (a.has("in") || a.has("out"))
        throw UsageError("rsa works on --text or --text-file");
    return input(a).text;
}

int runKeygen(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(args, {{"bits", "format"}, {}, 0});
    TRSAEncSign rsa;
    rsa.setKeyLength(keyLengthOf(a));
    rsa.setOutputFormat(parseForm(a.valueOr("format", "hexa"), false));
    rsa.GenerateKeys();
    cryvault::TConvert convert(rsa.outputFormat());
    WipedText modulus{convert.KeyTRSAEncSignToKeyRSAOpenSSL(rsa.modulus())};
    WipedText privateExponent{convert.KeyTRSAEncSignToKeyRSAOpenSSL(rsa.PrivateExponent())};
    WipedText publicExponent{convert.KeyTRSAEncSignToKeyRSAOpenSSL(rsa.PublicExponent())};
    printResult(u"modulus: " + modulus.text);
    printResult(u"private: " + privateExponent.text);
    printResult(u"public: " + publicExponent.text);
    return ExitSuccess;
}

cryvault::TRSAEncType encryptionScheme(const Arguments& a)
{
    const std::string scheme = a.valueOr("scheme", "oaep");
    if (scheme == "oaep") return cryvault::TRSAEncType::oaep;
    if (scheme == "v15") return cryvault::TRSAEncType::epkcs1_5;
    throw UsageError("--scheme takes oaep or v15 here");
}

cryvault::TRSASignType signatureScheme(const Arguments& a)
{
    const std::string scheme = a.valueOr("scheme", "pss");
    if (scheme == "pss") return cryvault::TRSASignType::pss;
    if (scheme == "v15") return cryvault::TRSASignType::spkcs1_5;
    throw UsageError("--scheme takes pss or v15 here");
}

int runCrypt(const std::vector<std::string>& args, bool encrypt)
{
    const Arguments a = Arguments::parse(args, engineSyntax({"bits", "modulus", encrypt ? "public" : "private",
                                                             "scheme", "hash"}, {}));
    TRSAEncSign rsa;
    rsa.setEncType(encryptionScheme(a));
    setUp(rsa, a, encrypt ? "public" : "private");
    const std::u16string text = textInput(a);
    printResult(encrypt ? rsa.Encrypt(text) : rsa.Decrypt(text));
    return ExitSuccess;
}

int runSignature(const std::vector<std::string>& args, bool sign)
{
    std::set<std::string> valued{"bits", "modulus", sign ? "private" : "public", "scheme", "hash", "salt-len"};
    if (!sign)
        valued.insert("signature");
    const Arguments a = Arguments::parse(args, engineSyntax(valued, {}));
    TRSAEncSign rsa;
    rsa.setSignType(signatureScheme(a));
    rsa.setPssSaltLen(static_cast<std::int32_t>(a.number("salt-len", 0, 0, 1 << 20)));
    setUp(rsa, a, sign ? "private" : "public");
    const std::u16string text = textInput(a);
    if (sign) {
        printResult(rsa.Sign(text));
        return ExitSuccess;
    }
    if (rsa.Verify(text, fromCommandLine(a.required("signature"))) == 0) {
        printResult(u"valid");
        return ExitSuccess;
    }
    printResult(u"invalid");
    return ExitVerificationFailed;
}

int runRsa(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError("missing verb: keygen, encrypt, decrypt, sign or verify");
    const std::string verb = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (verb == "keygen") return runKeygen(rest);
    if (verb == "encrypt") return runCrypt(rest, true);
    if (verb == "decrypt") return runCrypt(rest, false);
    if (verb == "sign") return runSignature(rest, true);
    if (verb == "verify") return runSignature(rest, false);
    throw UsageError("unknown verb '" + verb + "'");
}

} // namespace

Command rsaCommand()
{
    return {
        "rsa",
        "RSA key pairs, encryption (OAEP, v1.5) and signatures (PSS, v1.5)",
        "usage: cryvault-cli rsa keygen [--bits 2048|3072|4096] [--format FORM]\n"
        "       cryvault-cli rsa encrypt|decrypt KEY [--scheme oaep|v15] [--hash H] INPUT\n"
        "       cryvault-cli rsa sign|verify KEY [--scheme pss|v15] [--hash H] [--salt-len N]\n"
        "                                    [--signature S] INPUT\n"
        "  FORM: hexa (default), base64, base64url or base32; every number and result is in it\n"
        "  KEY: [--bits N] [--format FORM] --modulus M and --public E (encrypt, verify)\n"
        "       or --private D (decrypt, sign); numbers most significant byte first\n"
        "  H: sha1, sha256 (default), sha384 or sha512; --salt-len 0 (default) means 20\n"
        "  INPUT: --text TEXT or --text-file FILE; --nouni for one byte per character\n"
        "  keygen prints 'modulus: M', 'private: D' and 'public: E'; verify prints valid\n"
        "  (exit 0) or invalid (exit 3)\n",
        runRsa,
    };
}

} // namespace cli
