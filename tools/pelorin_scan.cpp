// pelorin-scan: an example host of the module (see scan_tool/scan_command.h).
#include <iostream>
#include <string>
#include <vector>

#include "scan_tool/scan_command.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pelorin::scan_tool::RunScanTool(args, std::cin, std::cout, std::cerr);
}
