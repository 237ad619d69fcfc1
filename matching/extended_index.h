// ExtendedLookalikeIndex: the sensitive-site list prepared once for the
// extended lookalike test. Besides the same-length index, each entry is
// filed by a hash of its upper-cased text, of its confusable skeleton and of
// each text with one character left out, so that a scan looks up each
// tested name's variants instead of walking the list.
#ifndef PELORIN_EXTENDED_INDEX_H
#define PELORIN_EXTENDED_INDEX_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "extended_lookalike.h"
#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"
#include "sensitive_index.h"

namespace pelorin {

// Entries filed by a 64-bit key: those of one key in list order. Keys are
// hashes, so what a lookup gives is only a candidate.
class KeyTable {
  public:
    struct Keyed {
        std::uint64_t key;
        std::uint32_t entry;
    };

    KeyTable() = default;
    ~KeyTable() = default;
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // Files the count pairs (reordered here); false when memory is short,
    // and the table is then empty.
    bool Build(Keyed* pairs, std::size_t count);
    void Clear();

    // The entries filed under key, in list order; count 0 when none. Most
    // keys a scan asks for are filed under nothing: a bit per key's hash,
    // small enough to stay in the cache, turns most of them away at once.
    const std::uint32_t* Find(std::uint64_t key, std::size_t* count) const
    {
        *count = 0;
        if (m_filter.Empty() || !m_filter.HoldsOne(FilterHash(key))) {
            return nullptr;
        }
        return FindSlot(key, count);
    }

    std::size_t MemoryBytes() const
    {
        return m_entries.Bytes() + m_slots.Bytes() + m_filter.Bytes();
    }

  private:
    struct Slot {
        std::uint64_t key;
        std::uint32_t first;
        std::uint32_t count; // 0: an empty slot
    };
    const std::uint32_t* FindSlot(std::uint64_t key, std::size_t* count) const;
    static std::uint32_t FilterHash(std::uint64_t key)
    {
        return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32);
    }

    PodArray<std::uint32_t> m_entries;
    PodArray<Slot> m_slots;
    BitFilter m_filter; // a bit of each key, 16 bits of room a key at least
};

class ExtendedLookalikeIndex {
  public:
    ExtendedLookalikeIndex() = default;
    ~ExtendedLookalikeIndex() = default;
    ExtendedLookalikeIndex(const ExtendedLookalikeIndex&) = delete;
    ExtendedLookalikeIndex& operator=(const ExtendedLookalikeIndex&) = delete;

    // Prepares list, which must stay alive and unchanged while the index is
    // used, for DecideLookalike with scoring. False when memory is short;
    // the index is then empty.
    bool Build(const RuleList& list, const LookalikeScoring& scoring = LookalikeScoring());
    void Clear();

    // The first entry in list order that the host form of url (BrowserHost)
    // or one of its parent names imitates by a kind of DecideLookalike,
    // unless that host is an entry's own host or one of its subdomains. Its
    // spelling in the list goes to buffer (kMatchedRuleSize bytes, as
    // CopyMatchedRule says) and, when info is given, its index and the
    // evidence of the first name (longest first) and kind that found it; 1.
    // Otherwise 0, and buffer is not written. url is not null. Allocates
    // nothing.
    int Match(const char* url, char* buffer, int maxDistance, MatchInfo* info = nullptr) const;

    // Heap bytes the index holds, the list's own not counted.
    std::size_t MemoryBytes() const;

  private:
    struct Scan;
    bool FileEntries(const RuleList& list);
    void Candidates(Scan& scan, std::size_t name, const std::uint32_t* entries,
                    std::size_t count) const;
    void TryName(Scan& scan, std::size_t name) const;
    void Evidence(const Scan& scan, std::uint32_t entry, MatchInfo* info) const;

    const RuleList* m_list = nullptr;
    SensitiveIndex m_sameLength;
    PodArray<char> m_upper;           // upper-cased entries, NUL-separated
    PodArray<std::uint32_t> m_offset; // of each entry, by list index
    PodArray<std::uint32_t> m_labels; // of each entry, by list index
    PodArray<unsigned char> m_length; // 1 where an entry has that length
    PodArray<std::uint64_t> m_power;  // of the hash base
    KeyTable m_exact;                 // by the entry's text
    KeyTable m_skeleton;              // by its confusable skeleton
    KeyTable m_dropped;               // by its text less one character
    std::size_t m_fewestLabels = 0;
    LookalikeScoring m_scoring;
};

} // namespace pelorin

#endif // PELORIN_EXTENDED_INDEX_H
