// Near misses of the lookalike test: a host that would imitate a sensitive
// site but for a port, user information, a trailing dot or an extra
// subdomain, none of which the lookalike test takes off.
#ifndef PELORIN_RULES_NEAR_MISS_H
#define PELORIN_RULES_NEAR_MISS_H

#include <cstddef>
#include <vector>

#include "rules_explain.h"
#include "rules_source.h"
#include "sensitive_index.h"

namespace pelorin::rules_tool {

class NearMissFinder {
  public:
    // The rules must outlive the finder. The notes of the first walked URLs
    // walk the sensitive-site list in order; then it is indexed once, for
    // the rest (at once when walked is 0). std::bad_alloc when memory is
    // short.
    NearMissFinder(const RulesSource& rules, std::size_t walked);

    // For a URL that is not reported as a lookalike: each way its host,
    // stripped step by step (user information, port, trailing dots, then
    // each leading label), becomes a lookalike of a sensitive entry.
    std::vector<NearMiss> Notes(const Explanation& explanation);

  private:
    void Index();
    // The default test's first match for url, as MatchLookalike answers.
    int Match(const std::string& url, char* buffer, MatchInfo* info) const;

    const RulesSource& m_rules;
    std::size_t m_walked;
    std::size_t m_asked = 0;
    bool m_indexed = false;
    SensitiveIndex m_index;
};

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_NEAR_MISS_H
