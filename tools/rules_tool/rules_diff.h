// What changes between two rules files: the entries added to and removed
// from each list, and the URLs whose answer changes.
#ifndef PELORIN_RULES_DIFF_H
#define PELORIN_RULES_DIFF_H

#include <ostream>
#include <string>
#include <vector>

#include "rules_explain.h"
#include "rules_report.h"

namespace pelorin::rules_tool {

struct EntryChange {
    ListKind list = LIST_ALLOW;
    bool added = false; // otherwise removed
    std::string entry;
    int line = 0;      // in the file that holds it
    bool host = false; // a host entry
};

struct UrlChange {
    Explanation before;
    Explanation after;
};

struct RulesDiff {
    std::vector<EntryChange> entries; // removed, then added, each list in turn
    std::vector<UrlChange> urls;      // in the order given
    bool Changed() const { return !entries.empty() || !urls.empty(); }
};

// The answers differ in result code, verdict or deciding entry.
bool AnswerChanged(const Explanation& before, const Explanation& after);

// Entries compared byte for byte, each occurrence counted; urls classified
// with both files.
RulesDiff DiffRules(RulesReport& before, RulesReport& after, const std::vector<std::string>& urls);

void PrintDiff(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
               std::ostream& out);
// One JSON object, on one line.
void PrintDiffJson(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
                   std::ostream& out);

// diff OLD NEW [--urls FILE]: 0 no change, 1 a change; ToolError with
// kExitUnreadable when a file cannot be read.
int RunDiff(const std::string& before, const std::string& after, const std::string& urlsPath,
            bool json, std::ostream& out);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_DIFF_H
