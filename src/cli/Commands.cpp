#include "Command.h"

namespace cli {

const std::vector<Command>& allCommands()
{
    static const std::vector<Command> commands{
        convertCommand(),
        randomCommand(),
        rsaCommand(),
    };
    return commands;
}

} // namespace cli
