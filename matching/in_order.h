// The straight reading of the allow, block and default lookalike matchers:
// every entry copied, normalised and tried in list order on every call, with
// nothing prepared. Obviously right and linear in the list: the oracle that
// the prepared indexes are checked against, and the way a tool answers one
// URL without the cost of preparing a list for many.
#ifndef PELORIN_IN_ORDER_H
#define PELORIN_IN_ORDER_H

#include "match_info.h"
#include "rule_list.h"

namespace pelorin {

// Walks list in order; each entry, made to end with "/", is tried against the
// URL (likewise ended with "/") as written, then with "http://" in front; a
// host entry matches when the URL's host (UrlHost) is its value or a
// subdomain of it. The first match goes to buffer (cut to 4095 bytes; a host
// entry's value as the list holds it) and info; true. Memory short for a
// copy: that entry, or with the URL's the whole list, does not match.
bool MatchListInOrder(const RuleList& list, const char* url, char* buffer,
                      MatchInfo* info = nullptr);

// The first entry in list order whose upper-cased copy has the upper-cased
// host's length, lies at a distance of 1 to maxDistance and scores above 0:
// the first that TestLookalike passes.
int MatchLookalikeInOrder(const RuleList& list, const char* url, char* buffer, int maxDistance,
                          MatchInfo* info = nullptr);

} // namespace pelorin

#endif // PELORIN_IN_ORDER_H
