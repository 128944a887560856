#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

// One engine or tool of the command line: `cryvault-cli NAME ...`.
struct Command {
    std::string name;
    std::string summary;
    std::string usage;
    // Runs with the arguments after the name; returns the exit status.
    // Throws UsageError for a command line that does not fit.
    std::function<int(const std::vector<std::string>& args)> run;
};

Command aesCommand();
Command gcmCommand();
Command cloudCommand();
Command convertCommand();
Command lanCommand();
Command packageCommand();
Command randomCommand();
Command salsaCommand();
Command sha3Command();
Command speckCommand();
Command rsaCommand();

const std::vector<Command>& allCommands();

} // namespace cli
