// What the module answers for one URL and why: the result code, the stage
// that decided, the deciding entry and, with --near, the sensitive entries
// that came closest to the URL's host.
#ifndef PELORIN_RULES_EXPLAIN_H
#define PELORIN_RULES_EXPLAIN_H

#include <cstddef>
#include <string>
#include <vector>

#include "extended_lookalike.h"
#include "lookalike.h"
#include "match_info.h"
#include "rules_source.h"

namespace pelorin::rules_tool {

// "length", "distance 0", "distance over 3", "score"; "" for a lookalike.
std::string LookalikeTestName(LookalikeTest failed);

// The lookalike test of one sensitive entry against the URL's host, run
// with the matchers' own functions.
struct NearEntry {
    std::size_t index = 0; // in the sensitive-site list, from 0
    int line = 0;
    std::string entry;
    int distance = -1;          // -1 when not computed (an entry too long to compare)
    bool scoreComputed = false; // only when the length and the distance passed
    int score = 0;
    LookalikeTest failed = LOOKALIKE_PASSES; // the first test the entry fails
    // The file's extended test instead: the entry's outcome, the tested
    // name the distance is of (the host's parent name with the entry's
    // labels), and for a lookalike the name that imitates it.
    bool extended = false;
    ExtendedEntryOutcome outcome;
    std::string name;
};

// A host that the lookalike test passes over, but that imitates a sensitive
// site once a part the test keeps is taken off.
struct NearMiss {
    // What was taken off: "user information", "port", "trailing dot",
    // "extra subdomain", or several of them in that order, comma-separated.
    std::string kind;
    std::string host;  // without those parts
    std::string entry; // the sensitive entry it then imitates
    std::size_t index = 0;
    int line = 0;
    int distance = 0;
    int score = 0;
};

struct Explanation {
    std::string url;
    int result = 0; // the scan result code: SCAN_SAFE, SCAN_PHISHING or SCAN_NO_RULES
    Verdict verdict = VERDICT_NONE; // also when the rules could not be read
    bool decided = false;           // a stage matched: list, index, entry, matched and info hold
    ListKind list = LIST_ALLOW;
    std::size_t index = 0;
    int line = 0;
    std::string entry;   // as the rules file spells it
    std::string matched; // what the module leaves in its matched-rule buffer
    int form = 0;        // a MatchForm, allow and block lists: MATCH_HOST for a host entry
    // The host host entries test (UrlHost, letters made small), when the
    // file has host entries; empty when the URL has none.
    bool hostEntries = false;
    bool urlHasHost = false;
    std::string urlHost;
    bool hasHost = false;
    std::string host; // in the URL's letter case
    int distance = 0; // lookalike stage
    int score = 0;
    bool extended = false;       // the file chose the extended or the broad lookalike test
    bool broad = false;          // the broad one
    int testedLength = kNoHost;  // extended: BrowserHost's answer for the URL; broad: BroadHost's
    std::string tested;          // the host form it tests: extended upper-cased, broad decoded
    LookalikeEvidence evidence;  // extended lookalike: kind, tested name and evidence
    bool nearTested = false;     // asked for, and the URL has a host
    std::vector<NearEntry> near; // closest first
    std::vector<NearMiss> notes; // filled by NearMissFinder
};

// Classifies url with the rules as the scan object does (CRules::Classify).
// nearCount > 0 also tests every sensitive entry against the host, by the
// test the file asks for, and keeps the nearCount closest.
Explanation Explain(RulesSource& rules, const std::string& url, std::size_t nearCount);

const char* ResultName(int result);
const char* VerdictName(Verdict verdict);
// The stage that decided: "allow list", "block list", "lookalike", "none"
// or "no rules".
const char* StageName(const Explanation& explanation);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_EXPLAIN_H
