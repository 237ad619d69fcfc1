// pelorin-rules: check, explain and build rules files with the module's own
// reading and matching code.
#include <iostream>
#include <string>
#include <vector>

#include "rules_tool/rules_commands.h"
#include "tool_cli/tool_cli.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    pelorin::tool_cli::UseBinaryStandardStreams();
    return pelorin::rules_tool::RunRulesTool(args, std::cin, std::cout, std::cerr);
}
