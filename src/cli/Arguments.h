#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

// What a command accepts: options that take a value, bare flags, and how
// many positional arguments.
struct Syntax {
    std::set<std::string> valued;
    std::set<std::string> flags;
    std::size_t maxPositionals = 0;
};

// A parsed command line. Options are "--name value" or bare "--flag"; "--"
// ends the options. Every accessor reports misuse as UsageError.
//
// An option that carries a secret (--key, --key-hex, --private,
// --passphrase, --password) can be read by every user of the machine while
// the command runs. Where a syntax takes one, it also takes its twin
// "--NAME-file FILE", which reads the value from the first line of FILE
// without its line ending ("-": the standard input); the value is then the
// option's as if it had been given. Giving both is a UsageError.
class Arguments {
public:
    static Arguments parse(const std::vector<std::string>& args, const Syntax& syntax);

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::string required(const std::string& name) const;
    std::string valueOr(const std::string& name, const std::string& fallback) const;
    // A whole number within [min, max].
    long long number(const std::string& name, long long fallback, long long min, long long max) const;
    const std::vector<std::string>& positionals() const { return m_positionals; }
    std::string requiredPositional(const std::string& what) const;

private:
    void readSecretFiles(const std::map<std::string, std::string>& files);

    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
    std::vector<std::string> m_positionals;
};

// The end of the usage of a command that takes the secret options named:
// that others can see them, and their twins that read a file.
std::string secretOptionsHelp(const std::vector<std::string>& names);

} // namespace cli
