/*
 * Implements the rsa command: key generation, import from key files, export to them, encryption,
 * decryption, signing and verification, which runRsa picks by verb. Numbers arrive and leave in
 * the standard order, most significant byte first, and TConvert turns them into and out of the
 * engine's order in the chosen text form. The crypt and signature verbs share setUp, which
 * configures a TRSAEncSign from the options and loads the modulus plus one exponent, and
 * textInput, which reads the text to work on. Key texts are held in WipedText so they are wiped
 * when they go out of scope.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/AtomicOutputFile.h"
#include "crypto/ByteStream.h"
#include "crypto/Charset.h"
#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/SecureWipe.h"
#include "crypto/TextForm.h"
#include "crypto/rsa/RSAEncSign.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace cli {
namespace {

using cryvault::TRSAEncSign;

cryvault::TRSAKeyLength keyLengthOf(const Arguments& a)
{
    // 2048 bits is used when --bits is absent; any other text is a usage error.
    const std::string bits = a.valueOr("bits", "2048");
    if (bits == "2048")
        return cryvault::TRSAKeyLength::kl2048;
    if (bits == "3072")
        return cryvault::TRSAKeyLength::kl3072;
    if (bits == "4096")
        return cryvault::TRSAKeyLength::kl4096;
    throw UsageError("--bits takes 2048, 3072 or 4096");
}

cryvault::TRSAhashfunction hashOf(const Arguments& a)
{
    // sha256 is used when --hash is absent.
    const std::string hash = a.valueOr("hash", "sha256");
    if (hash == "sha1")
        return cryvault::TRSAhashfunction::sha1;
    if (hash == "sha256")
        return cryvault::TRSAhashfunction::sha256;
    if (hash == "sha384")
        return cryvault::TRSAhashfunction::sha384;
    if (hash == "sha512")
        return cryvault::TRSAhashfunction::sha512;
    throw UsageError("--hash takes sha1, sha256, sha384 or sha512");
}

// Wipes a key text when the command is done with it.
struct WipedText {
    std::u16string text;
    // The size is in bytes: two per UTF-16 unit.
    ~WipedText() { cryvault::secureWipe(text.data(), text.size() * sizeof(char16_t)); }
};

// A number given on the command line in the standard byte order, turned into
// the engine's order.
WipedText engineNumber(const Arguments& a, const std::string& name, cryvault::TConvert& convert)
{
    // The standard-order copy is wiped when this returns; the engine-order result is wiped by the
    // caller's WipedText once that temporary ends.
    WipedText standard{fromCommandLine(a.required(name))};
    return {convert.KeyRSAOpenSSLToKeyTRSAEncSign(standard.text)};
}

// The engine with key length, form, hash, text mode and the key parts the
// verb needs.
void setUp(TRSAEncSign& rsa, const Arguments& a, const std::string& exponent)
{
    // The form is set before the TConvert is built from it, so the numbers are decoded in the
    // chosen form. An exponent of public loads --public, and any other value loads --private.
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
    // File input and output are refused, so only --text or --text-file reach input().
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
    // Keys are made in the engine's order and converted to the standard order before printing.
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

// The three key lines of keygen, for the key the engine holds now.
void printKeyLines(const TRSAEncSign& rsa)
{
    cryvault::TConvert convert(rsa.outputFormat());
    WipedText modulus{convert.KeyTRSAEncSignToKeyRSAOpenSSL(rsa.modulus())};
    // A key read from a public key file or a certificate has no private exponent; it prints as an
    // empty private: line instead of being converted.
    WipedText privateExponent{rsa.PrivateExponent().empty()
                                  ? std::u16string()
                                  : convert.KeyTRSAEncSignToKeyRSAOpenSSL(rsa.PrivateExponent())};
    WipedText publicExponent{convert.KeyTRSAEncSignToKeyRSAOpenSSL(rsa.PublicExponent())};
    printResult(u"modulus: " + modulus.text);
    printResult(u"private: " + privateExponent.text);
    printResult(u"public: " + publicExponent.text);
}

int runImport(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(args, {{"in", "passphrase", "format"}, {}, 0});
    const std::filesystem::path in = a.required("in");
    TRSAEncSign rsa;
    rsa.setOutputFormat(parseForm(a.valueOr("format", "hexa"), false));
    // The detected file type chooses the loader; only the encrypted private key needs
    // --passphrase.
    switch (rsa.OpenSSLTypeFile(in)) {
    case cryvault::TOpenSSLFileType::opensslpub: rsa.FromOpenSSLPublicKey(in); break;
    case cryvault::TOpenSSLFileType::opensslpriv: rsa.FromOpenSSLPrivateKey(in); break;
    case cryvault::TOpenSSLFileType::opensslcert: rsa.FromOpenSSLCert(in); break;
    case cryvault::TOpenSSLFileType::opensslencpriv: {
        if (!a.has("passphrase"))
            throw std::runtime_error("The private key is encrypted: give its passphrase with --passphrase");
        WipedText passphrase{fromCommandLine(a.required("passphrase"))};
        rsa.FromOpenSSLEncPrivateKey(in, passphrase.text);
        break;
    }
    }
    printKeyLines(rsa);
    // The key length is reported in bits after the three key lines.
    printResult(u"bits: " + cryvault::charset::fromUtf8(std::to_string(rsa.keyLengthBits())));
    return ExitSuccess;
}

// The key length of a modulus given in the standard byte order.
cryvault::TRSAKeyLength keyLengthOfModulus(const std::u16string& modulus, cryvault::TConvertType form)
{
    // Leading zero bytes are not counted: a 257-byte modulus that starts with 00 counts as 256
    // bytes, which is 2048 bits. Only 256, 384 and 512 bytes are accepted.
    const cryvault::ByteBuffer bytes = cryvault::textform::decode(form, modulus);
    std::size_t length = bytes.size();
    for (std::size_t i = 0; i < bytes.size() && bytes[i] == 0; ++i)
        --length;
    if (length == 512)
        return cryvault::TRSAKeyLength::kl4096;
    if (length == 384)
        return cryvault::TRSAKeyLength::kl3072;
    if (length == 256)
        return cryvault::TRSAKeyLength::kl2048;
    throw std::runtime_error("RSA Key Length not supported");
}

// Writes the whole key through the shared output form, so it appears whole
// or not at all; a private key's file is readable by its owner only before
// the first byte of it is written.
void writeKeyFile(const std::filesystem::path& target, const cryvault::ByteBuffer& contents, bool ownerOnly)
{
    const std::unique_ptr<cryvault::AtomicOutputFile> output = outputFile(target);
    if (ownerOnly)
        output->restrictToOwner();
    output->stream().write(contents.data(), contents.size());
    output->commit();
}

int runExport(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(
        args, {{"modulus", "public", "private", "format", "out", "passphrase"}, {"pem", "der", "public-only"}, 0});
    if (a.has("pem") && a.has("der"))
        throw UsageError("--pem and --der exclude each other");
    const std::filesystem::path out = a.required("out");
    // --public-only writes only the public key even when --private is given, and --passphrase is
    // then refused.
    const bool writePrivate = a.has("private") && !a.has("public-only");
    if (a.has("passphrase") && !writePrivate)
        throw UsageError("--passphrase encrypts a private key: give --private D without --public-only");
    if (a.has("passphrase") && a.required("passphrase").empty())
        throw UsageError("--passphrase must not be empty");

    TRSAEncSign rsa;
    rsa.setOutputFormat(parseForm(a.valueOr("format", "hexa"), false));
    cryvault::TConvert convert(rsa.outputFormat());
    {
        // The key length comes from the modulus itself rather than from --bits; the scope wipes
        // this copy once the length and the converted modulus are set.
        WipedText modulus{fromCommandLine(a.required("modulus"))};
        rsa.setKeyLength(keyLengthOfModulus(modulus.text, rsa.outputFormat()));
        rsa.setModulus(convert.KeyRSAOpenSSLToKeyTRSAEncSign(modulus.text));
    }
    rsa.setPublicExponent(engineNumber(a, "public", convert).text);
    if (writePrivate)
        rsa.setPrivateExponent(engineNumber(a, "private", convert).text);

    // PEM unless --der is given.
    const auto encoding = a.has("der") ? cryvault::TKeyFileEncoding::der : cryvault::TKeyFileEncoding::pem;
    if (!writePrivate) {
        writeKeyFile(out, rsa.ExportPublicKey(encoding), false);
        return ExitSuccess;
    }
    if (a.has("passphrase")) {
        WipedText passphrase{fromCommandLine(a.required("passphrase"))};
        writeKeyFile(out, rsa.ExportPrivateKey(encoding, passphrase.text), true);
    } else {
        writeKeyFile(out, rsa.ExportPrivateKey(encoding), true);
    }
    return ExitSuccess;
}

cryvault::TRSAEncType encryptionScheme(const Arguments& a)
{
    // OAEP when --scheme is absent.
    const std::string scheme = a.valueOr("scheme", "oaep");
    if (scheme == "oaep")
        return cryvault::TRSAEncType::oaep;
    if (scheme == "v15")
        return cryvault::TRSAEncType::epkcs1_5;
    throw UsageError("--scheme takes oaep or v15 here");
}

cryvault::TRSASignType signatureScheme(const Arguments& a)
{
    // PSS when --scheme is absent.
    const std::string scheme = a.valueOr("scheme", "pss");
    if (scheme == "pss")
        return cryvault::TRSASignType::pss;
    if (scheme == "v15")
        return cryvault::TRSASignType::spkcs1_5;
    throw UsageError("--scheme takes pss or v15 here");
}

int runCrypt(const std::vector<std::string>& args, bool encrypt)
{
    // Only the exponent the direction needs is among the value options: public to encrypt, private
    // to decrypt.
    const Arguments a =
        Arguments::parse(args, engineSyntax({"bits", "modulus", encrypt ? "public" : "private", "scheme", "hash"}, {}));
    TRSAEncSign rsa;
    // The scheme is set before setUp loads the key.
    rsa.setEncType(encryptionScheme(a));
    setUp(rsa, a, encrypt ? "public" : "private");
    const std::u16string text = textInput(a);
    if (encrypt) {
        printResult(rsa.Encrypt(text));
        return ExitSuccess;
    }
    printResult(rsa.Decrypt(text));
    return ExitSuccess;
}

int runSignature(const std::vector<std::string>& args, bool sign)
{
    // --signature is a value option only for verify.
    std::set<std::string> valued{"bits", "modulus", sign ? "private" : "public", "scheme", "hash", "salt-len"};
    if (!sign)
        valued.insert("signature");
    const Arguments a = Arguments::parse(args, engineSyntax(valued, {}));
    TRSAEncSign rsa;
    rsa.setSignType(signatureScheme(a));
    // --salt-len in the range 0 to 2^20, default 0, is passed to the engine as it is.
    rsa.setPssSaltLen(static_cast<std::int32_t>(a.number("salt-len", 0, 0, 1 << 20)));
    setUp(rsa, a, sign ? "private" : "public");
    const std::u16string text = textInput(a);
    if (sign) {
        printResult(rsa.Sign(text));
        return ExitSuccess;
    }
    // A return of 0 means valid. An invalid signature is a result rather than an error, so it
    // prints invalid and gets its own exit status.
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
        throw UsageError("missing verb: keygen, import, export, encrypt, decrypt, sign or verify");
    // Strips the verb; each runner receives only the options after it.
    const std::string verb = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (verb == "keygen")
        return runKeygen(rest);
    if (verb == "import")
        return runImport(rest);
    if (verb == "export")
        return runExport(rest);
    if (verb == "encrypt")
        return runCrypt(rest, true);
    if (verb == "decrypt")
        return runCrypt(rest, false);
    if (verb == "sign")
        return runSignature(rest, true);
    if (verb == "verify")
        return runSignature(rest, false);
    throw UsageError("unknown verb '" + verb + "'");
}

} // namespace

// Describes the command: its name, summary, help with the notes on secret options appended, and
// runRsa as its runner.
Command rsaCommand()
{
    return {
        "rsa",
        "RSA key pairs, key files, encryption (OAEP, v1.5) and signatures (PSS, v1.5)",
        "usage: cryvault-cli rsa keygen [--bits 2048|3072|4096] [--format FORM]\n"
        "       cryvault-cli rsa import --in FILE [--passphrase P] [--format FORM]\n"
        "       cryvault-cli rsa export --modulus M --public E [--private D] [--format FORM] --out FILE\n"
        "                               [--pem|--der] [--passphrase P] [--public-only]\n"
        "       cryvault-cli rsa encrypt|decrypt KEY [--scheme oaep|v15] [--hash H] INPUT\n"
        "       cryvault-cli rsa sign|verify KEY [--scheme pss|v15] [--hash H] [--salt-len N]\n"
        "                                    [--signature S] INPUT\n"
        "  FORM: hexa (default), base64, base64url or base32; every number and result is in it\n"
        "  KEY: [--bits N] [--format FORM] --modulus M and --public E (encrypt, verify)\n"
        "       or --private D (decrypt, sign); numbers most significant byte first\n"
        "  H: sha1, sha256 (default), sha384 or sha512; --salt-len 0 (default) means 20\n"
        "  INPUT: --text TEXT or --text-file FILE; --nouni for one byte per character\n"
        "  keygen prints 'modulus: M', 'private: D' and 'public: E'; verify prints valid\n"
        "  (exit 0) or invalid (exit 3)\n"
        "  import reads a PEM or DER key file (PKCS#1 or SubjectPublicKeyInfo public key,\n"
        "  PKCS#1 or PKCS#8 private key, encrypted PKCS#8 key, X.509 certificate) and prints\n"
        "  the lines of keygen ('private:' empty for a public key) and 'bits: N'\n"
        "  export writes a SubjectPublicKeyInfo public key, or a PKCS#8 private key when D is\n"
        "  given (owner-only file; --passphrase encrypts it with PBES2, AES-256-CBC)\n"
            + secretOptionsHelp({"private", "passphrase"}),
        runRsa,
    };
}

} // namespace cli
