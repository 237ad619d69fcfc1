// The commands of pelorin-rules (check, explain, build) behind its command
// line, and the output of check and explain, as text and as JSON.
#ifndef PELORIN_RULES_COMMANDS_H
#define PELORIN_RULES_COMMANDS_H

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "rules_explain.h"
#include "rules_rating.h"
#include "rules_report.h"
#include "tool_cli/tool_cli.h"

namespace pelorin::rules_tool {

// Both print check's output of report as choice asks and answer its exit
// status; ToolError when choice's ignore file does not fit the report.
int PrintCheck(const RulesReport& report, std::ostream& out,
               const FindingChoice& choice = FindingChoice());
// One JSON object, on one line, with every finding, ignored or not.
int PrintCheckJson(const RulesReport& report, std::ostream& out,
                   const FindingChoice& choice = FindingChoice());
// near: --near was asked for.
void PrintExplanation(const Explanation& explanation, std::ostream& out, bool near = false);
// One JSON object, on one line.
void PrintExplanationJson(const Explanation& explanation, std::ostream& out);

// The streams a command reads and writes.
struct ToolStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Declares a command's options and arguments on command (a CLI11
// subcommand) and returns what runs the command once they are parsed,
// answering its exit status.
using CommandRun = std::function<int()>;
using DeclareCommand = CommandRun (*)(CLI::App& command, const ToolStreams& streams);

// Runs the command line args (without the program's name), reading URLs
// from in when explain is given none. Returns the exit status.
// What --version prints after "pelorin-rules VERSION": the versions of the
// Public Suffix List and of the confusables data compiled into the module.
std::string RulesToolVersionNote();

int RunRulesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_COMMANDS_H
