/*
 * Turns the option values shared by the engine commands into engine settings, key texts and input
 * descriptions, and opens the streams of the file form. An engine command parses with engineSyntax
 * and reads its key and text options through keyText, input and the related helpers. For --in and
 * --out it calls runFileForm, which opens the input, checks that the two paths are different
 * files, creates the atomic output, and commits it only when the work succeeds. In --in and --out,
 * "-" stands for a standard stream.
 */
#include "EngineOptions.h"

#include "CliErrors.h"
#include "TextIo.h"

#include "crypto/ByteStream.h"
#include "crypto/FileForm.h"

#include <cstdio>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

namespace cli {
namespace {

// Returns the value 0 to 15 of one hex digit in either case, or -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::u16string fromHex(const std::string& name, const std::string& hex)
{
    // Each pair of digits becomes one byte stored as one char16_t: "0aFF" gives the two characters
    // with codes 10 and 255. An odd digit count, as in "abc", or any non-hex character is a usage
    // error.
    if (hex.size() % 2 != 0)
        throw UsageError("--" + name + "-hex needs an even number of hex digits");
    std::u16string text;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            throw UsageError("--" + name + "-hex takes hex digits only");
        text.push_back(static_cast<char16_t>(hi * 16 + lo));
    }
    return text;
}

// The standard input as a file name, where the system has one: a redirected
// file, a pipe or a terminal with their permission bits.
std::filesystem::path standardInputName()
{
#if defined(_WIN32)
    // The standard input has no file name on Windows, so an empty path is returned, and openInput
    // reads stdin into memory instead.
    return {};
#else
    return "/dev/stdin";
#endif
}

} // namespace

Syntax engineSyntax(std::set<std::string> valued, std::set<std::string> flags)
{
    // Every engine command accepts these valued options and flags in addition to its own.
    valued.insert({"text", "text-file", "in", "out", "format"});
    flags.insert({"nouni", "progress"});
    return {std::move(valued), std::move(flags), 0};
}

std::optional<std::u16string> keyText(const Arguments& a, const std::string& name)
{
    const auto text = a.value(name);
    const auto hex = a.value(name + "-hex");
    // Giving both forms of the same secret is an error. Giving neither yields nullopt, which
    // requiredKeyText turns into a usage error.
    if (text && hex)
        throw UsageError("give --" + name + " or --" + name + "-hex, not both");
    if (text)
        return fromCommandLine(*text);
    if (hex)
        return fromHex(name, *hex);
    return std::nullopt;
}

std::u16string requiredKeyText(const Arguments& a, const std::string& name)
{
    auto key = keyText(a, name);
    if (!key)
        throw UsageError("missing --" + name + " or --" + name + "-hex");
    return *key;
}

cryvault::TAESKeyLength aesKeyLength(const Arguments& a)
{
    // Only the exact strings 128, 192 and 256 are accepted, with 128 as the default when --keylen
    // is absent.
    const std::string bits = a.valueOr("keylen", "128");
    if (bits == "128")
        return cryvault::TAESKeyLength::kl128;
    if (bits == "192")
        return cryvault::TAESKeyLength::kl192;
    if (bits == "256")
        return cryvault::TAESKeyLength::kl256;
    throw UsageError("--keylen takes 128, 192 or 256");
}

cryvault::TConvertType textForm(const Arguments& a)
{
    return parseForm(a.valueOr("format", "hexa"), true);
}

cryvault::TUnicode unicodeMode(const Arguments& a)
{
    return a.has("nouni") ? cryvault::TUnicode::noUni : cryvault::TUnicode::yesUni;
}

Input input(const Arguments& a)
{
    // Counts the three input options so that giving none, or more than one (such as --text with
    // --in), is rejected. --out is allowed only together with --in.
    const int given = int(a.has("text")) + int(a.has("text-file")) + int(a.has("in"));
    if (given != 1)
        throw UsageError("give exactly one of --text, --text-file or --in");
    if (a.has("in")) {
        if (!a.has("out"))
            throw UsageError("--in needs --out");
        return {Input::Kind::Files, {}, a.required("in"), a.required("out")};
    }
    if (a.has("out"))
        throw UsageError("--out goes with --in");
    if (a.has("text"))
        return {Input::Kind::Text, fromCommandLine(a.required("text")), {}, {}};
    // The --text-file file is read as raw bytes and then converted the same way as a command-line
    // text.
    return {Input::Kind::Text, fromCommandLine(readFileBytes(a.required("text-file"))), {}, {}};
}

std::string readFileBytes(const std::filesystem::path& path)
{
    std::error_code error;
    // The folder test uses the error_code overload, so a missing path does not throw here but goes
    // on to openInputFile.
    if (std::filesystem::is_directory(path, error))
        throw cryvault::EFileError("\"" + path.string() + "\" is a folder: name a file whose text is the input");
    const auto file = cryvault::openInputFile(path);
    std::string bytes(static_cast<std::size_t>(file->size()), '\0');
    // The buffer is sized from the file's size and then shrunk to the number of bytes actually
    // read.
    bytes.resize(file->read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

void attachProgressBar(const Arguments& a, cryvault::TCryptEngine& engine)
{
    if (!a.has("progress"))
        return;
    // Draws a 40-cell bar on one line, redrawn with \r: at 50% the bar has 50*40/100 = 20 '#'
    // cells and 20 spaces. A newline ends the line once Progress reaches 100.
    engine.OnChange = [](cryvault::TCryptEngine& sender) {
        constexpr int Width = 40;
        const int percent = sender.Progress();
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(Width - filled), ' ').c_str(), percent);
        if (percent >= 100)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    };
}

bool isStandardStream(const std::filesystem::path& path)
{
    return path == "-";
}

bool isStandardOutput(const std::filesystem::path& path)
{
    // Output uses the same "-" marker as input.
    return isStandardStream(path);
}

std::unique_ptr<cryvault::ByteStream> openInput(const std::filesystem::path& path)
{
    if (!isStandardStream(path))
        return cryvault::openInputFile(path);
#if defined(_WIN32)
    // stdin is switched to binary mode so that no line-ending translation happens, then read in 64
    // KiB chunks into memory until fread returns 0. ferror tells a read error apart from end of
    // file, and the stream is rewound to the start for the engine.
    _setmode(_fileno(stdin), _O_BINARY);
    auto memory = std::make_unique<cryvault::MemoryStream>();
    std::vector<std::uint8_t> chunk(1 << 16);
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin))
        memory->write(chunk.data(), got);
    if (std::ferror(stdin))
        throw cryvault::EFileError("Cannot read the standard input");
    memory->seek(0);
    return memory;
#else
    // A redirected file is then read from the disk like any input, and a pipe
    // is read to its end first, so the engines learn its true size.
    return cryvault::openInputFile(standardInputName());
#endif
}

std::unique_ptr<cryvault::AtomicOutputFile> outputFile(const std::filesystem::path& path,
                                                       const std::filesystem::path& source)
{
    if (isStandardOutput(path))
        return cryvault::AtomicOutputFile::standardOutput();
    // The signal handlers and the temporary-file mode are set up once per process, on the first
    // output that is a real file; writing to the standard output skips this setup.
    static std::once_flag setUp;
    std::call_once(setUp, [] {
        cryvault::AtomicOutputFile::removeTemporariesOnSignals();
        // Lets the tests take the path of systems without unnamed files.
        if (const char* named = std::getenv("CRYVAULT_NAMED_TEMPORARIES"); named && *named == '1')
            cryvault::AtomicOutputFile::setDefaultTemporary(cryvault::AtomicOutputFile::Temporary::Named);
    });
    // When the source is "-", the standard input's name is passed in its place as the file whose
    // permissions the new file follows; on Windows that name is empty.
    return std::make_unique<cryvault::AtomicOutputFile>(path, isStandardStream(source) ? standardInputName() : source);
}

int runFileForm(const Input& files,
                const std::function<int(cryvault::ByteStream& input, cryvault::ByteStream& output)>& work)
{
    const auto input = openInput(files.in);
    // The same-file check is skipped whenever either side is a standard stream, since "-" names no
    // file.
    if (!isStandardStream(files.in) && !isStandardOutput(files.out))
        cryvault::checkDistinctFiles({{"input", files.in}, {"output", files.out}});
    const auto output = outputFile(files.out, files.in);
    // A nonzero code from work leaves the output uncommitted and becomes the command's exit
    // status.
    if (const int code = work(*input, output->stream()))
        return code;
    output->commit();
    return 0;
}

} // namespace cli
