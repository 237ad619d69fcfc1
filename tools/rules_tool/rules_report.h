// What the module makes of a rules file, and where it surprises: the lists
// as CRules::Load reads them, each entry's line, and the findings of check.
#ifndef PELORIN_RULES_REPORT_H
#define PELORIN_RULES_REPORT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules.h"
#include "rules_findings.h"
#include "rules_source.h"
#include "tree_size.h"

namespace pelorin::rules_tool {

const RuleList& StoreList(const CRules& rules, ListKind kind);

// "PATH:LINE:COLUMN" of a finding, as much of it as is known.
std::string FindingPlace(const Finding& finding, const std::string& path);

// The exit status a finding of severity gives check: kExitUnreadable,
// kExitLost for what is lost or an error, kExitOk otherwise.
int StatusOf(Severity severity);

class RulesReport : public RulesSource {
  public:
    // Loads path into a rule store as the module does (CRules::Load), and
    // parses it once more the same way for lines and findings. strict makes
    // an allow entry that lets another host's URLs through an error.
    explicit RulesReport(const std::string& path, bool strict = false);
    ~RulesReport() override = default;
    RulesReport(const RulesReport&) = delete;
    RulesReport& operator=(const RulesReport&) = delete;

    const std::string& Path() const { return m_path; }
    // Names the file otherwise in messages: standard input, read from a copy.
    void NameAs(const std::string& name) { m_path = name; }
    bool Strict() const { return m_strict; }
    // CRules::Load answered 1; otherwise the module answers SCAN_NO_RULES.
    bool Loaded() const override { return m_loaded; }
    CRules& Rules() { return m_rules; }
    const CRules& Rules() const { return m_rules; }
    const RuleList& List(ListKind kind) const override { return StoreList(m_rules, kind); }
    LookalikeMode Lookalike() const override { return m_rules.Lookalike(); }
    Verdict Classify(const char* url, char* buffer, MatchInfo* info) override
    {
        return m_rules.Classify(url, buffer, info);
    }
    // In line order; those without a place first.
    const std::vector<Finding>& Findings() const { return m_findings; }
    int EntryLine(ListKind kind, std::size_t index) const override;
    // The column of that entry's element; 0 when unknown.
    int EntryColumn(ListKind kind, std::size_t index) const;
    // The entry whose element stands at line (and column, when not 0): the
    // first on that line otherwise. False when none does.
    bool EntryAt(int line, int column, ListKind& kind, std::size_t& index) const;
    // kExitOk, kExitLost (entries lost, or an error) or kExitUnreadable, by
    // the worst finding.
    int ExitStatus() const;
    // Why the module cannot read the file, after its place: "PATH:LINE:COLUMN:
    // not well-formed XML: ..." for a parse error. Only when not Loaded().
    std::string Unreadable() const;

    // What each build makes of the file, known once its text passed the
    // limits that every build shares: the arena its parse takes there, and
    // whether that build reads the file.
    bool Measured() const { return m_measured; }
    std::uint64_t ArenaOf(RulesBuild build) const { return ArenaBytes(m_tree, build); }
    bool BuildReads(RulesBuild build) const;

  private:
    std::string m_path;
    bool m_strict = false;
    CRules m_rules;
    bool m_loaded = false;
    bool m_measured = false;
    bool m_parsedOrOverBudget = false; // here: the others' budgets decide for them
    TreeSize m_tree;
    std::array<std::vector<int>, kListCount> m_entryLines;
    std::array<std::vector<int>, kListCount> m_entryColumns;
    std::vector<Finding> m_findings;
};

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_REPORT_H
