// The straight reading of the extended lookalike test, written from its
// description and sharing no code with the prepared index but the default
// test's distance and score: strings copied and rebuilt on every call. The
// oracle of ExtendedLookalikeIndex.
#ifndef PELORIN_EXTENDED_REFERENCE_H
#define PELORIN_EXTENDED_REFERENCE_H

#include <string>
#include <vector>

namespace pelorin_reference {

// The host a browser would connect to, upper-cased; ok false when there is
// none or it is an IP literal.
struct HostForm {
    bool ok = false;
    bool ipLiteral = false;
    std::string host;
};
HostForm BrowserHostOf(const std::string& url);

struct ExtendedAnswer {
    bool found = false;
    std::size_t index = 0;     // the entry's position in the list
    int kind = 0;              // as LookalikeKind
    std::size_t nameStart = 0; // where the tested name begins in the host
};

// The first entry in list order whose test finds a kind on the host or one
// of its parent names (those with at least as many labels as the entry,
// longest first; kinds in their order), unless the host is an entry or a
// subdomain of one.
ExtendedAnswer MatchExtended(const std::vector<std::string>& entries, const std::string& url);

} // namespace pelorin_reference

#endif // PELORIN_EXTENDED_REFERENCE_H
