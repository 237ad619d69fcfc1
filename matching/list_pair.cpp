// The allow and the block list scanned as one: the windows of both, and the interleaved scan.
#include "list_pair.h"

#include <cassert>
#include <cstring>

#include "list_scan.h"
#include "loose_word.h"
#include "url_host.h"
#include "window_scan.h"

namespace pelorin {

namespace {

// The least bits of the filter of windows, which a scan reads every few
// URL bytes.
const std::size_t kFilterLeastBits = std::size_t{1} << 16;

} // namespace

bool ListPair::Build(const ListIndex& allow, const ListIndex& block)
{
    Clear();
    if (std::memcmp(&allow.Key(), &block.Key(), sizeof(ListHashKey)) != 0) {
        return false;
    }
    m_allow = &allow;
    m_block = &block;
    m_sameSegmentHash = SegmentIndex::SameHash(allow.Segments(), block.Segments());
    std::size_t grams = 0;
    for (const ListIndex* list : {m_allow, m_block}) {
        if (list->FiledGrams() != 0) {
            m_stride = list->WindowStride() < m_stride ? list->WindowStride() : m_stride;
            grams += list->FiledGrams();
        }
    }
    if (grams == 0) {
        return true;
    }
    if (!m_windows.Reset(grams * m_stride, kFilterLeastBits)) {
        Clear();
        return false;
    }
    for (const ListIndex* list : {m_allow, m_block}) {
        list->AddWindows(m_windows, m_stride);
    }
    return true;
}

void ListPair::Clear()
{
    m_allow = m_block = nullptr;
    m_windows.Clear();
    m_stride = kMostStride;
    m_sameSegmentHash = false;
}

Verdict ListPair::Match(const char* url, char* buffer, MatchInfo* info) const
{
    assert(url != nullptr && buffer != nullptr && m_allow != nullptr);
    const SlashedText text(url, std::strlen(url));
    ListIndex::Scan allow(*m_allow, text);
    ListIndex::Scan block(*m_block, text, &allow);
    // The host is read once for both lists, and only for lists that hold
    // host entries: a file without them is scanned as before.
    if (m_allow->HasHosts() || m_block->HasHosts()) {
        char host[kUrlHostBufferSize];
        const UrlHostForm form = UrlHost(url, host);
        allow.FindHosts(form, host);
        if (!allow.Matched()) {
            block.FindHosts(form, host);
        }
    }
    UrlLiteralHashes hashes;
    // The keys' slots are asked for first and read after the literals, and
    // the forms they lead to read after the allow list's entries are tried.
    if (m_sameSegmentHash) {
        SegmentIndex::FindHeldKeysOfBoth(m_allow->Segments(), m_block->Segments(), text,
                                         allow.Held(), block.Held(), allow.Visitor(),
                                         block.Visitor());
    } else {
        allow.FindHeldKeys();
        block.FindHeldKeys();
    }
    allow.FindLiterals(hashes);
    allow.LocateHeld();
    block.LocateHeld();
    allow.VisitHeld();
    // Once the allow list has a match, it answers: the block list's is not
    // looked for.
    if (!allow.Matched()) {
        block.FindLiterals(hashes);
        block.VisitHeld();
    }
    if (!m_windows.Empty()) {
        const std::size_t reach = m_stride - 1;
        ForEachMet(text, LooseWordFilter(m_windows, m_allow->Key()), m_stride,
                   [&](std::size_t met) {
                       allow.VisitAround(met, reach);
                       if (!allow.Matched()) {
                           block.VisitAround(met, reach);
                       }
                   });
    }
    allow.TryUnfiled();
    if (allow.Answer(buffer, info)) {
        return VERDICT_WHITE;
    }
    block.TryUnfiled();
    return block.Answer(buffer, info) ? VERDICT_BLACK : VERDICT_NONE;
}

} // namespace pelorin
