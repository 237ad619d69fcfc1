// pelorin-scan, the example host, behind its command line: it loads the
// module, obtains a scan object and scans each URL it is given, or each line
// of standard input, printing the result code, the URL and the rule that
// decided.
#ifndef PELORIN_SCAN_COMMAND_H
#define PELORIN_SCAN_COMMAND_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::scan_tool {

// Runs the command line args (without the program's name), reading URLs
// from in when none is given. Returns the exit status.
int RunScanTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);

} // namespace pelorin::scan_tool

#endif // PELORIN_SCAN_COMMAND_H
