// What decided a classification, beyond the entry in the buffer: for tools
// that explain a verdict to the people who write the rules file.
#ifndef PELORIN_MATCH_INFO_H
#define PELORIN_MATCH_INFO_H

#include <cstddef>

namespace pelorin {

enum MatchForm {
    MATCH_AS_WRITTEN = 0, // the entry with a "/" made to end it
    MATCH_WITH_HTTP = 1   // the same with "http://" in front
};

struct MatchInfo {
    std::size_t index = 0;       // the deciding entry's position in its list, from 0
    int form = MATCH_AS_WRITTEN; // allow and block lists
    int distance = 0;            // lookalike: edit distance of host and entry
    int score = 0;               // lookalike: confusable score
};

} // namespace pelorin

#endif // PELORIN_MATCH_INFO_H
