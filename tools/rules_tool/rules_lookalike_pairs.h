// The sensitive entries that imitate one another by the default lookalike
// test, found in time linear in the list: asking the module's index once per
// entry costs the square of the entries of one length.
#ifndef PELORIN_RULES_LOOKALIKE_PAIRS_H
#define PELORIN_RULES_LOOKALIKE_PAIRS_H

#include <cstddef>
#include <vector>

#include "rule_list.h"

namespace pelorin::rules_tool {

constexpr std::size_t kNoLookalike = static_cast<std::size_t>(-1);

// For each entry of list, the first entry in list order that it is a
// lookalike of (TestLookalike passes with the host the entry itself), or
// kNoLookalike. Copies of one entry, letter case aside, share the answer of
// their first copy, and only first copies are answers, as in the module's
// index. Candidates are entries whose confusable classes (ConfusableClass)
// differ in at most one position: every lookalike whose bytes line up,
// which all of up to three replaced bytes do; one that needs a byte
// dropped and another added is found only when it meets that too.
// std::bad_alloc when memory is short.
std::vector<std::size_t> FirstLookalikes(const RuleList& list);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_LOOKALIKE_PAIRS_H
