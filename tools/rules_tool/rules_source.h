// A rules file as an explanation reads it: the lists as the module reads
// them, each entry's line, and the module's answer for a URL. A RulesReport
// prepares the lists for many URLs; RulesInOrder reads the file once and
// walks the lists, for a few.
#ifndef PELORIN_RULES_SOURCE_H
#define PELORIN_RULES_SOURCE_H

#include <cstddef>
#include <string>

#include "match_info.h"
#include "rule_list.h"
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

class RulesInOrder : public RulesSource {
  public:
    explicit RulesInOrder(const std::string& path)
        : m_loaded(m_reading.Read(path.c_str()) == RULES_FILE_PARSED)
    {
    }

    bool Loaded() const override { return m_loaded; }
    const RuleList& List(ListKind kind) const override { return m_reading.List(kind); }
    int EntryLine(ListKind kind, std::size_t index) const override
    {
        return m_reading.Line(kind, index);
    }
    LookalikeMode Lookalike() const override { return m_reading.Lookalike(); }
    Verdict Classify(const char* url, char* buffer, MatchInfo* info) override
    {
        return m_reading.Classify(url, buffer, info);
    }

  private:
    RulesReading m_reading;
    bool m_loaded;
};

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_SOURCE_H
