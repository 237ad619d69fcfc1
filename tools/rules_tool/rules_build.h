// Writing a rules file from plain text lists, one entry per line.
#ifndef PELORIN_RULES_BUILD_H
#define PELORIN_RULES_BUILD_H

#include <array>
#include <string>
#include <vector>

#include "rules_report.h"

namespace pelorin::rules_tool {

using ListEntries = std::array<std::vector<std::string>, kListCount>;

// The entries of a plain text list: its lines as SplitLines makes them,
// empty lines left out. source names the list in messages.
std::vector<std::string> ListFileEntries(const std::string& text, const std::string& source);

// A well-formed rules file that the rule store reads back as exactly these
// entries, bytes and order kept; every list element is written, empty or not.
std::string RulesFileText(const ListEntries& lists);

// Writes RulesFileText(lists) to path: first beside it, then, once the rule
// store has read back exactly these entries and check finds no error, in its
// place; returns check's findings of it. ToolError when it cannot be written
// or does not read back (kExitUnreadable), or check finds an error
// (kExitLost, each error named).
std::vector<Finding> WriteRulesFile(const ListEntries& lists, const std::string& path);

// "SOURCE:LINE: warning: ..." for each line of a plain list that import
// would not take as it stands: a comment, white space inside, a comma, a
// line too long. Such lines are still written as entries.
std::vector<std::string> ListLineWarnings(const std::string& text, const std::string& source);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_BUILD_H
