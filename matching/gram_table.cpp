// Filing wildcard entries by their rarest 4-gram: the count sketch and the table of 4-grams.
#include "gram_table.h"

#include <algorithm>
#include <cstring>

#include "hash_table.h"
#include "loose_word.h"

namespace pelorin {

namespace {

// The least bits of the filter of filed 4-grams, which a scan reads every
// few URL bytes.
const std::size_t kFilterLeastBits = std::size_t{1} << 16;

// A folded 4-gram's loose word: folding only clears bit 5 of a letter,
// which the loose word clears of every byte.
std::uint32_t LooseWordOf(std::uint32_t gram)
{
    return (gram >> 24 | (gram >> 8 & 0xFF00u) | (gram << 8 & 0xFF0000u) | gram << 24) &
           0xDFDFDFDFu;
}

} // namespace

void GramSketch::Count(const char* pattern, const ListHashKey& key)
{
    ForEachGram(PatternText{pattern}, [&](std::uint32_t gram, std::size_t) {
        ++m_counts[GramHash(key, gram) & (kCounters - 1)];
    });
}

void GramTable::Clear()
{
    m_slots.Clear();
    m_filter.Clear();
    m_grams = 0;
}

std::size_t GramTable::Find(std::uint32_t gram, const ListHashKey& key) const
{
    return ProbeSlot(GramHash(key, gram), m_slots.Count() - 1, [&](std::size_t s) {
        return m_slots[s].gram == 0 || m_slots[s].gram == gram;
    });
}

bool GramTable::Build(const PodArray<std::uint32_t>& chosen, std::size_t entries,
                      const ListHashKey& key, std::uint32_t& used)
{
    Clear();
    used = 0;
    // One slot per distinct 4-gram: the forms of one domain mostly share
    // theirs.
    {
        PodArray<std::uint32_t> sorted;
        if (!sorted.Reset(entries)) {
            return false;
        }
        std::memcpy(sorted.Data(), chosen.Data(), entries * sizeof(std::uint32_t));
        std::sort(sorted.Data(), sorted.Data() + entries);
        for (std::size_t e = 0; e < entries; ++e) {
            m_grams += sorted[e] != 0 && (e == 0 || sorted[e] != sorted[e - 1]) ? 1u : 0u;
        }
    }
    if (m_grams == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(m_grams);
    if (size == 0 || !m_slots.Reset(size) || !m_filter.Reset(m_grams, kFilterLeastBits)) {
        Clear();
        return false;
    }
    for (std::size_t e = 0; e < entries; ++e) {
        if (chosen[e] != 0) {
            Slot& slot = m_slots[Find(chosen[e], key)];
            slot.gram = chosen[e];
            ++slot.count;
        }
    }
    const LooseWordFilter filter(m_filter, key);
    for (std::size_t s = 0; s < size; ++s) {
        Slot& slot = m_slots[s];
        slot.first = used;
        used += slot.count;
        slot.count = 0;
        if (slot.gram != 0) {
            filter.AddTo(m_filter, LooseWordOf(slot.gram));
        }
    }
    return true;
}

std::uint32_t GramTable::Place(std::uint32_t gram, const ListHashKey& key)
{
    Slot& slot = m_slots[Find(gram, key)];
    return slot.first + slot.count++;
}

} // namespace pelorin
