// ListIndex: an allow or block list prepared once, so that a scan costs
// about the same with a hundred entries or a million, and answers exactly
// as the walk of the list in order: each entry, made to end with "/", tried
// against the URL (likewise ended with "/") as written, then with "http://"
// in front; the first entry that matches wins.
//
// Host entries go to a HostTable, entries without "*" or "?" to a
// LiteralTable. Each wildcard entry gets
// a prepared form and is filed where a scan finds it from the URL's own
// bytes: by a segment key where it has one (SegmentIndex), else by its
// rarest 4-gram (GramTable); an entry with neither is tried by every scan.
// Filing only chooses which entries a scan tries, and every entry tried is
// matched in full, so the answer never depends on it. A list scanned alone
// probes its filter of filed 4-grams at every URL byte; a ListPair probes a
// filter of windows every few bytes, for both of its lists at once.
#ifndef PELORIN_LIST_INDEX_H
#define PELORIN_LIST_INDEX_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "gram_table.h"
#include "host_table.h"
#include "list_hash_key.h"
#include "literal_table.h"
#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"
#include "segment_index.h"
#include "text.h"

namespace pelorin {

class ListIndex {
  public:
    // A wildcard entry: where its prepared "http://" form lies in the forms,
    // and where in the form as written lie the last byte of the 4-gram it is
    // filed by and the run (bytes without a wildcard) that holds it.
    struct Candidate {
        std::uint32_t form;
        std::uint32_t gramEnd;
        std::uint32_t runStart;
        std::uint32_t runEnd;
    };

    ListIndex() = default;
    ~ListIndex() = default;
    ListIndex(const ListIndex&) = delete;
    ListIndex& operator=(const ListIndex&) = delete;

    // Prepares list, which must stay alive and unchanged while the index is
    // used, with the hashes keyed by key: only the speed depends on it. False
    // when memory is short; the index is then empty.
    bool Build(const RuleList& list, const ListHashKey& key);
    void Clear();

    // The answer of the walk in list order. The first matching entry's
    // matched form goes to buffer (kMatchedRuleSize bytes, cut to 4095, as
    // CopyMatchedForm says: a buffer zeroed, or left by an earlier match)
    // and, when info is given, its index and form; true. Otherwise buffer is
    // not written; false. url is not null. Allocates nothing and writes
    // nothing of the index: calls on one index may overlap.
    bool Match(const char* url, char* buffer, MatchInfo* info = nullptr) const;

    // Heap bytes the index holds, the list's own not counted.
    std::size_t MemoryBytes() const;

    // What a ListPair reads of the lists it scans as one.
    const ListHashKey& Key() const { return m_key; }
    // Whether the list holds host entries that can match: a scan then reads
    // the URL's host.
    bool HasHosts() const { return !m_hosts.Empty(); }
    const SegmentIndex& Segments() const { return m_segments; }
    // Distinct 4-grams that entries are filed by.
    std::size_t FiledGrams() const { return m_grams.Grams(); }
    // The longest stride of windows that every entry filed by a 4-gram allows.
    std::size_t WindowStride() const { return m_windowStride; }
    // Adds to filter, as a LooseWordFilter with this list's key reads it, the
    // stride windows of each entry filed by a 4-gram.
    void AddWindows(BitFilter& filter, std::size_t stride) const;

    class Scan;

  private:
    bool BuildForms(std::size_t wildcards, std::size_t formBytes, std::size_t& longest);
    bool ChooseFilings(std::size_t longest, PodArray<std::uint32_t>& chosen,
                       PodArray<std::uint64_t>& segments);
    bool FileWildcards(const PodArray<std::uint32_t>& chosen,
                       const PodArray<std::uint64_t>& segments, std::size_t wildcards);
    void SetWindowStride();
    const unsigned char* FormAsWritten(const Candidate& candidate) const;
    std::uint32_t EntryOf(std::uint32_t form) const;
    bool RunOccursAt(const SlashedText& url, const Candidate& candidate, std::size_t gramEnd) const;

    const RuleList* m_list = nullptr;
    ListHashKey m_key{};
    LiteralTable m_literals;
    HostTable m_hosts;
    // Wildcard entries: the entry's index (four bytes, host order),
    // "http://", the entry, a "/", a NUL; the form as written starts after
    // "http://". A scan that reads a form has the index with it. The array
    // ends with kPatternReadPast bytes more, which the wildcard match may read.
    PodArray<char> m_forms;
    // By 4-gram slot, then by segment key slot, then those never filed, each
    // slot's in list order.
    PodArray<Candidate> m_candidates;
    std::size_t m_alwaysFirst = 0; // the first of those never filed
    GramTable m_grams;
    SegmentIndex m_segments;
    std::size_t m_windowStride = 1;
};

} // namespace pelorin

#endif // PELORIN_LIST_INDEX_H
