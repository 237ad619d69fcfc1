// GramTable: the wildcard entries of a list filed by one 4-gram of theirs
// (four bytes in a row without a wildcard, letters folded), so that a scan
// tries an entry only where that 4-gram occurs in the URL. Any URL an entry
// matches holds every 4-gram of the entry as written (its "http://" form
// holds them too), so filing by one of them loses no match. Each entry is
// filed by its rarest 4-gram over the whole list, as a count sketch
// estimates: the fewer entries share a slot, the fewer a scan tries for
// nothing. A filter of the filed 4-grams turns most of a URL's away before
// the table is read.
#ifndef PELORIN_GRAM_TABLE_H
#define PELORIN_GRAM_TABLE_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "list_hash_key.h"
#include "pod_array.h"
#include "text.h"

namespace pelorin {

// A pattern's text as ForEachGram reads it: up to its NUL.
struct PatternText {
    const char* bytes;
    char At(std::size_t i) const { return bytes[i]; }
    bool End(std::size_t i) const { return bytes[i] == '\0'; }
};

// Calls visit(gram, end) with every 4-gram of text that holds no wildcard,
// folded into one number (the first byte highest), and the position of its
// last byte, in text order.
template <typename Text, typename Visit> void ForEachGram(const Text& text, Visit visit)
{
    std::uint32_t gram = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; !text.End(i); ++i) {
        const char c = text.At(i);
        if (c == '*' || c == '?') {
            run = 0;
            continue;
        }
        gram = (gram << 8) | static_cast<unsigned char>(FoldAscii(c));
        if (++run >= 4) {
            visit(gram, i);
        }
    }
}

// The 4-gram of url whose last byte is at end (3 or more), as ForEachGram
// builds it.
inline std::uint32_t FoldedGram(const SlashedText& url, std::size_t end)
{
    std::uint32_t gram = 0;
    for (std::size_t k = end - 3; k <= end; ++k) {
        gram = (gram << 8) | static_cast<unsigned char>(FoldAscii(url.At(k)));
    }
    return gram;
}

// How often each 4-gram occurs over the patterns counted, estimated by a
// sketch small enough to stay in the cache: a 4-gram's count may take in
// others', so a 4-gram may look commoner than it is, never rarer. Only the
// speed of a scan depends on the estimates, never its answer.
class GramSketch {
  public:
    // False when memory is short.
    bool Reset() { return m_counts.Reset(kCounters); }
    void Count(const char* pattern, const ListHashKey& key);
    std::uint32_t Estimate(std::uint32_t gram, const ListHashKey& key) const
    {
        return m_counts[GramHash(key, gram) & (kCounters - 1)];
    }
    void Clear() { m_counts.Clear(); }

  private:
    static constexpr std::size_t kCounters = std::size_t{1} << 16;
    PodArray<std::uint32_t> m_counts;
};

class GramTable {
  public:
    struct Slot {
        std::uint32_t gram;  // 0 for a free slot: no 4-gram of a URL's is 0
        std::uint32_t first; // the slot's entries in the list index's candidates
        std::uint32_t count;
    };

    GramTable() = default;
    ~GramTable() = default;
    GramTable(const GramTable&) = delete;
    GramTable& operator=(const GramTable&) = delete;

    // Makes the table and the filter for the nonzero 4-grams of
    // chosen[0, entries): each 4-gram's entries get places from 0 on, the
    // number of places going to used; Place(gram) then gives the next place
    // of that 4-gram's, in the order of calls. False when memory is short.
    bool Build(const PodArray<std::uint32_t>& chosen, std::size_t entries, const ListHashKey& key,
               std::uint32_t& used);
    void Clear();
    std::uint32_t Place(std::uint32_t gram, const ListHashKey& key);

    // The slot of gram, or the free slot where it would be.
    std::size_t Find(std::uint32_t gram, const ListHashKey& key) const;
    const Slot& operator[](std::size_t s) const { return m_slots[s]; }
    std::size_t Slots() const { return m_slots.Count(); }
    // Distinct 4-grams filed.
    std::size_t Grams() const { return m_grams; }
    // Two bits of each filed 4-gram's loose word, for a LooseWordFilter.
    const BitFilter& Filter() const { return m_filter; }

    std::size_t MemoryBytes() const { return m_slots.Bytes() + m_filter.Bytes(); }

  private:
    PodArray<Slot> m_slots;
    BitFilter m_filter;
    std::size_t m_grams = 0;
};

} // namespace pelorin

#endif // PELORIN_GRAM_TABLE_H
