// A rules file as an explanation reads it: the lists as the module reads
// them, each entry's line, and the module's answer for a URL. A RulesReport
// prepares the lists for many URLs, and finds what check finds;
// RulesInOrder reads the file once and walks the lists for the first few.
#ifndef PELORIN_RULES_SOURCE_H
#define PELORIN_RULES_SOURCE_H

#include <cstddef>
#include <string>

#include "match_info.h"
#include "rule_list.h"
#include "rules.h"
#include "rules_file.h"
#include "rules_reading.h"

namespace pelorin::rules_tool {

class RulesSource {
  public:
    RulesSource() = default;
    virtual ~RulesSource() = default;
    RulesSource(const RulesSource&) = delete;
    RulesSource& operator=(const RulesSource&) = delete;

    // The module reads the file; otherwise it answers SCAN_NO_RULES.
    virtual bool Loaded() const = 0;
    virtual const RuleList& List(ListKind kind) const = 0;
    // The line of entry index of the list; 0 when unknown.
    virtual int EntryLine(ListKind kind, std::size_t index) const = 0;
    virtual LookalikeMode Lookalike() const = 0;
    // CRules::Classify's answer.
    virtual Verdict Classify(const char* url, char* buffer, MatchInfo* info) = 0;
};

// Walks the lists for the first URLs, then, when more come, prepares them
// as the module does: one question costs a read of the file, and many cost
// what the module's answers cost.
class RulesInOrder : public RulesSource {
  public:
    // URLs answered by walking the lists before they are prepared.
    static constexpr std::size_t kWalkedUrls = 16;

    explicit RulesInOrder(const std::string& path);

    bool Loaded() const override { return m_loaded; }
    const RuleList& List(ListKind kind) const override { return m_reading.List(kind); }
    int EntryLine(ListKind kind, std::size_t index) const override
    {
        return m_reading.Line(kind, index);
    }
    LookalikeMode Lookalike() const override { return m_reading.Lookalike(); }
    // ToolError when the file changed before it was prepared.
    Verdict Classify(const char* url, char* buffer, MatchInfo* info) override;

  private:
    std::string m_path;
    RulesReading m_reading;
    bool m_loaded;
    std::size_t m_asked = 0;
    CRules m_rules; // loaded once kWalkedUrls were answered
};

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_SOURCE_H
