// The straight reading of the broad lookalike test: every entry read anew
// and tried in list order on every call, with the module's own decision for
// one host and one entry, so that only the index's preparation is under
// test. The oracle of BroadLookalikeIndex.
#ifndef PELORIN_BROAD_REFERENCE_H
#define PELORIN_BROAD_REFERENCE_H

#include <string>
#include <vector>

namespace pelorin_reference {

struct BroadFile {
    std::vector<std::string> entries;
    std::vector<std::string> ownSuffixes; // by entry; shorter than entries where none
    std::vector<std::string> keywords;    // beside the shipped ones
    bool otherSuffix = false;
};

struct BroadAnswer {
    bool found = false;
    std::size_t index = 0; // the entry's position in the list
    int kind = 0;          // as LookalikeKind
};

// The first entry in list order that the URL's host imitates by a kind of
// DecideBroad, unless the host is an entry's own site.
BroadAnswer MatchBroad(const BroadFile& file, const std::string& url);

} // namespace pelorin_reference

#endif // PELORIN_BROAD_REFERENCE_H
