// Preparing a list: the wildcard entries' forms, their filing by segment key or 4-gram, and a
// list's scan alone.
#include "list_index.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "list_scan.h"
#include "loose_word.h"
#include "wildcard.h"
#include "window_scan.h"

namespace pelorin {

namespace {

// Indexes and offsets are 32 bits wide; this one is never either.
const std::uint32_t kNoEntry = 0xFFFFFFFFu;

bool IsWildcard(char c)
{
    return c == '*' || c == '?';
}

// Calls visit with each wildcard entry filed by a 4-gram.
template <typename Visit>
void ForEachFiled(const GramTable& grams, const PodArray<ListIndex::Candidate>& candidates,
                  Visit visit)
{
    for (std::size_t s = 0; s < grams.Slots(); ++s) {
        for (std::size_t c = grams[s].first; c < grams[s].first + grams[s].count; ++c) {
            visit(candidates[c]);
        }
    }
}

} // namespace

void ListIndex::Clear()
{
    m_list = nullptr;
    m_literals.Clear();
    m_hosts.Clear();
    m_forms.Clear();
    m_candidates.Clear();
    m_alwaysFirst = 0;
    m_grams.Clear();
    m_segments.Clear();
    m_windowStride = 1;
}

bool ListIndex::Build(const RuleList& list, const ListHashKey& key)
{
    Clear();
    m_key = key;
    if (list.Count() >= kNoEntry) {
        return false;
    }
    m_list = &list;
    std::size_t literals = 0;
    std::size_t wildcards = 0;
    std::size_t formBytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (list.IsHost(i)) {
            continue;
        }
        if (IsLiteralEntry(list.At(i), length)) {
            ++literals;
            continue;
        }
        ++wildcards;
        formBytes += sizeof(std::uint32_t) + kHttpPrefixLength + length + 2;
        if (formBytes >= kNoEntry) {
            Clear();
            return false;
        }
    }
    if (!m_literals.Build(list, literals, key) || !m_hosts.Build(list, key)) {
        Clear();
        return false;
    }
    if (wildcards == 0) {
        return true;
    }
    std::size_t longest = 0;
    PodArray<std::uint32_t> chosen;
    PodArray<std::uint64_t> segments;
    if (!BuildForms(wildcards, formBytes, longest) || !chosen.Reset(wildcards) ||
        !segments.Reset(wildcards) || !m_segments.Prepare(m_key.segmentSeed, wildcards) ||
        !ChooseFilings(longest, chosen, segments) || !FileWildcards(chosen, segments, wildcards)) {
        Clear();
        return false;
    }
    SetWindowStride();
    return true;
}

bool ListIndex::BuildForms(std::size_t wildcards, std::size_t formBytes, std::size_t& longest)
{
    // Every wildcard entry has a form of at least "http://" and "/".
    if (formBytes == 0 || !m_forms.Reset(formBytes + kPatternReadPast) ||
        !m_candidates.Reset(wildcards)) {
        return false;
    }
    const RuleList& list = *m_list;
    std::size_t used = 0;
    for (std::size_t i = 0, w = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (list.IsHost(i) || IsLiteralEntry(list.At(i), length)) {
            continue;
        }
        longest = length > longest ? length : longest;
        const auto entry = static_cast<std::uint32_t>(i);
        std::memcpy(m_forms.Data() + used, &entry, sizeof(entry));
        used += sizeof(entry);
        m_candidates[w++] = Candidate{static_cast<std::uint32_t>(used), 0, 0, 0};
        char* form = m_forms.Data() + used;
        std::memcpy(form, kHttpPrefix, kHttpPrefixLength);
        std::memcpy(form + kHttpPrefixLength, list.At(i), length);
        used += kHttpPrefixLength + length;
        if (!EndsWithSlash(list.At(i), length)) {
            m_forms[used++] = '/';
        }
        m_forms[used++] = '\0';
    }
    return true;
}

bool ListIndex::ChooseFilings(std::size_t longest, PodArray<std::uint32_t>& chosen,
                              PodArray<std::uint64_t>& segments)
{
    const std::size_t wildcards = m_candidates.Count();
    GramSketch sketch;
    // The estimate of each 4-gram of one entry, by the place of its last
    // byte in the form as written, its "/" counted.
    PodArray<std::uint32_t> counts;
    if (!sketch.Reset() || !counts.Reset(longest + 1)) {
        return false;
    }
    for (std::size_t w = 0; w < wildcards; ++w) {
        sketch.Count(reinterpret_cast<const char*>(FormAsWritten(m_candidates[w])), m_key);
    }
    // Each entry is filed by its rarest 4-gram, or by a segment key that
    // holds it or is about as rare.
    for (std::size_t w = 0; w < wildcards; ++w) {
        const PatternText pattern{reinterpret_cast<const char*>(FormAsWritten(m_candidates[w]))};
        std::uint32_t rarest = 0;
        std::uint32_t rarestCount = 0;
        Candidate& candidate = m_candidates[w];
        std::fill(counts.Data(), counts.Data() + std::strlen(pattern.bytes), kNoRunCount);
        ForEachGram(pattern, [&](std::uint32_t gram, std::size_t end) {
            const std::uint32_t count = sketch.Estimate(gram, m_key);
            counts[end] = count;
            if (rarest == 0 || count < rarestCount) {
                rarest = gram;
                rarestCount = count;
                candidate.gramEnd = static_cast<std::uint32_t>(end);
            }
        });
        // A segment key is looked up only at a URL's "." and "/".
        std::uint64_t segment = 0;
        if (rarest != 0 &&
            m_segments.KeyHolding(pattern.bytes, candidate.gramEnd, counts.Data(), segment)) {
            segments[w] = segment;
            continue;
        }
        chosen[w] = rarest;
        // The whole run that holds the chosen 4-gram.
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
    return true;
}

bool ListIndex::FileWildcards(const PodArray<std::uint32_t>& chosen,
                              const PodArray<std::uint64_t>& segments, std::size_t wildcards)
{
    std::uint32_t byGram = 0;
    std::uint32_t bySegment = 0;
    PodArray<Candidate> filed;
    if (!filed.Reset(wildcards) || !m_grams.Build(chosen, wildcards, m_key, byGram) ||
        !m_segments.File(segments, wildcards, byGram, bySegment)) {
        return false;
    }
    std::uint32_t next = byGram + bySegment;
    m_alwaysFirst = next;
    // In list order, so that each slot's entries ascend.
    for (std::size_t w = 0; w < wildcards; ++w) {
        if (segments[w] != 0) {
            filed[m_segments.Place(segments[w])] = m_candidates[w];
        } else if (chosen[w] == 0) {
            filed[next++] = m_candidates[w];
        } else {
            filed[m_grams.Place(chosen[w], m_key)] = m_candidates[w];
        }
    }
    // A key's first entry is tried from its form alone, which holds its
    // index: a scan that meets the key reads no candidate for it.
    m_segments.Placed([&](std::uint32_t first) { return filed[first].form; });
    std::memcpy(m_candidates.Data(), filed.Data(), filed.Bytes());
    return true;
}

void ListIndex::SetWindowStride()
{
    // The longest stride that every filed entry's run allows: it holds
    // stride 4-grams in a row.
    m_windowStride = kMostStride;
    ForEachFiled(m_grams, m_candidates, [&](const Candidate& candidate) {
        const std::size_t grams = candidate.runEnd - candidate.runStart - 3;
        m_windowStride = grams < m_windowStride ? grams : m_windowStride;
    });
    if (m_windowStride < kMostStride && m_windowStride > kNearStride) {
        m_windowStride = kNearStride;
    }
}

const unsigned char* ListIndex::FormAsWritten(const Candidate& candidate) const
{
    return reinterpret_cast<const unsigned char*>(m_forms.Data() + candidate.form +
                                                  kHttpPrefixLength);
}

void ListIndex::AddWindows(BitFilter& filter, std::size_t stride) const
{
    const LooseWordFilter windows(filter, m_key);
    ForEachFiled(m_grams, m_candidates, [&](const Candidate& candidate) {
        // The stride 4-grams from the filed one on, or the last stride of
        // the entry's run where it ends sooner.
        std::size_t first = candidate.runEnd - stride;
        first = candidate.gramEnd < first ? candidate.gramEnd : first;
        for (std::size_t end = first; end < first + stride; ++end) {
            windows.AddTo(filter, LooseWord(FormAsWritten(candidate) + end - 3));
        }
    });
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

std::uint32_t ListIndex::EntryOf(std::uint32_t form) const
{
    std::uint32_t entry = 0;
    std::memcpy(&entry, m_forms.Data() + form - sizeof(entry), sizeof(entry));
    return entry;
}

bool ListIndex::Match(const char* url, char* buffer, MatchInfo* info) const
{
    assert(url != nullptr && buffer != nullptr);
    if (m_list == nullptr || m_list->Count() == 0) {
        return false;
    }
    const SlashedText text(url, std::strlen(url));
    Scan scan(*this, text);
    if (HasHosts()) {
        char host[kUrlHostBufferSize];
        scan.FindHosts(UrlHost(url, host), host);
    }
    UrlLiteralHashes hashes;
    scan.FindHeldKeys();
    scan.FindLiterals(hashes);
    scan.LocateHeld();
    scan.VisitHeld();
    if (m_grams.Grams() != 0) {
        // Alone, a list probes every position for its filed 4-grams: the
        // windows are a pair's.
        ForEachMet(text, LooseWordFilter(m_grams.Filter(), m_key), 1,
                   [&](std::size_t met) { scan.VisitAround(met, 0); });
    }
    scan.TryUnfiled();
    return scan.Answer(buffer, info);
}

std::size_t ListIndex::MemoryBytes() const
{
    return m_literals.MemoryBytes() + m_hosts.MemoryBytes() + m_forms.Bytes() +
           m_candidates.Bytes() + m_grams.MemoryBytes() + m_segments.MemoryBytes();
}

} // namespace pelorin
