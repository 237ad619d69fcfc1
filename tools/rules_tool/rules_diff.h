// What changes between two rules files: the entries added to and removed
// from each list, and the URLs whose answer changes.
#ifndef PELORIN_RULES_DIFF_H
#define PELORIN_RULES_DIFF_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "rules_explain.h"
#include "rules_report.h"
#include "tool_text.h"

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

// How an answer changed: from safe to phishing, the other way, or the same
// result code from another verdict or deciding entry.
enum AnswerChange { NEWLY_BLOCKED, NEWLY_ALLOWED, CHANGED_ENTRY };
constexpr AnswerChange kAnswerChanges[] = {NEWLY_BLOCKED, NEWLY_ALLOWED, CHANGED_ENTRY};
constexpr std::size_t kAnswerChangeCount = 3;

AnswerChange ChangeOf(const UrlChange& change);
// "newly blocked", "newly allowed", "changed entry".
const char* AnswerChangeName(AnswerChange change);

// How many URLs of each kind of change a summary names as examples.
constexpr std::size_t kChangeExamples = 3;

struct RulesDiff {
    std::vector<EntryChange> entries; // removed, then added, each list in turn
    std::vector<UrlChange> urls;      // in the order given
    bool Changed() const { return !entries.empty() || !urls.empty(); }
};

// An answer as diff and test give it in JSON: result, verdict, deciding
// entry.
Json AnswerJson(const Explanation& e);

// The answers differ in result code, verdict or deciding entry.
bool AnswerChanged(const Explanation& before, const Explanation& after);

// Entries compared byte for byte, each occurrence counted; urls classified
// with both files.
RulesDiff DiffRules(RulesReport& before, RulesReport& after, const std::vector<std::string>& urls,
                    tool_cli::Progress* progress = nullptr);

void PrintDiff(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
               std::ostream& out);
// One JSON object, on one line.
void PrintDiffJson(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
                   std::ostream& out);

// diff OLD NEW [--urls FILE]: 0 no change, 1 a change; ToolError with
// kExitUnreadable when a file cannot be read. One of the three may be "-",
// read from in.
// A progress line goes to err when it is the terminal.
int RunDiff(const std::string& before, const std::string& after, const std::string& urlsPath,
            bool json, std::istream& in, std::ostream& out, std::ostream* err = nullptr);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_DIFF_H
