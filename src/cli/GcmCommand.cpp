/*
 * Implements cryvault-cli gcm encrypt and decrypt with AES-GCM. run reads the verb and options and
 * configures a single TAESGCM engine: key length, key, tag size, text form, Unicode mode, layout
 * and an optional IV. It then takes either the text form, where the result is printed, or the file
 * form, where the cipher text and the tag are separate files. Additional authenticated data comes
 * from --aad or --aad-file, as bytes for texts and as a stream for files. A tag mismatch prints
 * only a message and returns exit status 3.
 */
#include "Arguments.h"
#include "CliErrors.h"
#include "Command.h"
#include "EngineOptions.h"
#include "TextIo.h"

#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/aes/AesGcm.h"

#include <iostream>
#include <memory>
#include <span>
#include <vector>

namespace cli {
namespace {

using cryvault::TAESGCM;

void reportMismatch()
{
    // Used by both forms just before returning ExitVerificationFailed; the message goes to stderr.
    std::cerr << cryvault::cryptoErrorMessage(cryvault::ErrorCode::GcmTagMismatch) << '\n';
}

// The AAD of --aad, as text.
std::u16string aadText(const Arguments& a)
{
    // Both AAD options together are rejected here, and every path that reads the AAD reaches this
    // check when both are given. Without --aad the text is empty.
    if (a.has("aad") && a.has("aad-file"))
        throw UsageError("give --aad or --aad-file, not both");
    if (a.has("aad"))
        return fromCommandLine(a.required("aad"));
    return {};
}

// The AAD of the text form as bytes: the file of --aad-file exactly as it
// is (a binary file would not survive a text conversion), or the bytes of
// --aad as the engine's Unicode setting makes them.
std::vector<std::uint8_t> aadBytes(const Arguments& a)
{
    // aadText is called first even when --aad-file is used, so giving both options still fails.
    const std::u16string text = aadText(a);
    if (a.has("aad-file")) {
        const std::string bytes = readFileBytes(a.required("aad-file"));
        return {bytes.begin(), bytes.end()};
    }
    return cryvault::TConvert().StringToBufferA(text, unicodeMode(a)).toVector();
}

// --tag-bits: a multiple of 8 from 8 to 128.
int tagBits(const Arguments& a)
{
    const long long bits = a.number("tag-bits", 128, 8, 128);
    // Together with the 8 to 128 bounds passed to number, this check accepts 96 and rejects 100.
    if (bits % 8 != 0)
        throw UsageError("--tag-bits takes a multiple of 8 from 8 to 128");
    return static_cast<int>(bits);
}

// The AAD as a stream for the file form: the file itself, or the bytes of
// --aad as the engine's Unicode setting makes them.
std::unique_ptr<cryvault::ByteStream> aadStream(const Arguments& a)
{
    // --aad-file on its own is opened as a stream; if --aad is also given, aadText below throws.
    // With no --aad, or an empty one, the result is nullptr, and aad.get() then passes null to the
    // engine.
    if (a.has("aad-file") && !a.has("aad"))
        return cryvault::openInputFile(a.required("aad-file"));
    const std::u16string text = aadText(a);
    if (text.empty())
        return nullptr;
    const cryvault::ByteBuffer bytes = cryvault::TConvert().StringToBufferA(text, unicodeMode(a));
    return std::make_unique<cryvault::MemoryStream>(bytes.toVector());
}

int run(const std::vector<std::string>& args)
{
    // The verb must come first and is removed before the options are parsed.
    if (args.empty() || (args[0] != "encrypt" && args[0] != "decrypt"))
        throw UsageError("give the verb: encrypt or decrypt");
    const bool encrypt = args[0] == "encrypt";
    const Arguments a = Arguments::parse(
        {args.begin() + 1, args.end()},
        engineSyntax({"keylen", "key", "key-hex", "iv", "iv-hex", "aad", "aad-file", "tag-bits", "tag"},
                     {"old-layout"}));
    // The engine is fully configured before the input is examined, so key, IV and tag-size errors
    // are reported before any file is opened.
    TAESGCM engine;
    engine.setKeyLength(aesKeyLength(a));
    engine.setKey(requiredKeyText(a));
    engine.setTagSizeBits(tagBits(a));
    engine.setOutputFormat(textForm(a));
    engine.setUnicode(unicodeMode(a));
    engine.setUseOldGCM(a.has("old-layout"));
    if (const auto iv = keyText(a, "iv")) {
        // A user-supplied IV must be 1 to 16 bytes long; it switches the engine to a user-defined
        // IV of exactly that length.
        if (iv->empty() || iv->size() > 16)
            throw UsageError("the IV takes 1 to 16 bytes");
        engine.setIVMode(cryvault::TIVMode::userdefined);
        engine.setIVLength(static_cast<int>(iv->size()));
        engine.setIV(*iv);
    }
    attachProgressBar(a, engine);

    const Input in = input(a);
    if (in.kind == Input::Kind::Text) {
        // --tag names a file, so it is rejected for texts.
        if (a.has("tag"))
            throw UsageError("--tag goes with --in and --out");
        const std::vector<std::uint8_t> aad = aadBytes(a);
        if (encrypt) {
            printResult(engine.EncryptAndGenerate(in.text, std::span<const std::uint8_t>(aad)));
            return ExitSuccess;
        }
        std::u16string plain;
        if (engine.DecryptAndVerify(in.text, std::span<const std::uint8_t>(aad), plain) != 0) {
            reportMismatch(); // nothing of an unauthenticated text is shown
            return ExitVerificationFailed;
        }
        printResult(plain);
        return ExitSuccess;
    }

    // The file form requires --tag.
    const std::filesystem::path tagPath = a.required("tag");
    const auto input = openInput(in.in);
    // Standard streams are passed as empty paths here. Only on encrypt can the tag be "-", since
    // on decrypt the tag is read with openInputFile.
    cryvault::checkDistinctFiles({{"input", isStandardStream(in.in) ? std::filesystem::path() : in.in},
                                  {"output", isStandardOutput(in.out) ? std::filesystem::path() : in.out},
                                  {"tag", encrypt && isStandardOutput(tagPath) ? std::filesystem::path() : tagPath},
                                  {"additional data", a.has("aad-file") ? a.required("aad-file") : ""}});
    // On encrypt, the cipher text and the tag cannot share the standard output, because their
    // bytes would run together.
    if (encrypt && isStandardOutput(in.out) && isStandardOutput(tagPath))
        throw UsageError("--out and --tag cannot both be the standard output");
    const auto aad = aadStream(a);
    if (encrypt) {
        // Both outputs are created before the engine runs, and neither becomes visible until
        // commitTogether is reached.
        const auto output = outputFile(in.out, in.in);
        const auto tag = outputFile(tagPath, in.in);
        engine.EncryptAndGenerateFromStream(*input, output->stream(), aad.get(), tag->stream());
        // A new cipher text never sits beside an old tag.
        cryvault::AtomicOutputFile::commitTogether({output.get(), tag.get()});
        return ExitSuccess;
    }
    const auto tagInput = cryvault::openInputFile(tagPath);
    const auto output = outputFile(in.out, in.in);
    // The standard output cannot take back what it was given: the plain text
    // waits in memory until the tag has matched.
    cryvault::MemoryStream held;
    // writesInPlace marks an output that cannot be withdrawn; for such an output the plain text
    // goes to the memory stream first.
    cryvault::ByteStream& plain = output->writesInPlace() ? held : output->stream();
    if (engine.DecryptAndVerifyFromStream(*input, plain, aad.get(), *tagInput) != 0) {
        reportMismatch(); // the unauthenticated output is thrown away with `output`
        return ExitVerificationFailed;
    }
    // The held bytes are copied out only after the tag has matched, and the copy is wiped once it
    // is written.
    if (output->writesInPlace()) {
        std::vector<std::uint8_t> bytes = held.bytes();
        output->stream().write(bytes.data(), bytes.size());
        cryvault::secureWipe(bytes.data(), bytes.size());
    }
    output->commit();
    return ExitSuccess;
}

} // namespace

// Registers gcm with its usage text; the exit status 3 named there is ExitVerificationFailed.
Command gcmCommand()
{
    return {
        "gcm",
        "AES-GCM: authenticated encryption",
        "usage: cryvault-cli gcm encrypt|decrypt [options] (--text TEXT | --text-file FILE | --in FILE --out FILE "
        "--tag FILE)\n"
        "  --keylen 128|192|256        key length in bits (128)\n"
        "  --key TEXT | --key-hex HEX  the key: keylen/8 characters (each one byte) or bytes in hex\n"
        "  --iv TEXT | --iv-hex HEX    an IV of your own, 1 to 16 bytes (otherwise a random 12-byte IV is put in "
        "front)\n"
        "  --aad TEXT | --aad-file F   additional authenticated data\n"
        "  --tag-bits N                tag length, a multiple of 8 up to 128 (128)\n"
        "  --old-layout                texts as tag first, then IV and cipher text\n"
        "  --tag FILE                  the tag file of the file form (written on encrypt, read on decrypt)\n"
        "  --format FORM               hexa (default), base64, base64url, base32 or raw\n"
        "  --nouni                     one byte per character instead of UTF-8\n"
        "  --progress                  show progress on stderr for files\n"
        "  --in -                      read the standard input\n"
        "  --out - | --tag -           write that output to the standard output\n"
        "A tag that does not match prints a message, shows or writes nothing, and exits with 3.\n"
            + secretOptionsHelp({"key", "key-hex"}),
        run,
    };
}

} // namespace cli
