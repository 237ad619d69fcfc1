// The segment keys of wildcard entries: choosing each entry's key, and filing the keys in their
// table and filters.
#include "segment_index.h"

#include <cstring>

namespace pelorin {

namespace {

// The least bits of the filter of filed keys: a scan reads it once per "."
// and "/" of the URL.
const std::size_t kFilterLeastBits = std::size_t{1} << 12;

// The bits of the filter of key ends, by the keys filed, two or more a
// key, within what stays in the cache: a scan reads it once per "/" of the
// URL.
const std::size_t kTailLeastBits = std::size_t{1} << 12;
const std::size_t kTailMostBits = std::size_t{1} << 15;

// The lengths tail keys are cut to where they can be: a scan probes each
// length filed once per "/" it walks back from.
const std::size_t kTailLengths[] = {8, 10, 12, 14, 16, 20, 24, 32, 48, 64};
// How many times commoner than the 4-gram an entry would be filed by the 4-grams
// of the key it is filed by instead may be, a few counts of the sketch's
// noise aside.
const std::uint32_t kKeyCommoner = 8;

// Whether 4-grams counted held are about as rare as those counted rarest.
bool AboutAsRare(std::uint32_t held, std::uint32_t rarest)
{
    return held / kKeyCommoner <= rarest + kKeyCommoner;
}

// The least count of the 4-grams a key of length bytes that ends at slash
// holds, by counts[e] for the 4-gram that ends at e.
std::uint32_t RarestHeld(const std::uint32_t* counts, std::size_t slash, std::size_t length)
{
    std::uint32_t rarest = counts[slash];
    for (std::size_t e = slash + 4 > length ? slash + 4 - length : 0; e < slash; ++e) {
        rarest = counts[e] < rarest ? counts[e] : rarest;
    }
    return rarest;
}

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
                KeyByte(static_cast<unsigned char>(key[length - 1 - distance]));
    }
    return hash;
}

void SegmentIndex::Clear()
{
    m_slots.Clear();
    m_placed.Clear();
    m_filter.Clear();
    m_tails.Clear();
    m_longest = 0;
    m_tailLengths = 0;
}

bool SegmentIndex::Prepare(std::uint64_t seed, std::size_t entries)
{
    Clear();
    m_coefficients = MakeSegmentCoefficients(seed);
    return m_tails.Reset(entries, kTailLeastBits, kTailMostBits, 2);
}

bool SegmentIndex::FindKey(const char* pattern, std::size_t gramEnd, const std::uint32_t* counts,
                           FoundKey& key) const
{
    // The key ends at the first "/" from the 4-gram on, if no wildcard
    // comes first; a key that holds them ends within reach.
    std::size_t slash = gramEnd;
    while (pattern[slash] != '/') {
        if (pattern[slash] == '\0' || pattern[slash] == '*' || pattern[slash] == '?' ||
            slash + 4 >= gramEnd + kSegmentKeyMost) {
            return false;
        }
        ++slash;
    }
    key = FoundKey{0, 0, slash, true};
    ForEachKeyEndingAt<true>(m_coefficients, pattern, slash, kSegmentKeyMost, 0,
                             [&](std::uint64_t hash, std::size_t length, bool) {
                                 // It starts at slash + 1 - length, which is -1
                                 // for the "/" read before the pattern.
                                 if (slash + 4 <= gramEnd + length) {
                                     key.hash = hash;
                                     key.length = length;
                                 }
                             });
    if (key.length != 0) {
        return true;
    }
    // No "." or "/" comes before the 4-gram in its run: the tail key
    // from the run's start, or from as far back as a key reaches.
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
    // unless all the 4-grams they hold are many times commoner than the one
    // the entry is filed by: no key then has many more entries than that
    // 4-gram would have had.
    key.length = TailLength(slash + 1 - start);
    if (!AboutAsRare(RarestHeld(counts, slash, key.length), counts[gramEnd])) {
        key.length = slash + 1 - start;
    }
    key.hash = SegmentHash(m_coefficients, pattern + slash + 1 - key.length, key.length);
    key.delimited = false;
    return true;
}

void SegmentIndex::Hold(const char* pattern, const FoundKey& key)
{
    if (!key.delimited) {
        // A tail key is 4 to kSegmentKeyMost bytes long.
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        m_tailLengths |= std::uint64_t{1} << (key.length - 1);
    }
    m_longest = key.length > m_longest ? key.length : m_longest;
    m_tails.AddOne(TailHash(Ends(pattern, key.slash)));
}

bool SegmentIndex::KeyHolding(const char* pattern, std::size_t gramEnd, const std::uint32_t* counts,
                              std::uint64_t& hash)
{
    FoundKey key{};
    if (!FindKey(pattern, gramEnd, counts, key)) {
        // The longest key at each "/" that ends a 4-gram (none ends before the
        // fourth byte), and of those the one whose 4-grams are rarest, if
        // they are about as rare as the 4-gram asked for.
        std::uint32_t best = 0;
        for (std::size_t slash = 0; pattern[slash] != '\0'; ++slash) {
            FoundKey found{};
            if (pattern[slash] != '/' || counts[slash] == kNoRunCount ||
                !FindKey(pattern, slash, counts, found)) {
                continue;
            }
            const std::uint32_t rarest = RarestHeld(counts, slash, found.length);
            if (key.length == 0 || rarest < best) {
                key = found;
                best = rarest;
            }
        }
        if (key.length == 0 || !AboutAsRare(best, counts[gramEnd])) {
            return false;
        }
    }
    Hold(pattern, key);
    hash = key.hash;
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
            const std::uint32_t check = Check(filed[e]);
            const std::size_t slot =
                ProbeSlot(static_cast<std::size_t>(filed[e] >> 32), size - 1,
                          [&](std::size_t s) { return seen[s] == 0 || seen[s] == check; });
            keys += seen[slot] == 0 ? 1u : 0u;
            seen[slot] = check;
        }
    }
    if (keys == 0) {
        m_tails.Clear();
        return true;
    }
    const std::size_t size = HashTableSize(keys);
    if (size == 0 || !m_slots.Reset(size + 1) || !m_placed.Reset(size) ||
        !m_filter.Reset(keys, kFilterLeastBits)) {
        return false;
    }
    for (std::size_t e = 0; e < entries; ++e) {
        if (filed[e] == 0) {
            continue;
        }
        const std::size_t s = Find(filed[e]);
        m_slots[s].check = Check(filed[e]);
        ++m_placed[s];
        m_filter.Add(static_cast<std::uint32_t>(filed[e] >> 32),
                     BitFilter::TwoBits(static_cast<std::uint32_t>(filed[e])));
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

} // namespace pelorin
