#include "domain_index.h"

#include <algorithm>

namespace pelorin {

namespace {

// Counters of the sketch that estimates how often each key occurs.
const std::size_t kSketchSize = 1u << 16;
// Bits of the filter of filed keys per key, and at least: a scan reads it
// once per "." and "/" of the URL.
const std::size_t kFilterBitsPerKey = 16;
const std::size_t kFilterLeastBits = std::size_t{1} << 12;
const std::size_t kFilterMostBits = std::size_t{1} << 31;

std::size_t SketchPlace(std::uint64_t hash)
{
    return static_cast<std::size_t>(hash >> 32) & (kSketchSize - 1);
}

} // namespace

SegmentCoefficients MakeSegmentCoefficients(std::uint64_t seed)
{
    // splitmix64: the seed is secret, and so are the coefficients.
    SegmentCoefficients coefficients{};
    for (std::uint64_t& c : coefficients.at) {
        std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        c = z ^ (z >> 31);
    }
    return coefficients;
}

std::uint64_t SegmentHash(const SegmentCoefficients& coefficients, const char* key,
                          std::size_t length)
{
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < length; ++i) {
        hash += coefficients.at[length - 1 - i] * static_cast<unsigned char>(FoldAscii(key[i]));
    }
    return hash;
}

void SegmentIndex::Clear()
{
    m_sketch.Clear();
    m_slots.Clear();
    m_filter.Clear();
    m_filterShift = 0;
}

template <typename Visit>
void SegmentIndex::ForEachPatternKey(const char* pattern, Visit visit) const
{
    for (std::size_t q = 0; pattern[q] != '\0'; ++q) {
        if (pattern[q] == '/') {
            ForEachKeyEndingAt(m_coefficients, pattern, q, true, visit);
        }
    }
}

bool SegmentIndex::StartCounting(std::uint64_t seed)
{
    Clear();
    m_coefficients = MakeSegmentCoefficients(seed);
    return m_sketch.Reset(kSketchSize);
}

void SegmentIndex::Count(const char* pattern)
{
    ForEachPatternKey(pattern, [&](std::uint64_t hash) { ++m_sketch[SketchPlace(hash)]; });
}

bool SegmentIndex::Rarest(const char* pattern, std::uint64_t& hash, std::uint32_t& count) const
{
    bool found = false;
    ForEachPatternKey(pattern, [&](std::uint64_t key) {
        const std::uint32_t n = m_sketch[SketchPlace(key)];
        if (!found || n < count) {
            found = true;
            hash = key;
            count = n;
        }
    });
    return found;
}

bool SegmentIndex::File(const PodArray<std::uint64_t>& filed, std::size_t entries,
                        std::uint32_t first, std::uint32_t& used)
{
    used = 0;
    std::size_t keys = 0;
    {
        PodArray<std::uint64_t> sorted;
        if (!sorted.Reset(entries)) {
            return false;
        }
        std::copy(filed.Data(), filed.Data() + entries, sorted.Data());
        std::sort(sorted.Data(), sorted.Data() + entries);
        for (std::size_t e = 0; e < entries; ++e) {
            keys += sorted[e] != 0 && (e == 0 || sorted[e] != sorted[e - 1]) ? 1u : 0u;
        }
    }
    if (keys == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(keys);
    std::size_t bits = kFilterLeastBits;
    while (bits < keys * kFilterBitsPerKey && bits < kFilterMostBits) {
        bits *= 2;
    }
    m_filterShift = 32;
    for (std::size_t words = bits / 32; words > 1; words /= 2) {
        --m_filterShift;
    }
    if (size == 0 || !m_slots.Reset(size) || !m_filter.Reset(bits / 32)) {
        return false;
    }
    for (std::size_t e = 0; e < entries; ++e) {
        if (filed[e] == 0) {
            continue;
        }
        Slot& slot = m_slots[Find(filed[e])];
        slot.hash = filed[e];
        ++slot.count;
        m_filter[FilterWord(filed[e])] |= FilterBits(filed[e]);
    }
    std::uint32_t next = first;
    for (std::size_t s = 0; s < size; ++s) {
        const std::uint32_t count = m_slots[s].count;
        m_slots[s].first = next;
        next += count;
    }
    used = next - first;
    return true;
}

std::uint32_t SegmentIndex::Place(std::uint64_t hash)
{
    return m_slots[Find(hash)].first++;
}

void SegmentIndex::Placed()
{
    for (std::size_t s = 0; s < m_slots.Count(); ++s) {
        m_slots[s].first -= m_slots[s].count;
    }
}

} // namespace pelorin
