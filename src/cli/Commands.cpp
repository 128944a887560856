#include "Command.h"

namespace cli {

const std::vector<Command>& allCommands()
{
    static const std::vector<Command> commands{
        convertCommand(),
        randomCommand(),
        salsaCommand(),
        sha3Command(),
        speckCommand(),
    };
    return commands;
}

} // namespace cli
