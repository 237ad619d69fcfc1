// ListIndex::Scan: one list's scan of one URL, in the steps that
// ListIndex::Match takes and that a ListPair interleaves with another
// list's. It keeps for itself, on its caller's stack, the best entry so far
// and which slots it visited how often and which entries it tried, in small
// direct-mapped caches: a mark that loses its place to another only makes
// the scan visit or try again, which costs time and never changes the
// answer. The index itself is never written while it is read, so any number
// of scans may run on one index at once. The steps are defined here, inline,
// so that both callers can take them in.
#ifndef PELORIN_LIST_SCAN_H
#define PELORIN_LIST_SCAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "list_index.h"
#include "literal_table.h"
#include "loose_word.h"
#include "match_info.h"
#include "segment_index.h"
#include "text.h"
#include "url_host.h"
#include "wildcard.h"
#include "window_scan.h"

namespace pelorin {

class ListIndex::Scan {
  public:
    // A scan of index over url; before, when given, is the scan of the list
    // whose match would answer first: once it has one, this one tries no
    // more entries.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the caches clear on first use
    Scan(const ListIndex& index, const SlashedText& url, const Scan* before = nullptr)
        : m_index(index), m_url(url), m_before(before)
    {
    }
    ~Scan() = default;
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    bool Matched() const { return m_best != kNoEntry; }

    // What a segment index calls with each key of the URL's it holds.
    struct KeyVisit {
        Scan* scan;
        void operator()(std::size_t s, std::uint32_t first, std::uint32_t count,
                        std::uint32_t form) const
        {
            scan->VisitKey(s, first, count, form);
        }
    };
    KeyVisit Visitor() { return KeyVisit{this}; }
    SegmentIndex::HeldKeys& Held() { return m_held; }

    // Finds the URL's segment keys that the list's filter lets through.
    void FindHeldKeys() { m_index.m_segments.FindHeldKeys(m_url, m_held, Visitor()); }
    // Looks the URL's host (UrlHost's form and bytes) and its parent names
    // up among the host entries.
    void FindHosts(const UrlHostForm& form, const char* host)
    {
        const std::uint32_t first = m_index.m_hosts.First(form, host, m_best);
        if (first < m_best) {
            Best(first, m_index.m_list->At(first), MATCH_HOST);
        }
    }
    // Looks the URL up among the literal entries.
    void FindLiterals(UrlLiteralHashes& hashes)
    {
        LiteralTable::Hit hit{};
        // Wildcard entries may have been tried before, when the scan found
        // more keys than it keeps for later.
        if (m_index.m_literals.Match(m_url, m_index.m_key, hashes, hit) && hit.index < m_best) {
            Best(hit.index, hit.text, hit.form);
        }
    }
    // Reads the slots of the held keys, keeps those of keys filed and
    // prefetches the first form of each: the reads of several keys' slots,
    // and of what they lead to, overlap.
    void LocateHeld()
    {
        const char* forms = m_index.m_forms.Data();
        m_index.m_segments.Locate(m_held, [forms](std::uint32_t form) {
#ifdef __GNUC__
            __builtin_prefetch(forms + form - sizeof(std::uint32_t));
#else
            (void)forms;
            (void)form;
#endif
        });
    }
    // Tries the entries of the keys LocateHeld kept.
    void VisitHeld()
    {
        m_index.m_segments.VisitHeld(m_held, Visitor());
    }
    // Tries the entries filed by the 4-grams that end within reach of met
    // and that the list's filter holds.
    void VisitAround(std::size_t met, std::size_t reach)
    {
        if (m_index.m_grams.Grams() == 0) {
            return;
        }
        const std::size_t first = met >= 3 + reach ? met - reach : 3;
        const std::size_t last = met + reach < m_url.size ? met + reach : m_url.size - 1;
        ForEachHeld(m_url, LooseWordFilter(m_index.m_grams.Filter(), m_index.m_key), first, last,
                    [this](std::size_t at) { VisitGram(FoldedGram(m_url, at), at); });
    }
    // Tries the entries that nothing files.
    void TryUnfiled()
    {
        const PodArray<Candidate>& candidates = m_index.m_candidates;
        if (m_index.m_alwaysFirst < candidates.Count()) {
            TryCandidates(m_index.m_alwaysFirst, candidates.Count(),
                          candidates[m_index.m_alwaysFirst].form, nullptr);
        }
    }
    // The answer as ListIndex::Match gives it.
    bool Answer(char* buffer, MatchInfo* info) const
    {
        if (!Matched()) {
            return false;
        }
        if (m_form == MATCH_HOST) {
            // A host entry's value as the file spells it.
            CopyMatchedRule(buffer, m_bestText, std::strlen(m_bestText));
        } else {
            CopyMatchedForm(buffer, m_form == MATCH_WITH_HTTP, m_bestText, std::strlen(m_bestText));
        }
        if (info != nullptr) {
            info->index = m_best;
            info->form = m_form;
        }
        return true;
    }

  private:
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
    // Visits to one slot in one scan that look for the filed 4-gram where it
    // occurs; the visit after them tries the slot's entries outright.
    static constexpr std::uint32_t kLocalVisits = 8;
    // Places in the scan's memory of the slots it visited and of the
    // entries it tried: a few cache lines, whatever the list.
    static constexpr std::size_t kSeenSlots = 64;
    static constexpr std::size_t kTriedCandidates = 256;
    // Those places are cleared a block at a time, each at its first use: a
    // scan that visits a few slots clears a few blocks, not all of them.
    static constexpr std::size_t kPlacesPerBlock = 16;
    static_assert(kSeenSlots / kPlacesPerBlock <= 32 && kTriedCandidates / kPlacesPerBlock <= 32,
                  "a word of bits tells which blocks a scan has cleared");

    // Clears the block of table that holds table[place], unless this scan
    // has already.
    static void ClearBlock(std::uint32_t* table, std::size_t place, std::uint32_t& cleared)
    {
        const std::size_t block = place / kPlacesPerBlock;
        if (((cleared >> block) & 1u) == 0) {
            std::memset(table + block * kPlacesPerBlock, 0,
                        kPlacesPerBlock * sizeof(std::uint32_t));
            cleared |= 1u << block;
        }
    }

    void Best(std::uint32_t entry, const char* asWritten, int matchForm)
    {
        m_best = entry;
        m_form = matchForm;
        m_bestText = asWritten;
    }

    // How often the scan has now visited slot s, this visit counted.
    std::uint32_t Visit(std::size_t s)
    {
        const std::size_t place = s % kSeenSlots;
        ClearBlock(m_slot, place, m_clearedSlots);
        if (m_slot[place] != s + 1) {
            m_slot[place] = static_cast<std::uint32_t>(s + 1);
            m_visits[place] = 0;
        }
        return ++m_visits[place];
    }

    // Whether candidate c is new to the scan; it is marked tried.
    bool FirstTry(std::size_t c)
    {
        const std::size_t place = c % kTriedCandidates;
        ClearBlock(m_tried, place, m_clearedTried);
        std::uint32_t& mark = m_tried[place];
        if (mark == c + 1) {
            return false;
        }
        mark = static_cast<std::uint32_t>(c + 1);
        return true;
    }

    // Tries the wildcard entries in candidates [first, end), which ascend,
    // as long as they come before the best so far, each once per scan as
    // far as the scan remembers. form is the first's: a caller that knows it
    // spares the read of its candidate. With gramEnd, only those whose filed
    // run lies in the URL where its 4-gram ends there.
    void TryCandidates(std::size_t first, std::size_t end, std::uint32_t form,
                       const std::size_t* gramEnd)
    {
        const PodArray<Candidate>& candidates = m_index.m_candidates;
        for (std::size_t c = first; c < end; ++c) {
            if (c != first) {
                form = candidates[c].form;
            }
            // A run met at the wrong place is passed over before its index
            // is read.
            if (gramEnd != nullptr && !m_index.RunOccursAt(m_url, candidates[c], *gramEnd)) {
                continue;
            }
            const std::uint32_t entry = m_index.EntryOf(form);
            if (entry >= m_best) {
                return;
            }
            if (!FirstTry(c)) {
                continue;
            }
            // The entries ascend: none after one that matches comes before
            // it, and neither the next candidate nor its form need be read.
            const char* withHttp = m_index.m_forms.Data() + form;
            if (WildcardMatchSlashed(m_url.bytes, m_url.length, withHttp + kHttpPrefixLength) !=
                0) {
                Best(entry, withHttp + kHttpPrefixLength, MATCH_AS_WRITTEN);
                return;
            }
            if (WildcardMatchSlashed(m_url.bytes, m_url.length, withHttp) != 0) {
                Best(entry, withHttp + kHttpPrefixLength, MATCH_WITH_HTTP);
                return;
            }
        }
    }

    // Tries the entries filed by gram, which ends at gramEnd in the URL.
    void VisitGram(std::uint32_t gram, std::size_t gramEnd)
    {
        const GramTable& grams = m_index.m_grams;
        const std::size_t s = grams.Find(gram, m_index.m_key);
        const GramTable::Slot& slot = grams[s];
        if (slot.gram == 0) {
            return;
        }
        // 4-grams that recur all over the URL: past a few visits, each entry
        // of the slot is tried once and the slot is done with.
        const std::uint32_t visits = Visit(s);
        if (visits > kLocalVisits + 1) {
            return;
        }
        TryCandidates(slot.first, slot.first + slot.count, m_index.m_candidates[slot.first].form,
                      visits <= kLocalVisits ? &gramEnd : nullptr);
    }

    // Tries the entries of segment key slot s, once per scan, as where the
    // key lies does not matter. Nothing is tried once the list before this
    // one has a match.
    void VisitKey(std::size_t s, std::uint32_t first, std::uint32_t count, std::uint32_t form)
    {
        if (m_before != nullptr && m_before->Matched()) {
            return;
        }
        if (Visit(m_index.m_grams.Slots() + s) == 1) {
            TryCandidates(first, first + count, form, nullptr);
        }
    }

    const ListIndex& m_index;
    const SlashedText& m_url;
    const Scan* m_before;
    std::uint32_t m_best = kNoEntry;
    int m_form = MATCH_AS_WRITTEN;
    // The best entry's bytes: a wildcard entry's form as written, which its
    // match has just read, a literal entry's text, which its compare has, or
    // a host entry's value.
    // Either ends with a NUL, and a form as written with the "/" that
    // CopyMatchedForm would add.
    const char* m_bestText = nullptr;
    // Bit k: block k of m_slot, or of m_tried, has been cleared for this scan.
    std::uint32_t m_clearedSlots = 0;
    std::uint32_t m_clearedTried = 0;
    std::uint32_t m_slot[kSeenSlots];        // slot + 1; 0 for none
    std::uint32_t m_visits[kSeenSlots];      // of that slot
    std::uint32_t m_tried[kTriedCandidates]; // candidate + 1; 0 for none
    SegmentIndex::HeldKeys m_held;
};

} // namespace pelorin

#endif // PELORIN_LIST_SCAN_H
