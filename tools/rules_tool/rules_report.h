// What the module makes of a rules file, and where it surprises: the lists
// as CRules::Load reads them, each entry's line, and the findings of check.
#ifndef PELORIN_RULES_REPORT_H
#define PELORIN_RULES_REPORT_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "matching/lookalike.h"
#include "rules/rules.h"

namespace pelorin_rules {

enum ListKind { LIST_ALLOW = 0, LIST_BLOCK = 1, LIST_SENSITIVE = 2 };
constexpr std::size_t kListCount = 3;
constexpr ListKind kListKinds[kListCount] = {LIST_ALLOW, LIST_BLOCK, LIST_SENSITIVE};

const char* ListElementName(ListKind kind); // "WriteList", ...
const char* ListRole(ListKind kind);        // "allow list", ...
const RuleList& StoreList(const CRules& rules, ListKind kind);
std::vector<std::string> EntriesOf(const RuleList& list);

// The longest host the lookalike stage can see: the URL's first 1023 bytes
// less the "//" before the host.
constexpr std::size_t kLongestHost = kHostBufferSize - 3;

enum Severity {
    SEVERITY_WARNING = 0,    // read, but likely not what was meant
    SEVERITY_LOST = 1,       // written in the file, but not read by the module
    SEVERITY_UNREADABLE = 2, // the module cannot read the file at all
    SEVERITY_ERROR = 3       // read as written, but it defeats the lists' purpose
};
constexpr int kSeverityCount = 4;

const char* SeverityName(Severity severity);

struct Finding {
    Severity severity = SEVERITY_WARNING;
    std::string code; // a stable name for scripts, such as "key-case"
    int line = 0;     // 1-based; 0 when the finding has no place
    int column = 0;
    std::string message;
};

class RulesReport {
  public:
    // Loads path into a rule store as the module does (CRules::Load), and
    // parses it once more the same way for lines and findings.
    explicit RulesReport(const std::string& path);
    ~RulesReport() = default;
    RulesReport(const RulesReport&) = delete;
    RulesReport& operator=(const RulesReport&) = delete;

    const std::string& Path() const { return m_path; }
    // CRules::Load answered 1; otherwise the module answers SCAN_NO_RULES.
    bool Loaded() const { return m_loaded; }
    CRules& Rules() { return m_rules; }
    const CRules& Rules() const { return m_rules; }
    // In line order; those without a place first.
    const std::vector<Finding>& Findings() const { return m_findings; }
    // The line of entry index of the list; 0 when unknown.
    int EntryLine(ListKind kind, std::size_t index) const;
    // The column of that entry's element; 0 when unknown.
    int EntryColumn(ListKind kind, std::size_t index) const;
    // kExitOk, kExitLost (entries lost, or an error) or kExitUnreadable, by
    // the worst finding.
    int ExitStatus() const;

  private:
    std::string m_path;
    CRules m_rules;
    bool m_loaded = false;
    std::array<std::vector<int>, kListCount> m_entryLines;
    std::array<std::vector<int>, kListCount> m_entryColumns;
    std::vector<Finding> m_findings;
};

} // namespace pelorin_rules

#endif // PELORIN_RULES_REPORT_H
