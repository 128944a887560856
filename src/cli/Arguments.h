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
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
    std::vector<std::string> m_positionals;
};

} // namespace cli
