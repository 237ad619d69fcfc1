/*
 * Notes strips a copy of the host one part at a time and asks Match about what is left after each
 * step, so later steps work on what earlier ones left. Match walks the sensitive list until Index
 * has built m_index, then uses the index for the rest of the finder's life.
 */
#include "rules_near_miss.h"

#include <new>

#include "in_order.h"
#include "rules.h"
#include "text.h"

namespace pelorin::rules_tool {

NearMissFinder::NearMissFinder(const RulesSource& rules, std::size_t walked)
    : m_rules(rules), m_walked(walked)
{
    if (walked == 0) {
        Index();
    }
}

void NearMissFinder::Index()
{
    if (!m_index.Build(m_rules.List(LIST_SENSITIVE))) {
        throw std::bad_alloc();
    }
    m_indexed = true;
}

int NearMissFinder::Match(const std::string& url, char* buffer, MatchInfo* info) const
{
    const int distance = CRules::kLookalikeMaxDistance;
    return m_indexed ? m_index.Match(url.c_str(), buffer, distance, info)
                     : MatchLookalikeInOrder(m_rules.List(LIST_SENSITIVE), url.c_str(), buffer,
                                             distance, info);
}

std::vector<NearMiss> NearMissFinder::Notes(const Explanation& e)
{
    std::vector<NearMiss> notes;
    // The other tests take these parts off themselves.
    if (!e.hasHost || e.verdict == VERDICT_LOOKALIKE || !m_rules.Loaded() ||
        m_rules.Lookalike() != LOOKALIKE_MODE_EXACT) {
        return notes;
    }
    // Only URLs that pass the check above count. With m_walked 2, the first two walk the list and
    // the third builds the index.
    if (!m_indexed && ++m_asked > m_walked) {
        Index();
    }
    std::string taken;
    const auto test = [this, &notes, &taken](const char* kind, const std::string& host) {
        // The label gathers each part removed so far, once per kind: a hit after two steps reads
        // "user information, port", however many labels go later.
        if (taken.find(kind) == std::string::npos) {
            taken += (taken.empty() ? "" : ", ") + std::string(kind);
        }
        char buffer[kMatchedRuleSize] = {};
        MatchInfo info;
        if (host.empty() || Match("http://" + host + "/", buffer, &info) == 0) {
            return false;
        }
        notes.push_back(NearMiss{taken, host, buffer, info.index,
                                 m_rules.EntryLine(LIST_SENSITIVE, info.index), info.distance,
                                 info.score});
        return true;
    };
    std::string host = e.host;
    const std::size_t at = host.rfind('@');
    if (at != std::string::npos) {
        host.erase(0, at + 1);
        test("user information", host);
    }
    const std::size_t colon = host.rfind(':');
    // Digits alone, or nothing, may follow the colon: "a.com:80" and "a.com:" lose it, "[::1]"
    // keeps it.
    if (colon != std::string::npos &&
        host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        host.erase(colon);
        test("port", host);
    }
    if (!host.empty() && host.back() == '.') {
        // A host of dots alone becomes empty here, since npos + 1 is 0, and test turns it down.
        host.erase(host.find_last_not_of('.') + 1);
        test("trailing dot", host);
    }
    for (std::size_t dot = host.find('.'); dot != std::string::npos; dot = host.find('.')) {
        host.erase(0, dot + 1);
        // The first hit ends the loop, so shorter remainders are not tried.
        if (test("extra subdomain", host)) {
            break;
        }
    }
    return notes;
}

} // namespace pelorin::rules_tool
