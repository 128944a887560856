/*
 * Parses a command's arguments against a Syntax into flags, valued options and positionals, and
 * resolves the -file twins of secret options only after the whole list is read. parse collects the
 * twin files in a map. readSecretFiles then checks for conflicts and for use of the standard input
 * before reading the first line of each file into its option's value. The accessors look values up
 * and turn missing or malformed ones into UsageError. secretOptionsHelp builds the wrapped usage
 * paragraph about these twins.
 */
#include "Arguments.h"

#include "CliErrors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace cli {
namespace {

const std::string FileSuffix = "-file";
const std::string StandardInput = "-";
// A secret is a line; anything longer is not the file that was meant.
constexpr std::size_t MaxSecretLength = 1 << 16;

bool isSecret(const std::string& name)
{
    // Only these names get a -file twin.
    static const std::set<std::string> secrets{"key", "key-hex", "private", "passphrase", "password"};
    return secrets.count(name) > 0;
}

// The option whose -file twin name is, or empty.
std::string secretOfFileOption(const std::string& name, const Syntax& syntax)
{
    // For "key-file" the suffix is stripped to give "key". The twin is accepted only if "key" is a
    // secret and the syntax takes it with a value, so --key-file is refused by a command without
    // --key. A name of just "-file" fails the size check.
    if (name.size() <= FileSuffix.size() || !name.ends_with(FileSuffix))
        return {};
    const std::string secret = name.substr(0, name.size() - FileSuffix.size());
    return isSecret(secret) && syntax.valued.count(secret) ? secret : std::string();
}

// The first line of in without its line ending (LF or CR LF).
std::string firstLine(std::istream& in, const std::string& option, const std::string& file)
{
    std::string line;
    char c = 0;
    bool ended = false;
    // Reading one character at a time stops at the first LF, so nothing after the first line is
    // consumed.
    while (in.get(c)) {
        if (c == '\n') {
            ended = true;
            break;
        }
        // The check comes before the push, so a line of exactly 65536 bytes is accepted and the
        // next byte throws. Input that ends without an LF returns what was read, and an empty file
        // gives an empty string.
        if (line.size() == MaxSecretLength)
            throw std::runtime_error("the first line of --" + option + " \"" + file + "\" is longer than "
                                     + std::to_string(MaxSecretLength) + " bytes: name a file that holds the value");
        line.push_back(c);
    }
    // Only a real read error sets bad; reaching end of file is normal here.
    if (in.bad())
        throw std::runtime_error("cannot read --" + option + " \"" + file + "\": " + std::strerror(errno));
    // A CR is dropped only when an LF ended the line, so "abc\r" at the end of a file keeps its
    // CR.
    if (ended && !line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string readSecretLine(const std::string& option, const std::string& file)
{
    if (file == StandardInput)
        return firstLine(std::cin, option, "-");
    std::error_code error;
    // The error_code form keeps a failed check from throwing; the open below then reports the
    // error instead.
    if (std::filesystem::is_directory(file, error))
        throw std::runtime_error("--" + option + " \"" + file + "\" is a folder: name the file that holds the value");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read --" + option + " \"" + file + "\": " + std::strerror(errno));
    return firstLine(in, option, file);
}

} // namespace

Arguments Arguments::parse(const std::vector<std::string>& args, const Syntax& syntax)
{
    Arguments parsed;
    std::map<std::string, std::string> secretFiles; // option -> file
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" ends the options; after it, every argument, including "--" and
        // "--x", is a positional.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 2 && arg.starts_with("--")) {
            const std::string name = arg.substr(2);
            // A repeated flag is simply kept once; only valued options reject a repeat.
            if (syntax.flags.count(name)) {
                parsed.m_flags.insert(name);
            } else if (syntax.valued.count(name)) {
                if (i + 1 >= args.size())
                    throw UsageError("missing value for --" + name);
                if (parsed.m_values.count(name))
                    throw UsageError("--" + name + " given twice");
                // The next argument is taken as the value even if it starts with "--": "--key
                // --mode" sets key to "--mode".
                parsed.m_values[name] = args[++i];
            } else if (const std::string secret = secretOfFileOption(name, syntax); !secret.empty()) {
                if (i + 1 >= args.size())
                    throw UsageError("missing value for --" + name);
                if (secretFiles.count(secret))
                    throw UsageError("--" + name + " given twice");
                secretFiles[secret] = args[++i];
            } else {
                throw UsageError("unknown option " + arg);
            }
        } else {
            // With maxPositionals 0, any positional is rejected.
            if (parsed.m_positionals.size() >= syntax.maxPositionals)
                throw UsageError("unexpected argument '" + arg + "'");
            parsed.m_positionals.push_back(arg);
        }
    }
    // Twin files are read only after all arguments are parsed, so --in is known whatever the order
    // of the options.
    parsed.readSecretFiles(secretFiles);
    return parsed;
}

void Arguments::readSecretFiles(const std::map<std::string, std::string>& files)
{
    int fromStandardInput = 0;
    for (const auto& [option, file] : files) {
        // All conflicts are checked before any file is read.
        if (m_values.count(option))
            throw UsageError("give --" + option + " or --" + option + FileSuffix + ", not both");
        fromStandardInput += file == StandardInput;
    }
    // The standard input holds one line for one secret, and is not the
    // data as well.
    if (fromStandardInput > 1)
        throw UsageError("only one secret can be read from the standard input (-)");
    // The standard input cannot hold both a secret line and the data read by --in -.
    if (fromStandardInput > 0 && value("in") == StandardInput)
        throw UsageError("--in - reads the standard input: read the secret from a file instead");
    for (const auto& [option, file] : files)
        m_values[option] = readSecretLine(option + FileSuffix, file);
}

bool Arguments::has(const std::string& name) const
{
    return m_flags.count(name) || m_values.count(name);
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::string Arguments::required(const std::string& name) const
{
    const auto found = value(name);
    if (!found)
        throw UsageError("missing --" + name);
    return *found;
}

std::string Arguments::valueOr(const std::string& name, const std::string& fallback) const
{
    return value(name).value_or(fallback);
}

// Absent, the fallback is returned unchecked. Present, the whole text must parse, with min and max
// both allowed. "12abc", " 12", "+5" and values beyond long long all raise UsageError.
long long Arguments::number(const std::string& name, long long fallback, long long min, long long max) const
{
    const auto text = value(name);
    if (!text)
        return fallback;
    long long result = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), result);
    if (error != std::errc() || end != text->data() + text->size() || result < min || result > max)
        throw UsageError("--" + name + " needs a whole number from " + std::to_string(min) + " to "
                         + std::to_string(max));
    return result;
}

std::string Arguments::requiredPositional(const std::string& what) const
{
    if (m_positionals.empty())
        throw UsageError("missing " + what);
    // Only the first positional is returned; any others are left to positionals().
    return m_positionals.front();
}

std::string secretOptionsHelp(const std::vector<std::string>& names)
{
    // Joined words are never split across lines.
    constexpr char Joined = '\x01';
    std::string plain, files;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For {"key", "key-hex", "x"} this gives "--key, --key-hex and --x"; a single name gets no
        // separator.
        const char* separator = i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        plain += separator + ("--" + names[i]);
        files += separator + ("--" + names[i] + FileSuffix + Joined + "FILE");
    }
    const std::string text = "Other users of this machine can see " + plain + " while the command runs; " + files
        + (names.size() == 1 ? " reads" : " read")
        + " the value from the first line of FILE instead (- reads the standard input).";
    // Wrapped as the rest of the usage, within 90 columns.
    std::string wrapped, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // Lines of up to 88 characters plus the two-space indent stay within 90 columns; a single
        // longer word still gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > 88) {
            wrapped += "  " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    wrapped += "  " + line + "\n";
    std::replace(wrapped.begin(), wrapped.end(), Joined, ' ');
    return wrapped;
}

} // namespace cli
