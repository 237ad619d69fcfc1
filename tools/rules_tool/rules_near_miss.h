// Near misses of the lookalike test: a host that would imitate a sensitive
// site but for a port, user information, a trailing dot or an extra
// subdomain, none of which the lookalike test takes off.
#ifndef PELORIN_RULES_NEAR_MISS_H
#define PELORIN_RULES_NEAR_MISS_H

#include <vector>

#include "rules_explain.h"
#include "rules_report.h"
#include "sensitive_index.h"

namespace pelorin::rules_tool {

class NearMissFinder {
  public:
    // The report must outlive the finder. std::bad_alloc when memory is short.
    explicit NearMissFinder(const RulesReport& report);

    // For a URL that is not reported as a lookalike: each way its host,
    // stripped step by step (user information, port, trailing dots, then
    // each leading label), becomes a lookalike of a sensitive entry.
    std::vector<NearMiss> Notes(const Explanation& explanation) const;

  private:
    const RulesReport& m_report;
    SensitiveIndex m_index;
};

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_NEAR_MISS_H
