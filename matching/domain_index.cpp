#include "domain_index.h"

#include <cstring>

#include "bit_filter.h"

namespace pelorin {

namespace {

// The least bits of the filter of filed keys: a scan reads it once per "."
// and "/" of the URL.
const std::size_t kFilterLeastBits = std::size_t{1} << 12;

// The lengths tail keys are cut to where they can be: a scan probes each
// length filed once per "/" it walks back from.
const std::size_t kTailLengths[] = {8, 10, 12, 14, 16, 20, 24, 32, 48, 64};
// How many times commoner than the run an entry is filed by the runs of a
// cut tail key may be, a few counts of the sketch's noise aside.
const std::uint32_t kTailCommoner = 8;

// The longest of kTailLengths up to most, or most itself when it is shorter
// than them all.
std::size_t TailLength(std::size_t most)
{
    std::size_t length = most;
    for (std::size_t tail : kTailLengths) {
        length = tail <= most ? tail : length;
    }
    return length;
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
    for (std::size_t distance = 0; distance < length; ++distance) {
        hash += coefficients.at[distance] *
                static_cast<unsigned char>(FoldAscii(key[length - 1 - distance]));
    }
    return hash;
}

void SegmentIndex::Clear()
{
    m_slots.Clear();
    m_placed.Clear();
    m_filter.Clear();
    m_tails.Clear();
    m_filterShift = 0;
    m_longest = 0;
    m_tailLengths = 0;
}

bool SegmentIndex::Prepare(std::uint64_t seed)
{
    Clear();
    m_coefficients = MakeSegmentCoefficients(seed);
    return m_tails.Reset((std::size_t{1} << 12) / 32);
}

bool SegmentIndex::KeyHolding(const char* pattern, std::size_t gramEnd, const std::uint32_t* counts,
                              std::uint64_t& hash)
{
    // The key ends at the first "/" from the four bytes on, if no wildcard
    // comes first.
    std::size_t slash = gramEnd;
    while (pattern[slash] != '/') {
        if (pattern[slash] == '\0' || pattern[slash] == '*' || pattern[slash] == '?') {
            return false;
        }
        ++slash;
    }
    std::size_t found = 0;
    ForEachKeyEndingAt<true>(m_coefficients, pattern, slash, kSegmentKeyMost, 0,
                             [&](std::uint64_t key, std::size_t length, bool) {
                                 // It starts at slash + 1 - length, which is -1
                                 // for the "/" read before the pattern.
                                 if (slash + 4 <= gramEnd + length) {
                                     hash = key;
                                     found = length;
                                 }
                             });
    if (found == 0) {
        // No "." or "/" comes before the four bytes in their run: the tail
        // key from the run's start, or from as far back as a key reaches.
        std::size_t start = slash + 1 > kSegmentKeyMost ? slash + 1 - kSegmentKeyMost : 0;
        for (std::size_t i = gramEnd - 3; i > start; --i) {
            if (pattern[i - 1] == '*' || pattern[i - 1] == '?') {
                start = i;
                break;
            }
        }
        if (start + 3 > gramEnd || std::memchr(pattern + start, '/', slash - start) != nullptr) {
            return false;
        }
        // The last bytes of the run, cut to one of the lengths scans share,
        // unless all the runs they hold are many times commoner than the one
        // the entry is filed by: no key then has many more entries than that
        // run would have had.
        found = TailLength(slash + 1 - start);
        std::uint32_t rarest = counts[slash];
        for (std::size_t e = slash + 4 - found; e < slash; ++e) {
            rarest = counts[e] < rarest ? counts[e] : rarest;
        }
        if (rarest / kTailCommoner > counts[gramEnd] + kTailCommoner) {
            found = slash + 1 - start;
        }
        hash = SegmentHash(m_coefficients, pattern + slash + 1 - found, found);
        // start + 3 <= gramEnd <= slash: found is 4 to 64.
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        m_tailLengths |= std::uint64_t{1} << (found - 1);
    }
    m_longest = found > m_longest ? found : m_longest;
    const std::size_t tail = Tail(pattern, slash);
    m_tails[tail / 32] |= 1u << (tail % 32);
    return true;
}

bool SegmentIndex::File(const PodArray<std::uint64_t>& filed, std::size_t entries,
                        std::uint32_t first, std::uint32_t& used)
{
    used = 0;
    // Distinct keys, counted in a table as large as the entries need at
    // most, and then let go.
    std::size_t keys = 0;
    {
        std::size_t nonzero = 0;
        for (std::size_t e = 0; e < entries; ++e) {
            nonzero += filed[e] != 0 ? 1u : 0u;
        }
        PodArray<std::uint32_t> seen;
        const std::size_t size = HashTableSize(nonzero);
        if (size == 0 || !seen.Reset(size)) {
            return false;
        }
        for (std::size_t e = 0; e < entries; ++e) {
            if (filed[e] == 0) {
                continue;
            }
            std::size_t slot = static_cast<std::size_t>(filed[e] >> 32) & (size - 1);
            while (seen[slot] != 0 && seen[slot] != Check(filed[e])) {
                slot = (slot + 1) & (size - 1);
            }
            keys += seen[slot] == 0 ? 1u : 0u;
            seen[slot] = Check(filed[e]);
        }
    }
    if (keys == 0) {
        m_tails.Clear();
        return true;
    }
    const std::size_t size = HashTableSize(keys);
    if (size == 0 || !m_slots.Reset(size + 1) || !m_placed.Reset(size) ||
        !ResetBitFilter(keys, kFilterLeastBits, m_filter, m_filterShift)) {
        return false;
    }
    for (std::size_t e = 0; e < entries; ++e) {
        if (filed[e] == 0) {
            continue;
        }
        const std::size_t s = Find(filed[e]);
        m_slots[s].check = Check(filed[e]);
        ++m_placed[s];
        m_filter[FilterWord(filed[e])] |= FilterBits(filed[e]);
    }
    std::uint32_t next = first;
    for (std::size_t s = 0; s < size; ++s) {
        m_slots[s].first = next;
        next += m_placed[s];
        m_placed[s] = 0;
    }
    m_slots[size].first = next;
    used = next - first;
    return true;
}

std::uint32_t SegmentIndex::Place(std::uint64_t hash)
{
    const std::size_t s = Find(hash);
    return m_slots[s].first + m_placed[s]++;
}

void SegmentIndex::Placed()
{
    m_placed.Clear();
}

} // namespace pelorin
