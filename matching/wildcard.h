// Allow and block list matching: wildcard patterns over the whole URL.
#ifndef PELORIN_WILDCARD_H
#define PELORIN_WILDCARD_H

#include "match_info.h"
#include "rules/rule_list.h"

// 1 when pattern matches the whole of text, 0 otherwise. "*" stands for any
// run of bytes, "?" for one byte, a to z fold onto A to Z. Only the last "*"
// passed is ever returned to. Neither string is null.
int WildcardMatch(const char* text, const char* pattern);

// Walks list in order; each entry, made to end with "/", is tried against
// the URL (likewise ended with "/") as written, then with "http://" in
// front. On the first match the matched form goes to buffer (kMatchedRuleSize
// bytes, cut to 4095) and, when info is given, where it came from; true.
// Otherwise buffer is not written; false. url is not null.
bool MatchList(const RuleList& list, const char* url, char* buffer, MatchInfo* info = nullptr);

#endif // PELORIN_WILDCARD_H
