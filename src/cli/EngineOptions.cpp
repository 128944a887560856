#include "EngineOptions.h"

#include "CliErrors.h"
#include "TextIo.h"

#include "crypto/ByteStream.h"
#include "crypto/RandomSource.h"

#include <cstdio>
#include <system_error>

namespace cli {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::u16string fromHex(const std::string& name, const std::string& hex)
{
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

} // namespace

Syntax engineSyntax(std::set<std::string> valued, std::set<std::string> flags)
{
    valued.insert({"text", "text-file", "in", "out", "format"});
    flags.insert({"nouni", "progress"});
    return {std::move(valued), std::move(flags), 0};
}

std::optional<std::u16string> keyText(const Arguments& a, const std::string& name)
{
    const auto text = a.value(name);
    const auto hex = a.value(name + "-hex");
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
    const std::string bits = a.valueOr("keylen", "128");
    if (bits == "128") return cryvault::TAESKeyLength::kl128;
    if (bits == "192") return cryvault::TAESKeyLength::kl192;
    if (bits == "256") return cryvault::TAESKeyLength::kl256;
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
    return {Input::Kind::Text, fromCommandLine(readFileBytes(a.required("text-file"))), {}, {}};
}

std::string readFileBytes(const std::filesystem::path& path)
{
    cryvault::FileStream file(path, cryvault::FileStream::Mode::Read);
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    bytes.resize(file.read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

void attachProgressBar(const Arguments& a, cryvault::TCryptEngine& engine)
{
    if (!a.has("progress"))
        return;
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

OutputFile::OutputFile(std::filesystem::path target)
    : m_target(std::move(target))
{
    std::uint8_t tag[6];
    if (cryvault::RandomBytes(tag, sizeof tag) != 0)
        throw cryvault::EFileError("Cannot create a temporary file beside \"" + m_target.string() + "\"");
    std::string suffix = ".part-";
    for (std::uint8_t b : tag)
        suffix += "0123456789abcdef"[b >> 4], suffix += "0123456789abcdef"[b & 15];
    m_temporary = m_target;
    m_temporary += suffix;
}

OutputFile::~OutputFile()
{
    if (!m_committed) {
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
}

void OutputFile::commit()
{
    std::error_code error;
    std::filesystem::rename(m_temporary, m_target, error);
    if (error)
        throw cryvault::EFileError("Cannot write file \"" + m_target.string() + "\". " + error.message());
    m_committed = true;
}

} // namespace cli
