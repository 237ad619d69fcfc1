// Writing a rules file from plain text lists, one entry per line.
#ifndef PELORIN_RULES_BUILD_H
#define PELORIN_RULES_BUILD_H

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rules_rating.h"
#include "rules_report.h"

namespace pelorin::rules_tool {

using ListEntries = std::array<std::vector<std::string>, kListCount>;

// Host entries for the allow and the block list, from host lists (one host
// a line, as a domains feed is), written before the lists' patterns, and
// the lookalike test the file asks for.
struct HostEntryLists {
    std::vector<std::string> allow;
    std::vector<std::string> block;
    // Each blocked host also as the patterns import --format domains
    // --entries=patterns writes for it, right after its host entry, so that
    // modules that predate host entries still block it.
    bool blockPatternsToo = false;
    // The sensitive-site list's Lookalike value ("exact", "extended",
    // "broad"); none written when empty, and the default test runs.
    std::string lookalike;
};

// One entry as the rule store reads it: its value, and whether it is a host
// entry.
using ReadEntry = std::pair<std::string, bool>;

// The entries of each list in the order RulesFileText writes them.
std::array<std::vector<ReadEntry>, kListCount> WrittenEntries(const ListEntries& lists,
                                                              const HostEntryLists& hosts);

// Whether line of a plain list of patterns is a bare host (no scheme, no
// "*", no "/"), an entry that matches only that exact text: a host list
// meant for --allow-hosts or --block-hosts.
bool IsBareHost(const std::string& line);

// "SOURCE:LINE: ..." for each bare host of a plain list of patterns.
std::vector<std::string> BareHostLines(const std::string& text, const std::string& source,
                                       const char* hostsOption);

// The entries of a plain text list: its lines as SplitLines makes them,
// empty lines left out. source names the list in messages.
std::vector<std::string> ListFileEntries(const std::string& text, const std::string& source);

// A well-formed rules file that the rule store reads back as exactly these
// entries, bytes and order kept; every list element is written, empty or not.
std::string RulesFileText(const ListEntries& lists, const HostEntryLists& hosts = {});

// Writes RulesFileText(lists, hosts) to path: first beside it, then, once
// the rule store has read back exactly these entries and check, as choice
// asks, passes it (RatedFindings' exit status 0), in its place; then hands
// check's findings of it to written, while they are alive. ToolError when it
// cannot be written or does not read back (kExitUnreadable), or check fails
// it (kExitLost, each error named). Messages name the file shownAs when one
// is given (standard output, written from a temporary file).
void WriteRulesFile(const ListEntries& lists, const std::string& path,
                    const HostEntryLists& hosts = {}, const FindingChoice& choice = {},
                    const std::function<void(const RatedFindings&)>& written = {},
                    const std::string& shownAs = std::string());

// "SOURCE:LINE: warning: ..." for each line of a plain list that import
// would not take as it stands: a comment, white space inside, a comma, a
// line too long. Such lines are still written as entries.
std::vector<std::string> ListLineWarnings(const std::string& text, const std::string& source);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_BUILD_H
