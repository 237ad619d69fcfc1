// The default lookalike test prepared: sensitive entries by length, with a distance bounded by the
// cutoff.
#include "sensitive_index.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "key_slots.h"
#include "lookalike.h"
#include "text.h"

namespace pelorin {

namespace {

// Sums bytes by their low five bits, so "A" (65) and "a" (97) share count 1, and so does "!" (33).
// Such meetings can only hide a difference between two texts, never add one, which CountsWithin
// relies on.
ByteCounts CountBytes(const char* text, std::size_t length)
{
    ByteCounts counts = {};
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char& count = counts.count[static_cast<unsigned char>(text[i]) & 31];
        // Stops at 255, as wrapping to 0 would show a surplus that is not there and drop an entry
        // that matches.
        count = static_cast<unsigned char>(count == 255 ? 255 : count + 1);
    }
    return counts;
}

// Every edit moves at most one count down, so what a has over b shrinks by
// at most one per edit on the way to b; capping the counts only lowers it.
bool CountsWithin(const ByteCounts& a, const ByteCounts& b, int cutoff)
{
    // Byte-wide saturating differences, which compilers turn into vector code.
    unsigned surplus = 0;
    // One direction is enough: FirstOfLength compares texts of equal length, where a surplus on
    // one side is matched by a lack on the other. "PAYPAL" against "PAYPA1" gives 1, for the "L".
    for (std::size_t c = 0; c < 32; ++c) {
        const unsigned char x = a.count[c];
        const unsigned char y = b.count[c];
        surplus += static_cast<unsigned char>(x > y ? x - y : 0);
    }
    // The cutoff must not be negative, since the cast would make it huge and let every entry
    // through.
    return surplus <= static_cast<unsigned>(cutoff);
}

// FNV-1a over the letters folded: equal entries, letter case aside, share it.
std::uint64_t FoldedTextHash(const char* text, std::size_t length)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (std::size_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(FoldAscii(text[i]))) * 0x100000001B3ULL;
    }
    return hash;
}

// Reads length bytes of both texts, so the caller compares their lengths first.
bool SameFolded(const char* a, const char* b, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Fills firsts with list positions in ascending order, which SlotOf's binary search later depends
// on. After false, firsts may hold only part of them.
bool FirstOfEachEntry(const RuleList& list, std::size_t maxLength, PodArray<std::uint32_t>& firsts)
{
    firsts.Clear();
    BuildMap seen;
    // Positions are stored in 32 bits, so a longer list is refused.
    if (list.Count() >= 0xFFFFFFFFu || !seen.Reset(list.Count())) {
        return false;
    }
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (length > maxLength) {
            continue;
        }
        bool added = false;
        const std::uint32_t entry = static_cast<std::uint32_t>(i);
        const std::uint32_t first =
            seen.FindOrAdd(FoldedTextHash(list.At(i), length), entry, &added);
        // Two texts of one hash that differ are both kept.
        const bool copy = !added && list.LengthAt(first) == length &&
                          SameFolded(list.At(first), list.At(i), length);
        if (!copy && !firsts.Append(&entry, 1)) {
            return false;
        }
    }
    return true;
}

void SensitiveIndex::Clear()
{
    m_list = nullptr;
    m_upper.Clear();
    m_offset.Clear();
    m_entry.Clear();
    m_start.Clear();
    m_counts.Clear();
}

// Keeps a pointer to list, from which Match copies the matched text: list must outlive the index
// and stay unchanged. On failure the index is left empty, and Match then finds nothing.
bool SensitiveIndex::Build(const RuleList& list)
{
    Clear();
    // Entries longer than any host never match and are left out.
    PodArray<std::uint32_t> firsts;
    if (!FirstOfEachEntry(list, kMaxHostLength, firsts)) {
        return false;
    }
    const std::size_t kept = firsts.Count();
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < kept; ++k) {
        // One byte more for the terminator copied along with each entry.
        bytes += list.LengthAt(firsts[k]) + 1;
    }
    if (bytes >= 0xFFFFFFFFu || !m_upper.Reset(bytes) || !m_offset.Reset(kept) ||
        !m_entry.Reset(kept) || !m_counts.Reset(kept) || !m_start.Reset(kMaxHostLength + 2)) {
        Clear();
        return false;
    }
    m_list = &list;
    for (std::size_t k = 0; k < kept; ++k) {
        // Counted one place up, so that the sums below turn counts into starts. Lengths 3, 5, 3
        // give m_start[4] = 2 and m_start[6] = 1, then starts of 0 for length 3 and 2 for length
        // 5.
        ++m_start[list.LengthAt(firsts[k]) + 1];
    }
    for (std::size_t length = 1; length < m_start.Count(); ++length) {
        m_start[length] += m_start[length - 1];
    }
    // Counting sort by length: each length's entries keep list order.
    std::size_t used = 0;
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t i = firsts[k];
        const std::size_t length = list.LengthAt(i);
        const std::uint32_t slot = m_start[length]++;
        m_offset[slot] = static_cast<std::uint32_t>(used);
        m_entry[slot] = static_cast<std::uint32_t>(i);
        std::memcpy(m_upper.Data() + used, list.At(i), length + 1);
        UpperAscii(m_upper.Data() + used, length);
        m_counts[slot] = CountBytes(m_upper.Data() + used, length);
        used += length + 1;
    }
    // Each start has moved to the next length's start; move them back.
    for (std::size_t length = m_start.Count() - 1; length > 0; --length) {
        // Runs downwards so that each value is read before it is overwritten.
        m_start[length] = m_start[length - 1];
    }
    m_start[0] = 0;
    return true;
}

// Returns the first entry in list order within the cutoff, not the nearest one. The host must be
// in upper case like the stored copies, and the index built, as m_start is read unchecked. The
// cheap count test comes first, to spare calls of accept and TestLookalike.
std::uint32_t SensitiveIndex::FirstOfLength(const char* upperHost, std::size_t length,
                                            int maxDistance, EntryFilter accept,
                                            const void* context, MatchInfo* info) const
{
    const ByteCounts hostCounts = CountBytes(upperHost, length);
    for (std::uint32_t k = m_start[length]; k < m_start[length + 1]; ++k) {
        if (!CountsWithin(hostCounts, m_counts[k], maxDistance) ||
            (accept != nullptr && !accept(m_entry[k], k, context))) {
            continue;
        }
        const LookalikeOutcome outcome =
            TestLookalike(upperHost, length, m_upper.Data() + m_offset[k], length, maxDistance);
        if (outcome.failed != LOOKALIKE_PASSES) {
            continue;
        }
        if (info != nullptr) {
            info->distance = outcome.distance;
            info->score = outcome.score;
        }
        return m_entry[k];
    }
    return kNoEntry;
}

// Only entries exactly as long as the host are tried. The buffer and info are written only on a
// match.
int SensitiveIndex::Match(const char* url, char* buffer, int maxDistance, MatchInfo* info) const
{
    assert(url != nullptr && maxDistance <= kMaxEditCutoff);
    if (m_list == nullptr || maxDistance < 1) {
        return 0;
    }
    char host[kHostBufferSize];
    const int hostLength = ExtractHost(url, host);
    if (hostLength == kNoHost) {
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(hostLength);
    UpperAscii(host, length);
    const std::uint32_t entry = FirstOfLength(host, length, maxDistance, nullptr, nullptr, info);
    if (entry == kNoEntry) {
        return 0;
    }
    // Copies the entry as the list spells it, not the upper-case copy; its length equals the
    // host's.
    CopyMatchedRule(buffer, m_list->At(entry), length);
    if (info != nullptr) {
        info->index = entry;
    }
    return 1;
}

// Turns a list position back into the slot that accept is given. The entry must be one that Build
// kept, of this length: a repeat it left out has no slot.
std::uint32_t SensitiveIndex::SlotOf(std::uint32_t entry, std::size_t length) const
{
    // Within one length the entries keep list order.
    const std::uint32_t* begin = m_entry.Data() + m_start[length];
    const std::uint32_t* end = m_entry.Data() + m_start[length + 1];
    const std::uint32_t* found = std::lower_bound(begin, end, entry);
    assert(found != end && *found == entry);
    return static_cast<std::uint32_t>(found - m_entry.Data());
}

std::size_t SensitiveIndex::MemoryBytes() const
{
    return m_upper.Bytes() + m_offset.Bytes() + m_entry.Bytes() + m_start.Bytes() +
           m_counts.Bytes();
}

} // namespace pelorin
