#include "in_order.h"

#include <cstring>

#include "byte_string.h"
#include "lookalike.h"
#include "text.h"
#include "url_host.h"
#include "wildcard.h"

namespace pelorin {

namespace {

// Whether the host entry's value (length bytes) names the URL's host or a
// parent name of it.
bool HostEntryMatches(const char* value, std::size_t length, const UrlHostForm& host,
                      const char* hostBytes)
{
    // A longer value names no host of a URL's first kUrlHostWindowBytes
    // bytes, even once its one trailing dot is dropped.
    if (length > kUrlHostWindowBytes + 1) {
        return false;
    }
    char form[kUrlHostBufferSize + kHostValueSlack];
    const UrlHostForm valueForm = HostValueForm(value, length, form);
    return HostIsOrIsUnder(host, hostBytes, form, valueForm.length);
}

} // namespace

bool MatchListInOrder(const RuleList& list, const char* url, char* buffer, MatchInfo* info)
{
    if (list.Count() == 0) {
        return false;
    }
    char host[kUrlHostBufferSize];
    const UrlHostForm hostForm = list.HostCount() != 0 ? UrlHost(url, host) : UrlHostForm{};
    // Memory short for the URL copy: nothing in this list matches.
    ByteString urlCopy;
    if (!urlCopy.Assign(url) || (!urlCopy.EndsWith('/') && !urlCopy.Append('/'))) {
        return false;
    }
    ByteString entryCopy;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (list.IsHost(i)) {
            if (HostEntryMatches(list.At(i), list.LengthAt(i), hostForm, host)) {
                CopyMatchedRule(buffer, list.At(i), list.LengthAt(i));
                if (info != nullptr) {
                    info->index = i;
                    info->form = MATCH_HOST;
                }
                return true;
            }
            continue;
        }
        // Memory short for an entry copy: that entry does not match.
        if (!entryCopy.Assign(list.At(i), list.LengthAt(i)) ||
            (!entryCopy.EndsWith('/') && !entryCopy.Append('/'))) {
            continue;
        }
        int form = MATCH_AS_WRITTEN;
        bool matched = WildcardMatch(urlCopy.CStr(), entryCopy.CStr()) != 0;
        if (!matched) {
            if (!entryCopy.Prepend(kHttpPrefix, kHttpPrefixLength)) {
                continue;
            }
            form = MATCH_WITH_HTTP;
            matched = WildcardMatch(urlCopy.CStr(), entryCopy.CStr()) != 0;
        }
        if (matched) {
            CopyMatchedRule(buffer, entryCopy.CStr(), entryCopy.Length());
            if (info != nullptr) {
                info->index = i;
                info->form = form;
            }
            return true;
        }
    }
    return false;
}

int MatchLookalikeInOrder(const RuleList& list, const char* url, char* buffer, int maxDistance,
                          MatchInfo* info)
{
    char host[kHostBufferSize];
    const int hostLength = ExtractHost(url, host);
    if (hostLength == kNoHost) {
        return 0;
    }
    UpperAscii(host, static_cast<std::size_t>(hostLength));
    // An entry of the host's length fits the host's buffer, so no copy of an
    // entry ever needs the heap.
    char entryCopy[kHostBufferSize];
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (length != static_cast<std::size_t>(hostLength)) {
            continue;
        }
        std::memcpy(entryCopy, list.At(i), length + 1);
        UpperAscii(entryCopy, length);
        const LookalikeOutcome outcome =
            TestLookalike(host, length, entryCopy, length, maxDistance);
        if (outcome.failed != LOOKALIKE_PASSES) {
            continue;
        }
        CopyMatchedRule(buffer, list.At(i), length);
        if (info != nullptr) {
            info->index = i;
            info->distance = outcome.distance;
            info->score = outcome.score;
        }
        return 1;
    }
    return 0;
}

} // namespace pelorin
