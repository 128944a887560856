#include "Command.h"

namespace cli {

const std::vector<Command>& allCommands()
{
    static const std::vector<Command> commands{
        aesCommand(),
        gcmCommand(),
        cloudCommand(),
        convertCommand(),
        randomCommand(),
    };
    return commands;
}

} // namespace cli
