// A rules file read once, as the rule store reads it, with the line of each
// entry's element, and classified entry by entry in list order: what a tool
// needs to answer a few URLs as a scan object would, without preparing every
// list for many. The scan object itself prepares (PreparedRules). May throw
// what allocations throw: for tools, never for the scan object.
#ifndef PELORIN_RULES_READING_H
#define PELORIN_RULES_READING_H

#include <array>
#include <memory>

#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"
#include "rules_file.h"

namespace pelorin {

class RulesReading {
  public:
    RulesReading();
    ~RulesReading();
    RulesReading(const RulesReading&) = delete;
    RulesReading& operator=(const RulesReading&) = delete;

    // Reads and parses the file at path with the rule store's own reader,
    // then lets the parsed document go. RULES_FILE_PARSED once the lists are
    // read; otherwise, every list is empty.
    RulesFileStatus Read(const char* path);

    const RuleList& List(ListKind kind) const { return m_lists[kind]; }
    // The line of the element of entry index of the list; 0 when unknown.
    int Line(ListKind kind, std::size_t index) const;
    LookalikeMode Lookalike() const { return m_lookalike; }

    // CRules::Classify's answer on the lists read: the allow and the block
    // list and the default lookalike test walked in order; the extended or
    // the broad test through its index, prepared when the first URL reaches
    // it. std::bad_alloc when memory for that index is short.
    Verdict Classify(const char* url, char* buffer, MatchInfo* info = nullptr);

  private:
    struct Lookalikes;
    void Clear();
    int MatchLookalike(const char* url, char* buffer, MatchInfo* info);

    std::array<RuleList, kListCount> m_lists;
    std::array<PodArray<int>, kListCount> m_lines;
    LookalikeMode m_lookalike = LOOKALIKE_MODE_EXACT;
    std::unique_ptr<Lookalikes> m_lookalikes; // the broad test's options and a prepared index
};

} // namespace pelorin

#endif // PELORIN_RULES_READING_H
