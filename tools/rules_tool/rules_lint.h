// What the entries of a rules file mean, beyond how they are written: the
// findings of check that only matching can tell, each proven with the
// module's own matchers.
#ifndef PELORIN_RULES_LINT_H
#define PELORIN_RULES_LINT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "list_index.h"
#include "rule_list.h"
#include "rules_report.h"

namespace pelorin::rules_tool {

// An allow or block list prepared with the module's own index, asked as
// MatchList asks it.
class ListMatcher {
  public:
    // The list must outlive the matcher. std::bad_alloc when memory is short,
    // std::runtime_error when the key of its hashes cannot be had.
    explicit ListMatcher(const RuleList& list);
    // The index of the first entry that matches url; kNoEntry when none does.
    std::size_t First(const std::string& url);
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  private:
    std::unique_ptr<ListIndex> m_index;
};

// The entry letter-folded and made to end with "/": two entries of one form
// match the same URLs.
std::string MatchingForm(const std::string& entry);

// Whether the one entry matches url, as MatchList decides it.
bool EntryMatches(const std::string& entry, const std::string& url);

// The meaning findings of the report's lists, at their entries' lines.
std::vector<Finding> LintMeaning(const RulesReport& report);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_LINT_H
