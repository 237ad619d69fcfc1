// ListPair: the allow and the block list scanned as one, for the first two
// stages of a classification. The URL's literal hashes are worked out once
// for both, its segment keys are found in one walk for both, and one filter
// of windows holds both lists' filed 4-grams, so that the URL is probed
// every few bytes once rather than at every byte for each list; each place
// a probe meets is looked at by both lists. The allow list answers first:
// once it has a match, the block list tries no more entries.
#ifndef PELORIN_LIST_PAIR_H
#define PELORIN_LIST_PAIR_H

#include <cstddef>

#include "bit_filter.h"
#include "list_index.h"
#include "match_info.h"

namespace pelorin {

class ListPair {
  public:
    ListPair() = default;
    ~ListPair() = default;
    ListPair(const ListPair&) = delete;
    ListPair& operator=(const ListPair&) = delete;

    // Pairs two lists prepared with one key, which must stay alive and
    // unchanged while the pair is used: the URL's hashes are taken once for
    // both. False when memory is short or the keys differ; the pair is then
    // empty.
    bool Build(const ListIndex& allow, const ListIndex& block);
    void Clear();

    // The allow list's Match, else the block list's: VERDICT_WHITE or
    // VERDICT_BLACK for the list that answered, VERDICT_NONE when neither
    // did (buffer is then not written). The pair is built. Allocates
    // nothing; calls may overlap.
    Verdict Match(const char* url, char* buffer, MatchInfo* info = nullptr) const;

    // Heap bytes the pair holds, the lists' indexes not counted.
    std::size_t MemoryBytes() const { return m_windows.Bytes(); }

  private:
    const ListIndex* m_allow = nullptr;
    const ListIndex* m_block = nullptr;
    BitFilter m_windows;            // both lists' windows at one stride
    std::size_t m_stride = 1;       // the smaller of the lists' own
    bool m_sameSegmentHash = false; // the lists' keys are looked for in one walk
};

} // namespace pelorin

#endif // PELORIN_LIST_PAIR_H
