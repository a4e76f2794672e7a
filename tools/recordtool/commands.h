// The subcommands of tarvik-record, one file each.
#ifndef TARVIK_TOOL_COMMANDS_H
#define TARVIK_TOOL_COMMANDS_H

#include "recordtool/arguments.h"
#include "recordtool/console.h"

#include <vector>

struct Command {
    const char* name;
    // One line for the program's help.
    const char* summary;
    // The subcommand's --help text.
    const char* help;
    std::vector<OptionSpec> options;
    int (*run)(const Arguments& arguments, const Console& console);
};

const Command& infoCommand();
const Command& dumpCommand();
const Command& verifyCommand();
const Command& exportCommand();
const Command& importCommand();
const Command& retimeCommand();
const Command& trimCommand();

#endif // TARVIK_TOOL_COMMANDS_H
