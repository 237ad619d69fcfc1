// Fuzz target: the extended lookalike test's host form and index. The
// input's first line is the URL, each further line one sensitive entry; the
// host form and the answer must be the straight reading's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "extended_index.h"
#include "extended_lookalike.h"
#include "extended_reference.h"
#include "fuzz_support.h"
#include "text.h"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    if (!fuzz::InputLines(data, size, lines)) {
        return 0;
    }
    const char* url = lines[0].c_str();
    char host[kHostBufferSize];
    // The two checks after this call work in both directions: a host or an IP literal that only
    // one side finds fails, whichever side it is.
    const int length = BrowserHost(url, host);
    const pelorin_reference::HostForm form = pelorin_reference::BrowserHostOf(lines[0]);
    fuzz::Expect(form.ok == (length > 0), "host found as the straight reading finds it");
    fuzz::Expect(form.ipLiteral == (length == kIpLiteralHost), "IP literal as read");
    if (length > 0) {
        fuzz::Expect(static_cast<std::size_t>(length) <= kMaxHostLength, "host within bounds");
        // Equal lengths show that no NUL lies inside the host, so the comparison below sees all of
        // it.
        fuzz::Expect(std::strlen(host) == static_cast<std::size_t>(length), "host terminated");
        fuzz::Expect(form.host == host, "host form as the straight reading's");
    }
    std::vector<std::string> entries(
        lines.begin() + 1,
        lines.begin() + static_cast<std::ptrdiff_t>(lines.size() < 9 ? lines.size() : 9));
    RuleList list;
    for (const std::string& entry : entries) {
        if (!list.Append(entry.c_str())) {
            return 0;
        }
    }
    ExtendedLookalikeIndex index;
    // As with a failed Append above, an index that cannot be built ends the run without a check,
    // since there is no answer to compare.
    if (!index.Build(list)) {
        return 0;
    }
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    const int found = index.Match(url, buffer, 3, &info);
    const pelorin_reference::ExtendedAnswer answer =
        pelorin_reference::MatchExtended(entries, lines[0]);
    fuzz::Expect(answer.found == (found != 0), "lookalike found as the straight reading finds it");
    // Being found is not enough: both sides must name the same entry. Without a match, info is not
    // looked at.
    if (found != 0) {
        fuzz::Expect(answer.index == info.index && answer.kind == info.lookalike.kind &&
                         answer.nameStart == info.lookalike.nameStart,
                     "same entry, kind and tested name as the straight reading");
    }
    return 0;
}
