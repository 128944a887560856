/*
 * Builds the list of every cryvault-cli command once, on first use, and returns it by reference in
 * a fixed order.
 */
#include "Command.h"

namespace cli {

const std::vector<Command>& allCommands()
{
    static const std::vector<Command> commands{
        aesCommand(),    gcmCommand(),   cloudCommand(), convertCommand(), lanCommand(), packageCommand(),
        randomCommand(), salsaCommand(), sha3Command(),  speckCommand(),   rsaCommand(),
    };
    return commands;
}

} // namespace cli
