// SensitiveIndex: the sensitive-site list prepared once: entries upper-cased
// and filed by length, so that a scan looks only at entries of its host's
// length, with a distance that stops as soon as it exceeds the threshold.
#ifndef PELORIN_SENSITIVE_INDEX_H
#define PELORIN_SENSITIVE_INDEX_H

#include <cstddef>
#include <cstdint>

#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"

namespace pelorin {

// How often the bytes of a string fall in each of 32 classes (the byte's low
// five bits), each count capped at 255. What one string's counts have over
// another's adds up to at most their edit distance: a cheap test that turns
// away most entries before the distance is computed.
struct ByteCounts {
    unsigned char count[32];
};

// The list index of the first of each entry at most maxLength bytes long,
// letter case aside, in list order, to firsts: a later copy of an entry can
// never decide a lookalike test before the first, so the indexes file the
// first alone and a list of many copies costs what one entry does. False
// when memory is short.
bool FirstOfEachEntry(const RuleList& list, std::size_t maxLength, PodArray<std::uint32_t>& firsts);

class SensitiveIndex {
  public:
    SensitiveIndex() = default;
    ~SensitiveIndex() = default;
    SensitiveIndex(const SensitiveIndex&) = delete;
    SensitiveIndex& operator=(const SensitiveIndex&) = delete;

    // Prepares list, which must stay alive and unchanged while the index is
    // used, filing the first of each entry (FirstOfEachEntry). False when
    // memory is short; the index is then empty.
    bool Build(const RuleList& list);
    void Clear();

    // The first entry in list order whose upper-cased copy has the
    // upper-cased host's length, lies at a distance of 1 to maxDistance
    // (at most kMaxEditCutoff) from it and scores above 0. Its spelling in
    // the list goes to buffer (kMatchedRuleSize bytes, as CopyMatchedRule
    // says) and, when info is given, its index, distance and score; 1.
    // Otherwise 0, and buffer is not written. url is not null. Allocates
    // nothing.
    int Match(const char* url, char* buffer, int maxDistance, MatchInfo* info = nullptr) const;

    // Lets an entry (its list index, and its slot: see SlotOf) through, with
    // what the caller gave.
    using EntryFilter = bool (*)(std::uint32_t entry, std::uint32_t slot, const void* context);
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

    // The list index of the first entry in list order that accept lets
    // through (every entry when accept is null), whose upper-cased copy has
    // the length of upperHost (upper-cased, NUL-terminated), lies at a
    // distance of 1 to maxDistance from it and scores above 0; its distance
    // and score to info when given. kNoEntry when none. Allocates nothing.
    std::uint32_t FirstOfLength(const char* upperHost, std::size_t length, int maxDistance,
                                EntryFilter accept, const void* context, MatchInfo* info) const;

    // Heap bytes the index holds, the list's own not counted.
    std::size_t MemoryBytes() const;

    // The filed entries by slot (by length, then in list order), which the
    // extended index files too instead of keeping copies of its own: how
    // many, the list index and the upper-cased copy (NUL-terminated) of
    // each, and the slot of the entry at list index entry, one that
    // FirstOfEachEntry keeps, length bytes long.
    std::size_t Slots() const { return m_entry.Count(); }
    std::uint32_t EntryAt(std::uint32_t slot) const { return m_entry[slot]; }
    const char* UpperAt(std::uint32_t slot) const { return m_upper.Data() + m_offset[slot]; }
    std::uint32_t SlotOf(std::uint32_t entry, std::size_t length) const;

  private:
    const RuleList* m_list = nullptr;
    PodArray<char> m_upper;           // upper-cased entries, NUL-separated
    PodArray<std::uint32_t> m_offset; // by length, then in list order
    PodArray<std::uint32_t> m_entry;  // the list index of each
    PodArray<std::uint32_t> m_start;  // where each length begins in both
    PodArray<ByteCounts> m_counts;    // of each entry, by the same position
};

} // namespace pelorin

#endif // PELORIN_SENSITIVE_INDEX_H
