#pragma once

// Runs the real cryvault-cli binary and captures its standard output and
// exit status (standard error is dropped).
#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef CRYVAULT_CLI_PATH
#error "CRYVAULT_CLI_PATH must name the cryvault-cli binary"
#endif

struct CliRun {
    int status;
    std::string out;
};

inline std::string quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// input, when given, is piped to the standard input.
inline CliRun run(const std::vector<std::string>& args, const std::string* input = nullptr)
{
    std::string command =
        input ? "printf '%s' " + quoted(*input) + " | " + quoted(CRYVAULT_CLI_PATH) : quoted(CRYVAULT_CLI_PATH);
    for (const auto& arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string out;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

// The "name: value" lines of a printed result (rsa keygen and import).
inline std::map<std::string, std::string> keyLines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return lines;
}
