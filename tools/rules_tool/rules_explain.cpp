/*
 * Works out why a URL gets its answer and, on request, which sensitive entries come closest to its
 * host. Explain fills one Explanation in steps: the host forms the lists are tested against, then
 * the verdict from Classify with the deciding entry, then the near entries. NearEntries relies on
 * the host fields set before it, tests entries with TestEntry or TestExtended according to the
 * lookalike mode, and ranks them with Closer. The name functions at the end turn codes into the
 * words the reports print.
 */
#include "rules_explain.h"

#include <algorithm>
#include <tuple>

#include "PelorinLib.h"
#include "broad_lookalike.h"
#include "extended_lookalike.h"
#include "lookalike.h"
#include "match_info.h"
#include "rules.h"
#include "scan_result.h"
#include "text.h"
#include "url_host.h"

namespace pelorin::rules_tool {

namespace {

std::string Upper(std::string text)
{
    // On an empty string text[0] is the terminating NUL, so the address is valid and the length is
    // 0.
    UpperAscii(&text[0], text.size());
    return text;
}

// entry is the list's entry at index, upper-cased.
NearEntry TestEntry(const std::string& host, const RuleList& list, std::size_t index,
                    const std::string& entry)
{
    NearEntry near;
    near.index = index;
    near.entry = list.EntryAt(index);
    const LookalikeOutcome outcome = TestLookalike(host.c_str(), host.size(), entry.c_str(),
                                                   entry.size(), CRules::kLookalikeMaxDistance);
    near.failed = outcome.failed;
    // An entry that failed an earlier test was not scored, so its score must not be shown as one.
    near.scoreComputed = outcome.failed == LOOKALIKE_PASSES || outcome.failed == LOOKALIKE_SCORE;
    near.score = outcome.score;
    // The whole distance ranks entries of any length here, and is left out
    // when its table would be huge.
    if (entry.size() <= kMaxHostLength) {
        near.distance = EditDistance(host.c_str(), entry.c_str());
    }
    return near;
}

// The extended test of one entry against the tested host form (upper-cased).
NearEntry TestExtended(const std::string& tested, const RuleList& list, std::size_t index)
{
    NearEntry near;
    near.index = index;
    near.extended = true;
    near.entry = list.EntryAt(index);
    const std::string entry = Upper(near.entry);
    // Such an entry gets no distance; as one that does not pass, it ranks behind those that do.
    if (entry.empty() || entry.size() > kMaxHostLength) {
        near.outcome.result = EXTENDED_NO_KIND;
        return near;
    }
    near.outcome = TestExtendedEntry(tested.c_str(), tested.size(), entry.c_str(), entry.size(),
                                     CRules::kLookalikeMaxDistance, LookalikeScoring());
    // The parent name with as many labels as the entry ranks the entries.
    std::size_t start = 0;
    for (std::size_t labels = LabelCount(tested.c_str(), tested.size());
         labels > LabelCount(entry.c_str(), entry.size()); --labels) {
        start = tested.find('.', start) + 1;
    }
    // A passing entry shows the name the test matched, which may start elsewhere than the parent
    // name; the distance below is measured from the parent name in both cases.
    near.name = tested.substr(
        near.outcome.result == EXTENDED_PASSES ? near.outcome.evidence.nameStart : start);
    near.distance = EditDistance(tested.substr(start).c_str(), entry.c_str());
    return near;
}

// Closest first: lookalikes, then by distance (unknown last), then higher
// score, then list order.
bool Closer(const NearEntry& a, const NearEntry& b)
{
    const auto key = [](const NearEntry& n) {
        // Compared from left to right. The second field keeps an unknown, negative distance from
        // ranking ahead of 0, the negated score puts higher scores first, and the index settles
        // ties so that the order is the same on each run.
        return std::make_tuple(n.extended && n.outcome.result != EXTENDED_PASSES ? 1 : 0,
                               n.distance < 0 ? 1 : 0, n.distance, -n.score, n.index);
    };
    return key(a) < key(b);
}

// Whether entry (upper-cased) lies farther from host than distance: at
// least as far as their lengths differ, and as a bounded distance tells.
bool Farther(const std::string& host, const std::string& entry, int distance)
{
    // The larger size comes first because the subtraction is unsigned. Sizes 9 and 14 need at
    // least 5 edits, so a distance of 3 is ruled out without a table. An entry exactly at distance
    // is not farther: its score may still rank it.
    const std::size_t gap =
        entry.size() > host.size() ? entry.size() - host.size() : host.size() - entry.size();
    return entry.size() > kMaxHostLength || gap > static_cast<std::size_t>(distance) ||
           BoundedEditDistance(host.c_str(), entry.c_str(), distance) > distance;
}

// The count closest, kept as a heap whose top is the farthest of them, so
// that the whole distance is worked out only for an entry that can rank.
std::vector<NearEntry> NearEntries(const RulesSource& rules, const Explanation& e,
                                   std::size_t count)
{
    const RuleList& list = rules.List(LIST_SENSITIVE);
    const std::string upperHost = Upper(e.host);
    std::vector<NearEntry> near;
    // A count of 0 must not enter the loop: near would pass as full while empty, and front() would
    // be undefined.
    for (std::size_t i = 0; i < list.Count() && count > 0; ++i) {
        const bool full = near.size() == count;
        NearEntry tested;
        if (e.extended) {
            tested = TestExtended(e.tested, list, i);
        } else {
            // The default test ranks by the distance first, which a bound rules out cheaply.
            const std::string entry = Upper(std::string(list.EntryAt(i)));
            // The shortcut needs a known distance at the top. In extended mode it would be wrong,
            // since a passing entry outranks a nearer one that fails.
            if (full && near.front().distance >= 0 &&
                Farther(upperHost, entry, near.front().distance)) {
                continue;
            }
            tested = TestEntry(upperHost, list, i, entry);
        }
        if (full && !Closer(tested, near.front())) {
            continue;
        }
        if (full) {
            // pop_heap moves the farthest entry to the back, where pop_back drops it. Both heap
            // calls and the final sort must use Closer, or the heap order breaks.
            std::pop_heap(near.begin(), near.end(), Closer);
            near.pop_back();
        }
        tested.line = rules.EntryLine(LIST_SENSITIVE, i);
        near.push_back(std::move(tested));
        std::push_heap(near.begin(), near.end(), Closer);
    }
    std::sort_heap(near.begin(), near.end(), Closer);
    return near;
}

ListKind DecidingList(Verdict verdict)
{
    // VERDICT_NONE would give the sensitive list too, so Explain asks just when an entry decided.
    return verdict == VERDICT_WHITE   ? LIST_ALLOW
           : verdict == VERDICT_BLACK ? LIST_BLOCK
                                      : LIST_SENSITIVE;
}

} // namespace

Explanation Explain(RulesSource& rules, const std::string& url, std::size_t nearCount)
{
    Explanation out;
    out.url = url;
    char host[kHostBufferSize];
    const int hostLength = ExtractHost(url.c_str(), host);
    out.hasHost = hostLength != kNoHost;
    if (out.hasHost) {
        out.host.assign(host, static_cast<std::size_t>(hostLength));
    }
    out.broad = rules.Lookalike() == LOOKALIKE_MODE_BROAD;
    // Broad counts as extended as well, so broad has to be tested first below.
    out.extended = rules.Lookalike() == LOOKALIKE_MODE_EXTENDED || out.broad;
    if (out.broad) {
        BroadName read{};
        out.testedLength = BroadHost(url.c_str(), &read);
        out.tested = out.testedLength > 0 ? std::string(read.text, read.length) : "";
    } else if (out.extended) {
        // Overwrites the buffer ExtractHost filled, which is why out.host was copied from it
        // before.
        out.testedLength = BrowserHost(url.c_str(), host);
        out.tested = out.testedLength >= 0 ? host : "";
    }
    out.hostEntries = rules.List(LIST_ALLOW).HostCount() + rules.List(LIST_BLOCK).HostCount() != 0;
    if (out.hostEntries) {
        char tested[kUrlHostBufferSize];
        const UrlHostForm form = UrlHost(url.c_str(), tested);
        out.urlHasHost = form.kind != HOST_NONE;
        out.urlHost.assign(tested, form.length);
        LowerAscii(out.urlHost.data(), out.urlHost.size());
    }
    out.verdict = VERDICT_NONE;
    // The host forms are already filled in at this point, so an answer without rules still shows
    // them.
    if (!rules.Loaded()) {
        out.result = SCAN_NO_RULES;
        return out;
    }
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    out.verdict = rules.Classify(url.c_str(), buffer, &info);
    out.result = ScanResultOf(url.c_str(), out.verdict);
    out.decided = out.verdict != VERDICT_NONE;
    if (out.decided) {
        out.list = DecidingList(out.verdict);
        out.index = info.index;
        out.line = rules.EntryLine(out.list, info.index);
        const RuleList& list = rules.List(out.list);
        // Copied by length and not as a C string, so the entry is taken whole.
        out.entry.assign(list.At(info.index), list.LengthAt(info.index));
        out.matched = buffer;
        out.form = info.form;
        out.distance = info.distance;
        out.score = info.score;
        out.evidence = info.lookalike;
    }
    // Tells a search that found nothing from one that was not made. Broad mode makes none;
    // extended mode needs a tested name, the default mode a host.
    out.nearTested =
        nearCount > 0 && !out.broad && (out.extended ? out.testedLength > 0 : out.hasHost);
    if (out.nearTested) {
        out.near = NearEntries(rules, out, nearCount);
    }
    return out;
}

std::string LookalikeTestName(LookalikeTest failed)
{
    switch (failed) {
    case LOOKALIKE_LENGTH:
        return "length";
    case LOOKALIKE_SAME_SITE:
        return "distance 0";
    case LOOKALIKE_TOO_FAR:
        return "distance over " + std::to_string(CRules::kLookalikeMaxDistance);
    case LOOKALIKE_SCORE:
        return "score";
    case LOOKALIKE_PASSES:
        break;
    }
    return "";
}

const char* ResultName(int result)
{
    // Code 2 has no name and gives an empty string, as do codes out of range.
    static const char* const names[] = {"SCAN_SAFE", "SCAN_PHISHING", "", "SCAN_NO_RULES"};
    return result >= SCAN_SAFE && result <= SCAN_NO_RULES ? names[result] : "";
}

const char* VerdictName(Verdict verdict)
{
    static const char* const names[] = {"VERDICT_WHITE", "VERDICT_BLACK", "VERDICT_LOOKALIKE",
                                        "VERDICT_NONE"};
    return verdict >= VERDICT_WHITE && verdict <= VERDICT_NONE ? names[verdict] : "VERDICT_NONE";
}

const char* StageName(const Explanation& explanation)
{
    // Comes first because such an answer carries VERDICT_NONE and would otherwise read "none".
    if (explanation.result == SCAN_NO_RULES) {
        return "no rules";
    }
    static const char* const stages[] = {"allow list", "block list", "lookalike", "none"};
    return stages[explanation.verdict];
}

} // namespace pelorin::rules_tool
