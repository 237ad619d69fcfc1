#include "list_index.h"

#include <cassert>
#include <cstring>

#include "text.h"
#include "wildcard.h"

namespace pelorin {

namespace {

const std::uint32_t kNoEntry = 0xFFFFFFFFu;
// Bits of the filter of filed runs per wildcard entry, and at least.
const std::size_t kFilterBitsPerEntry = 64;
const std::size_t kFilterLeastBits = 1u << 16;
// Visits to one slot in one scan that look for the filed run where its four
// bytes occur; the visit after them tries the slot's entries outright.
const std::uint32_t kLocalVisits = 8;
// Counters of the sketch that estimates how often each run occurs.
const std::size_t kSketchSize = 1u << 16;
// Places in a scan's memory of the slots it visited and of the entries it
// tried: a few cache lines on the caller's stack, whatever the list.
const std::size_t kSeenSlots = 64;
const std::size_t kTriedCandidates = 256;

bool IsWildcard(char c)
{
    return c == '*' || c == '?';
}

bool IsLiteral(const char* entry, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (IsWildcard(entry[i])) {
            return false;
        }
    }
    return true;
}

// FNV-1a over the folded bytes, from the last to the first, so that the
// hash of the text after "http://" falls out of the hash of the whole.
struct BackwardHash {
    std::uint32_t whole = 2166136261u;
    std::uint32_t afterPrefix = 2166136261u;
};

BackwardHash HashFolded(const SlashedText& text)
{
    BackwardHash hash;
    for (std::size_t i = text.size; i-- > 0;) {
        hash.whole = (hash.whole ^ static_cast<unsigned char>(FoldAscii(text.At(i)))) * 16777619u;
        if (i == kHttpPrefixLength) {
            hash.afterPrefix = hash.whole;
        }
    }
    return hash;
}

bool StartsWithHttp(const SlashedText& text)
{
    if (text.size < kHttpPrefixLength) {
        return false;
    }
    for (std::size_t i = 0; i < kHttpPrefixLength; ++i) {
        if (FoldAscii(text.At(i)) != FoldAscii(kHttpPrefix[i])) {
            return false;
        }
    }
    return true;
}

// Whether text from offset on equals key, letter case aside.
bool SameFolded(const SlashedText& key, const SlashedText& text, std::size_t offset)
{
    if (text.size - offset != key.size) {
        return false;
    }
    for (std::size_t i = 0; i < key.size; ++i) {
        if (FoldAscii(key.At(i)) != FoldAscii(text.At(offset + i))) {
            return false;
        }
    }
    return true;
}

// Calls visit with every run of four bytes that holds no wildcard, folded
// into one number, and the position of its last byte, in text order.
template <typename Text, typename Visit> void ForEachGram(const Text& text, Visit visit)
{
    std::uint32_t gram = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; !text.End(i); ++i) {
        const char c = text.At(i);
        if (IsWildcard(c)) {
            run = 0;
            continue;
        }
        gram = (gram << 8) | static_cast<unsigned char>(FoldAscii(c));
        if (++run >= 4) {
            visit(gram, i);
        }
    }
}

// A pattern's text as a Text for ForEachGram.
struct PatternText {
    const char* bytes;
    char At(std::size_t i) const { return bytes[i]; }
    bool End(std::size_t i) const { return bytes[i] == '\0'; }
};

// Murmur3's finaliser: runs that differ in one byte land far apart.
std::size_t GramHash(std::uint32_t gram)
{
    std::uint32_t h = gram;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The top bits of a multiplication: one step per URL byte.
std::size_t FilterBit(std::uint32_t gram, unsigned shift)
{
    return (gram * 0x9E3779B1u) >> shift;
}

// The slot of gram in an open table, or the free slot where it belongs.
std::size_t FindGram(const PodArray<ListIndex::GramSlot>& table, std::uint32_t gram)
{
    const std::size_t mask = table.Count() - 1;
    std::size_t slot = GramHash(gram) & mask;
    while (table[slot].gram != 0 && table[slot].gram != gram) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

} // namespace

// What one scan keeps for itself, on its caller's stack: the best entry so
// far, and which slots it visited how often and which entries it tried, in
// small direct-mapped caches. A mark that loses its place to another only
// makes the scan visit or try again, which costs time and never changes the
// answer; the index itself is never written while it is read.
struct ListIndex::ScanState {
    std::uint32_t best = kNoEntry;
    int form = MATCH_AS_WRITTEN;
    bool marked = false;                   // whether the caches have been cleared for this scan
    std::uint32_t slot[kSeenSlots];        // slot + 1; 0 for none
    std::uint32_t visits[kSeenSlots];      // of that slot
    std::uint32_t tried[kTriedCandidates]; // candidate + 1; 0 for none

    // Clears the caches on first use: most scans never visit a slot.
    void Mark()
    {
        if (!marked) {
            std::memset(slot, 0, sizeof(slot));
            std::memset(tried, 0, sizeof(tried));
            marked = true;
        }
    }

    // How often the scan has now visited slot s, this visit counted.
    std::uint32_t Visit(std::size_t s)
    {
        const std::size_t place = s % kSeenSlots;
        if (slot[place] != s + 1) {
            slot[place] = static_cast<std::uint32_t>(s + 1);
            visits[place] = 0;
        }
        return ++visits[place];
    }

    // Whether candidate c is new to the scan; it is marked tried.
    bool FirstTry(std::size_t c)
    {
        std::uint32_t& mark = tried[c % kTriedCandidates];
        if (mark == c + 1) {
            return false;
        }
        mark = static_cast<std::uint32_t>(c + 1);
        return true;
    }
};

void ListIndex::Clear()
{
    m_list = nullptr;
    m_literals.Clear();
    m_forms.Clear();
    m_grams.Clear();
    m_candidates.Clear();
    m_alwaysFirst = 0;
    m_gramFilter.Clear();
    m_longestLiteral = 0;
    m_filterShift = 0;
}

bool ListIndex::Build(const RuleList& list)
{
    Clear();
    if (list.Count() >= kNoEntry) {
        return false;
    }
    m_list = &list;
    std::size_t literals = 0;
    std::size_t formBytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (IsLiteral(list.At(i), length)) {
            ++literals;
            continue;
        }
        // Offsets into the forms are 32 bits wide.
        formBytes += kHttpPrefixLength + length + 2;
        if (formBytes >= kNoEntry) {
            Clear();
            return false;
        }
    }
    if (!BuildLiterals(literals) || !BuildWildcards(list.Count() - literals, formBytes)) {
        Clear();
        return false;
    }
    return true;
}

bool ListIndex::BuildLiterals(std::size_t literals)
{
    if (literals == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(literals);
    if (size == 0 || !m_literals.Reset(size)) {
        return false;
    }
    const RuleList& list = *m_list;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const SlashedText key(list.At(i), list.LengthAt(i));
        if (!IsLiteral(key.bytes, key.length)) {
            continue;
        }
        m_longestLiteral = key.size > m_longestLiteral ? key.size : m_longestLiteral;
        const std::uint32_t hash = HashFolded(key).whole;
        std::size_t slot = hash & (size - 1);
        // An equal key already filed has a smaller index, which wins.
        while (m_literals[slot].entry != 0 &&
               !(m_literals[slot].hash == hash &&
                 SameFolded(SlashedText(list.At(m_literals[slot].entry - 1),
                                        list.LengthAt(m_literals[slot].entry - 1)),
                            key, 0))) {
            slot = (slot + 1) & (size - 1);
        }
        if (m_literals[slot].entry == 0) {
            m_literals[slot] = LiteralSlot{hash, static_cast<std::uint32_t>(i + 1)};
        }
    }
    return true;
}

bool ListIndex::BuildWildcards(std::size_t wildcards, std::size_t formBytes)
{
    if (wildcards == 0) {
        return true;
    }
    const RuleList& list = *m_list;
    PodArray<std::uint32_t> chosen;
    // Every wildcard entry has a form of at least "http://" and "/".
    if (formBytes == 0 || !m_forms.Reset(formBytes) || !m_candidates.Reset(wildcards) ||
        !chosen.Reset(wildcards)) {
        return false;
    }
    std::size_t used = 0;
    for (std::size_t i = 0, w = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (IsLiteral(list.At(i), length)) {
            continue;
        }
        m_candidates[w++] =
            Candidate{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(used), 0, 0, 0};
        char* form = m_forms.Data() + used;
        std::memcpy(form, kHttpPrefix, kHttpPrefixLength);
        std::memcpy(form + kHttpPrefixLength, list.At(i), length);
        used += kHttpPrefixLength + length;
        if (!EndsWithSlash(list.At(i), length)) {
            m_forms[used++] = '/';
        }
        m_forms[used++] = '\0';
    }
    // How often each run occurs over all entries, estimated by a sketch
    // small enough to stay in the cache: a run's count may take in others',
    // so a run may look commoner than it is, never rarer. Only the speed of
    // a scan depends on the choice, never its answer.
    PodArray<std::uint32_t> sketch;
    if (!sketch.Reset(kSketchSize)) {
        return false;
    }
    for (std::size_t w = 0; w < wildcards; ++w) {
        const PatternText pattern{m_forms.Data() + m_candidates[w].form + kHttpPrefixLength};
        ForEachGram(pattern, [&](std::uint32_t gram, std::size_t) {
            ++sketch[GramHash(gram) & (kSketchSize - 1)];
        });
    }
    // Each entry is filed under its rarest run, which any URL it matches
    // holds (either form holds the runs of the form as written).
    for (std::size_t w = 0; w < wildcards; ++w) {
        const PatternText pattern{m_forms.Data() + m_candidates[w].form + kHttpPrefixLength};
        std::uint32_t rarest = 0;
        std::uint32_t rarestCount = 0;
        Candidate& candidate = m_candidates[w];
        ForEachGram(pattern, [&](std::uint32_t gram, std::size_t end) {
            const std::uint32_t count = sketch[GramHash(gram) & (kSketchSize - 1)];
            if (rarest == 0 || count < rarestCount) {
                rarest = gram;
                rarestCount = count;
                candidate.gramEnd = static_cast<std::uint32_t>(end);
            }
        });
        chosen[w] = rarest;
        // The whole run that holds the chosen four bytes.
        std::uint32_t start = candidate.gramEnd;
        while (start > 0 && !IsWildcard(pattern.bytes[start - 1])) {
            --start;
        }
        std::uint32_t end = candidate.gramEnd;
        while (pattern.bytes[end] != '\0' && !IsWildcard(pattern.bytes[end])) {
            ++end;
        }
        candidate.runStart = start;
        candidate.runEnd = end;
    }
    sketch.Clear();
    return FileWildcards(chosen, wildcards);
}

bool ListIndex::FileWildcards(const PodArray<std::uint32_t>& chosen, std::size_t wildcards)
{
    const std::size_t size = HashTableSize(wildcards);
    std::size_t bits = kFilterLeastBits;
    m_filterShift = 16;
    while (bits < wildcards * kFilterBitsPerEntry && m_filterShift > 2) {
        bits *= 2;
        --m_filterShift;
    }
    PodArray<Candidate> filed;
    if (size == 0 || !m_grams.Reset(size) || !m_gramFilter.Reset(bits / 32) ||
        !filed.Reset(wildcards)) {
        return false;
    }
    for (std::size_t w = 0; w < wildcards; ++w) {
        if (chosen[w] == 0) {
            continue;
        }
        GramSlot& slot = m_grams[FindGram(m_grams, chosen[w])];
        slot.gram = chosen[w];
        ++slot.count;
        const std::size_t bit = FilterBit(chosen[w], m_filterShift);
        m_gramFilter[bit / 32] |= 1u << (bit % 32);
    }
    std::uint32_t next = 0;
    for (std::size_t s = 0; s < size; ++s) {
        m_grams[s].first = next;
        next += m_grams[s].count;
        m_grams[s].count = 0;
    }
    m_alwaysFirst = next;
    // In list order, so that each slot's entries ascend.
    for (std::size_t w = 0; w < wildcards; ++w) {
        if (chosen[w] == 0) {
            filed[next++] = m_candidates[w];
            continue;
        }
        GramSlot& slot = m_grams[FindGram(m_grams, chosen[w])];
        filed[slot.first + slot.count++] = m_candidates[w];
    }
    std::memcpy(m_candidates.Data(), filed.Data(), filed.Bytes());
    return true;
}

std::uint32_t ListIndex::FindLiteral(const SlashedText& url, std::size_t offset,
                                     std::uint32_t hash) const
{
    const std::size_t mask = m_literals.Count() - 1;
    for (std::size_t slot = hash & mask; m_literals[slot].entry != 0; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_literals[slot].entry - 1;
        if (m_literals[slot].hash == hash &&
            SameFolded(SlashedText(m_list->At(entry), m_list->LengthAt(entry)), url, offset)) {
            return entry;
        }
    }
    return kNoEntry;
}

bool ListIndex::RunOccursAt(const SlashedText& url, const Candidate& candidate,
                            std::size_t gramEnd) const
{
    const char* pattern = m_forms.Data() + candidate.form + kHttpPrefixLength;
    const std::size_t before = candidate.gramEnd - candidate.runStart;
    const std::size_t length = candidate.runEnd - candidate.runStart;
    if (gramEnd < before || gramEnd - before + length > url.size) {
        return false;
    }
    const std::size_t base = gramEnd - before;
    for (std::size_t k = 0; k < length; ++k) {
        if (FoldAscii(pattern[candidate.runStart + k]) != FoldAscii(url.At(base + k))) {
            return false;
        }
    }
    return true;
}

// Tries the wildcard entries in m_candidates[first, end), which ascend, as
// long as they come before the best so far, each once per scan as far as
// the scan remembers. With gramEnd, only those whose filed run lies in the
// URL where its four bytes end there.
void ListIndex::TryCandidates(const SlashedText& url, std::size_t first, std::size_t end,
                              const std::size_t* gramEnd, ScanState& state) const
{
    for (std::size_t c = first; c < end && m_candidates[c].entry < state.best; ++c) {
        const Candidate& candidate = m_candidates[c];
        if ((gramEnd != nullptr && !RunOccursAt(url, candidate, *gramEnd)) || !state.FirstTry(c)) {
            continue;
        }
        const char* withHttp = m_forms.Data() + candidate.form;
        if (WildcardMatchSlashed(url.bytes, url.length, withHttp + kHttpPrefixLength) != 0) {
            state.best = candidate.entry;
            state.form = MATCH_AS_WRITTEN;
        } else if (WildcardMatchSlashed(url.bytes, url.length, withHttp) != 0) {
            state.best = candidate.entry;
            state.form = MATCH_WITH_HTTP;
        }
    }
}

void ListIndex::TryWildcards(const SlashedText& url, ScanState& state) const
{
    if (m_candidates.Count() == 0) {
        return;
    }
    ForEachGram(url, [&](std::uint32_t gram, std::size_t gramEnd) {
        const std::size_t bit = FilterBit(gram, m_filterShift);
        if ((m_gramFilter[bit / 32] & (1u << (bit % 32))) == 0) {
            return;
        }
        const std::size_t s = FindGram(m_grams, gram);
        const GramSlot& slot = m_grams[s];
        if (slot.gram == 0) {
            return;
        }
        state.Mark();
        // Runs that recur all over the URL: past a few visits, each entry
        // of the slot is tried once and the slot is done with.
        const std::uint32_t visits = state.Visit(s);
        if (visits > kLocalVisits + 1) {
            return;
        }
        TryCandidates(url, slot.first, slot.first + slot.count,
                      visits <= kLocalVisits ? &gramEnd : nullptr, state);
    });
    if (m_alwaysFirst < m_candidates.Count()) {
        state.Mark();
        TryCandidates(url, m_alwaysFirst, m_candidates.Count(), nullptr, state);
    }
}

bool ListIndex::Match(const char* url, char* buffer, MatchInfo* info) const
{
    assert(url != nullptr && buffer != nullptr);
    if (m_list == nullptr || m_list->Count() == 0) {
        return false;
    }
    const SlashedText text(url, std::strlen(url));
    ScanState state;
    // A URL longer than every literal entry with "http://" needs no hash.
    if (m_literals.Count() != 0 && text.size <= m_longestLiteral + kHttpPrefixLength) {
        const BackwardHash hash = HashFolded(text);
        state.best = FindLiteral(text, 0, hash.whole);
        if (StartsWithHttp(text)) {
            const std::uint32_t withHttp = FindLiteral(text, kHttpPrefixLength, hash.afterPrefix);
            if (withHttp < state.best) {
                state.best = withHttp;
                state.form = MATCH_WITH_HTTP;
            }
        }
    }
    TryWildcards(text, state);
    if (state.best == kNoEntry) {
        return false;
    }
    const std::uint32_t best = state.best;
    CopyMatchedForm(buffer, state.form == MATCH_WITH_HTTP, m_list->At(best),
                    m_list->LengthAt(best));
    if (info != nullptr) {
        info->index = best;
        info->form = state.form;
    }
    return true;
}

std::size_t ListIndex::MemoryBytes() const
{
    return m_literals.Bytes() + m_forms.Bytes() + m_grams.Bytes() + m_candidates.Bytes() +
           m_gramFilter.Bytes();
}

} // namespace pelorin
