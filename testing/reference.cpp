/*
 * Leaves the list walks to the in-order matchers and adds only the staging, where the first stage
 * to match settles the verdict.
 */
#include "reference.h"

#include "in_order.h"

namespace pelorin::reference {

bool MatchList(const RuleList& list, const char* url, char* buffer, MatchInfo* info)
{
    return MatchListInOrder(list, url, buffer, info);
}

int MatchLookalike(const RuleList& list, const char* url, char* buffer, int maxDistance,
                   MatchInfo* info)
{
    return MatchLookalikeInOrder(list, url, buffer, maxDistance, info);
}

Verdict Classify(const RuleList& white, const RuleList& black, const RuleList& sensitive,
                 const char* url, char* buffer, MatchInfo* info)
{
    // Answered before a matcher runs, so buffer and info stay as the caller left them.
    if (url == nullptr) {
        return VERDICT_NONE;
    }
    if (MatchList(white, url, buffer, info)) {
        return VERDICT_WHITE;
    }
    // An URL on both lists never gets here: white wins.
    if (MatchList(black, url, buffer, info)) {
        return VERDICT_BLACK;
    }
    if (MatchLookalike(sensitive, url, buffer, 3, info) != 0) {
        return VERDICT_LOOKALIKE;
    }
    return VERDICT_NONE;
}

} // namespace pelorin::reference
