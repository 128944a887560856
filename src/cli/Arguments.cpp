#include "Arguments.h"

#include "CliErrors.h"

#include <charconv>

namespace cli {

Arguments Arguments::parse(const std::vector<std::string>& args, const Syntax& syntax)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 2 && arg.starts_with("--")) {
            const std::string name = arg.substr(2);
            if (syntax.flags.count(name)) {
                parsed.m_flags.insert(name);
            } else if (syntax.valued.count(name)) {
                if (i + 1 >= args.size())
                    throw UsageError("missing value for --" + name);
                if (parsed.m_values.count(name))
                    throw UsageError("--" + name + " given twice");
                parsed.m_values[name] = args[++i];
            } else {
                throw UsageError("unknown option " + arg);
            }
        } else {
            if (parsed.m_positionals.size() >= syntax.maxPositionals)
                throw UsageError("unexpected argument '" + arg + "'");
            parsed.m_positionals.push_back(arg);
        }
    }
    return parsed;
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
    return m_positionals.front();
}

} // namespace cli
