/*
 * Implements the package command: make packs one or two result files with an encryption
 * information text into a zip, and open extracts such a package and prints its information text.
 * Both verbs turn their options into a Protection (a passphrase, an RSA key, or none) and a
 * Scrambler, then hand the work to ZipPackage, whose result decides the exit status. Secret text
 * handled here, such as the converted number input and the information text, is wiped with
 * secureWipe once it has been used.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "TextIo.h"

#include "crypto/Convert.h"
#include "crypto/SecureWipe.h"
#include "zip/Scrambler.h"
#include "zip/ZipPackage.h"

#include <QFile>
#include <QString>

#include <iostream>

namespace cli {
namespace {

using PackageKey::Protection;

QString qtext(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A number given in the standard byte order, in the engine's order.
QString engineNumber(const std::string& standard, cryvault::TConvertType format)
{
    cryvault::TConvert convert(format);
    std::u16string text = fromCommandLine(standard);
    const std::u16string engine = convert.KeyRSAOpenSSLToKeyTRSAEncSign(text);
    // The intermediate text in the standard order is wiped here; the returned engine text is left
    // to the caller.
    cryvault::secureWipe(text.data(), text.size() * sizeof(char16_t));
    return QString::fromUtf16(engine.data(), static_cast<qsizetype>(engine.size()));
}

PackageKey::RsaKey rsaKey(const Arguments& a, const std::string& modulusName, const std::string& exponentName)
{
    PackageKey::RsaKey key;
    // Both numbers are read in --format, hexa by default, and the key keeps that format.
    key.format = parseForm(a.valueOr("format", "hexa"), false);
    key.modulus = engineNumber(a.required(modulusName), key.format);
    key.exponent = engineNumber(a.required(exponentName), key.format);
    // The length comes from the converted modulus; an empty result means it is none of the three
    // accepted sizes.
    const auto length = PackageKey::keyLengthOf(key.modulus, key.format);
    if (!length)
        throw UsageError("--" + modulusName + " is not a 2048, 3072 or 4096-bit modulus");
    key.length = *length;
    return key;
}

// making picks the key option names: make protects for a recipient's modulus and public exponent,
// and open uses the modulus and private exponent. With none of the options the default-constructed
// Protection is returned. Giving only one of the two key options still chooses RSA, and rsaKey
// then asks for the other.
Protection protectionOf(const Arguments& a, bool making)
{
    Protection p;
    const std::string modulus = making ? "recipient-modulus" : "modulus";
    const std::string exponent = making ? "recipient-public" : "private";
    if (a.has("passphrase") && (a.has(modulus) || a.has(exponent)))
        throw UsageError("give either --passphrase or an RSA key, not both");
    if (a.has("passphrase")) {
        p.kind = Protection::Kind::Passphrase;
        p.passphrase = qtext(a.required("passphrase"));
        if (p.passphrase.isEmpty())
            throw UsageError("--passphrase must not be empty");
    } else if (a.has(modulus) || a.has(exponent)) {
        p.kind = Protection::Kind::Recipient;
        p.rsa = rsaKey(a, modulus, exponent);
    }
    return p;
}

Scrambler scramblerOf()
{
    // Deployments that chose their own tables set them in the environment
    // of their scripts, as the window takes them from its options.
    Scrambler scrambler;
    const QString plain = qEnvironmentVariable("CRYVAULT_SCRAMBLER_PLAIN");
    const QString substitute = qEnvironmentVariable("CRYVAULT_SCRAMBLER_SUBSTITUTE");
    // Tables are set up only when either variable is non-empty; otherwise the default scrambler is
    // kept. A rejected pair becomes a usage error carrying the scrambler's message.
    if (!plain.isEmpty() || !substitute.isEmpty()) {
        const QString problem = scrambler.SetupScrambler(plain, substitute);
        if (!problem.isEmpty())
            throw UsageError(problem.toStdString());
    }
    return scrambler;
}

int runMake(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(
        args, {{"info", "files", "out", "passphrase", "recipient-modulus", "recipient-public", "format"}, {}, 0});
    const QString infoPath = qtext(a.required("info"));
    const QString out = qtext(a.required("out"));
    QStringList files;
    // Empty pieces are dropped, so a.bin, counts as one file, while a,b,c is refused below.
    for (const QString& f : qtext(a.required("files")).split(u','))
        if (!f.isEmpty())
            files << f;
    if (files.isEmpty() || files.size() > 2)
        throw UsageError("--files takes one or two result files, separated by a comma");
    // Protection and scrambler are checked before the info file is read, so mistakes in the
    // options fail before any file is touched.
    const Protection protection = protectionOf(a, true);
    const Scrambler scrambler = scramblerOf();

    QFile info(infoPath);
    if (!info.open(QIODevice::ReadOnly)) {
        std::cerr << "Cannot read " << infoPath.toStdString() << ": " << info.errorString().toStdString() << "\n";
        return ExitFailure;
    }
    ZipPackage::MakeRequest request{info.readAll(), files, out, protection};
    const auto result = ZipPackage::make(request, scrambler);
    // The information text in the request is wiped right after make, whether or not make
    // succeeded.
    cryvault::secureWipe(request.info.data(), static_cast<std::size_t>(request.info.size()));
    if (!result.ok) {
        std::cerr << result.message.toStdString() << "\n";
        return ExitFailure;
    }
    std::cout << result.message.toStdString() << "\n";
    return ExitSuccess;
}

int runOpen(const std::vector<std::string>& args)
{
    const Arguments a = Arguments::parse(args, {{"in", "to", "passphrase", "modulus", "private", "format"}, {}, 0});
    const QString in = qtext(a.required("in"));
    const QString to = qtext(a.required("to"));
    const Protection protection = protectionOf(a, false);
    const auto result = ZipPackage::open(in, to, protection, scramblerOf());
    // Any status other than Opened is a failure and is reported with ZipPackage's message.
    if (result.status != ZipPackage::OpenResult::Status::Opened) {
        std::cerr << result.message.toStdString() << "\n";
        return ExitFailure;
    }
    // A note on a successful open goes to stderr, keeping stdout for the information text alone.
    if (!result.note.isEmpty())
        std::cerr << result.note.toStdString() << "\n";
    QString text = result.info.join(u'\n');
    // QString stores UTF-16, so its buffer is viewed as char16_t without copying.
    printResult(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    // The joined text is wiped after printing; size counts QChars, hence the sizeof factor.
    cryvault::secureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    return ExitSuccess;
}

// Strips the verb and passes only the remaining options to the verb runner.
int runPackage(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError("missing verb: make or open");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "make")
        return runMake(rest);
    if (args[0] == "open")
        return runOpen(rest);
    throw UsageError("unknown verb '" + args[0] + "': make or open");
}

} // namespace

// Describes the command: its name, summary, help with the notes on secret options appended, and
// runPackage as its runner.
Command packageCommand()
{
    return {
        "package",
        "zip packages: result files with their encryption information",
        "usage: cryvault-cli package make --info FILE --files A[,B] --out PACKAGE.zip\n"
        "                                 [--passphrase P | --recipient-modulus M --recipient-public E]\n"
        "       cryvault-cli package open --in PACKAGE.zip --to DIR [--passphrase P | --modulus M --private D]\n"
        "  --info FILE    an encryption information text in its stored form\n"
        "  --files A[,B]  the result files to pack (two for AES GCM: the file and its tag)\n"
        "  --passphrase P protect the package key with a passphrase (PBKDF2 and AES-256-GCM)\n"
        "  --recipient-modulus M --recipient-public E\n"
        "                 protect it for an RSA public key (OAEP); open with --modulus M --private D\n"
        "  --format FORM  text form of the RSA numbers (hexa, default), standard byte order\n"
        "  open extracts into DIR (never outside it; a hostile package is refused and\n"
        "  nothing is written) and prints the decrypted information text, which holds\n"
        "  the key: redirect it. A protected package opens only when every member is\n"
        "  the one its maker packed; with --passphrase or --private an unprotected\n"
        "  package is refused (open it without them to accept it as it is).\n"
            + secretOptionsHelp({"passphrase", "private"}),
        runPackage,
    };
}

} // namespace cli
