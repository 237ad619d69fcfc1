// The straight reading of the matching algorithms (in_order.h): every entry
// copied, normalised and compared with WildcardMatch on every call, every
// sensitive entry of the host's length tried with TestLookalike. Slow and
// obviously right: the oracle that the prepared matchers are checked
// against, in the tests and in the benchmark.
#ifndef PELORIN_REFERENCE_H
#define PELORIN_REFERENCE_H

#include "match_info.h"
#include "rule_list.h"

namespace pelorin::reference {

// Walks list in order; each entry, made to end with "/", is tried against the
// URL (likewise ended with "/") as written, then with "http://" in front; a
// host entry matches when the URL's host (UrlHost) is its value or a
// subdomain of it. The first match goes to buffer (cut to 4095 bytes; a host
// entry's value as the list holds it) and info; true.
bool MatchList(const RuleList& list, const char* url, char* buffer, MatchInfo* info = nullptr);

// The first entry in list order whose upper-cased copy has the upper-cased
// host's length, lies at a distance of 1 to maxDistance and scores above 0.
int MatchLookalike(const RuleList& list, const char* url, char* buffer, int maxDistance,
                   MatchInfo* info = nullptr);

// The three stages of CRules::Classify over the given lists, with the
// lookalike threshold 3, and the same answers.
Verdict Classify(const RuleList& white, const RuleList& black, const RuleList& sensitive,
                 const char* url, char* buffer, MatchInfo* info = nullptr);

} // namespace pelorin::reference

#endif // PELORIN_REFERENCE_H
