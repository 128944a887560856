/*
 * Entry point of the command-line tool. It answers --version and general help, finds the named
 * command, and prints that command's usage on --help. Otherwise it runs the command and maps usage
 * errors and other exceptions to exit statuses. Each successful path goes through afterOutput, so
 * a failed write to the standard output still ends in a failure status.
 */
#include "CliErrors.h"
#include "Command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

namespace {

void printGeneralUsage(std::ostream& out)
{
    out << "usage: cryvault-cli COMMAND [VERB] [OPTIONS]\n"
           "       cryvault-cli COMMAND --help\n"
           "       cryvault-cli --version\n\ncommands:\n";
    for (const cli::Command& command : cli::allCommands())
        out << "  " << command.name << std::string(10 - std::min<std::size_t>(9, command.name.size()), ' ')
            << command.summary << '\n';
    out << "\nexit status: 0 success, 1 engine or file error, 2 usage error, 3 failed verification\n";
}

bool isHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// A result that did not reach its reader (a full disk, a closed pipe) is a
// failure, whatever the command made of it.
int afterOutput(int status, const std::string& who)
{
    // Both buffers are flushed. printResult writes through C stdio while the usage and version
    // texts go through std::cout, and either may still hold unwritten output.
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << who << ": cannot write to the standard output: " << std::strerror(errno) << '\n';
        return cli::ExitFailure;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments prints the general usage on the error stream and returns the usage status.
    if (args.empty()) {
        printGeneralUsage(std::cerr);
        return cli::ExitUsage;
    }
    if (args.front() == "--version") {
        std::cout << "cryvault-cli " << CRYVAULT_VERSION << '\n';
        return afterOutput(cli::ExitSuccess, "cryvault-cli");
    }
    if (isHelp(args.front())) {
        printGeneralUsage(std::cout);
        return afterOutput(cli::ExitSuccess, "cryvault-cli");
    }

    const auto& commands = cli::allCommands();
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const cli::Command& c) { return c.name == args.front(); });
    if (command == commands.end()) {
        std::cerr << "cryvault-cli: unknown command '" << args.front() << "'\n";
        printGeneralUsage(std::cerr);
        return cli::ExitUsage;
    }

    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is recognised only as the first word after the command. So "sha3 --help" prints the
    // usage, but "sha3 hash --help" goes to the command itself.
    if (!rest.empty() && isHelp(rest.front())) {
        std::cout << command->usage;
        return afterOutput(cli::ExitSuccess, "cryvault-cli " + command->name);
    }

    try {
        return afterOutput(command->run(rest), "cryvault-cli " + command->name);
    } catch (const cli::UsageError& error) {
        std::cerr << "cryvault-cli " << command->name << ": " << error.what() << '\n' << command->usage;
        return cli::ExitUsage;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return cli::ExitFailure;
    }
}
