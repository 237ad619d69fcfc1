// What decided a classification: the verdict, and beyond the entry in the
// buffer, for tools that explain a verdict to the people who write the
// rules file, which entry and how.
#ifndef PELORIN_MATCH_INFO_H
#define PELORIN_MATCH_INFO_H

#include <cstddef>

namespace pelorin {

// What a classification found, stage by stage: the first stage that
// matches decides.
enum Verdict {
    VERDICT_WHITE = 0,     // an allow-list entry matched
    VERDICT_BLACK = 1,     // a block-list entry matched
    VERDICT_LOOKALIKE = 2, // the host resembles a sensitive site
    VERDICT_NONE = 3       // nothing matched, or there was no URL
};

enum MatchForm {
    MATCH_AS_WRITTEN = 0, // the entry with a "/" made to end it
    MATCH_WITH_HTTP = 1,  // the same with "http://" in front
    MATCH_HOST = 2        // a host entry: the URL's host is its value or a subdomain
};

// What made a host a lookalike of an entry, in the extended test.
struct LookalikeEvidence {
    int kind = 0;              // a LookalikeKind; 0 in the default test
    std::size_t nameStart = 0; // where the tested name begins in the host form
    int distance = 0;          // edit distance of name and entry; over kMaxEditCutoff: that + 1
    int score = 0;             // the same-length kind's confusable score
    std::size_t position = 0;  // where in the name the two first differ
    char pair[12] = {};        // confusable kind: the two spellings, as "RN/M" or "а/a"
    std::size_t length = 0;    // broad test, keyword kind: the keyword's bytes at position
    unsigned scripts = 0;      // broad test: the ScriptBits of the host's registrable label
};

struct MatchInfo {
    std::size_t index = 0;       // the deciding entry's position in its list, from 0
    int form = MATCH_AS_WRITTEN; // allow and block lists
    int distance = 0;            // lookalike: edit distance of host and entry
    int score = 0;               // lookalike: confusable score
    LookalikeEvidence lookalike; // extended lookalike test only
};

} // namespace pelorin

#endif // PELORIN_MATCH_INFO_H
